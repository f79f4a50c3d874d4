// The options under the message: the template it came from, and sign, sign-off and amend.
import { useIntl } from 'react-intl';
import { LtrData } from '../shared/DataText';
import { SMALL_BUTTON } from './ComposerNotices';
import { useComposerText } from './composerText';

const CHECKBOX_ROW = 'flex items-center gap-1.5 text-xs';

export function TemplateRow({ path, onRestore }: { path: string; onRestore(): void }) {
  const intl = useIntl();
  const t = useComposerText();
  return (
    <div className="flex items-center gap-2 text-[11px] text-text-muted">
      <span className="min-w-0 flex-1 truncate">
        {intl.formatMessage({ id: 'commitComposer.template.label', defaultMessage: 'Template: {path}' }, { path: <LtrData key="path">{path}</LtrData> })}
      </span>
      <button type="button" className={SMALL_BUTTON} onClick={onRestore}>
        {t('commitComposer.template.restore', 'Restore Template')}
      </button>
    </div>
  );
}

export function CommitOptions({
  sign,
  signoff,
  amend,
  onSign,
  onSignoff,
  onAmend,
}: {
  /** Unknown until the configuration is read. */
  sign: boolean | null;
  signoff: boolean;
  amend: boolean;
  onSign(on: boolean): void;
  onSignoff(on: boolean): void;
  onAmend(on: boolean): void;
}) {
  const t = useComposerText();
  return (
    <div className="flex flex-wrap gap-x-3 gap-y-1">
      <label className={CHECKBOX_ROW}>
        <input
          type="checkbox"
          data-testid="sign-commit"
          checked={sign === true}
          disabled={sign === null}
          aria-busy={sign === null}
          onChange={(event) => onSign(event.target.checked)}
        />
        {t('commitComposer.option.signCommit', 'Sign')}
      </label>
      <label className={CHECKBOX_ROW}>
        <input type="checkbox" checked={signoff} onChange={(event) => onSignoff(event.target.checked)} />
        {t('commitComposer.option.signoffDco', 'Sign-off (DCO)')}
      </label>
      <label className={CHECKBOX_ROW}>
        <input type="checkbox" checked={amend} onChange={(event) => onAmend(event.target.checked)} />
        {t('commitComposer.option.amendLast', 'Amend Last Commit')}
      </label>
    </div>
  );
}
