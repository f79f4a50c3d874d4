// The open and initialise flows: the folder choices, the new-folder hint, the typed path and, when
// opening, the recent repositories.
import type { RefObject } from 'react';
import { useIntl } from 'react-intl';
import { FolderOpen, Keyboard } from 'lucide-react';
import { BUTTON_ACCENT, BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { LtrData } from '../../shared/DataText';
import { useRecents } from '../../session/tabs/repoTabs';

const RECENT_SHOWN = 6;

export interface PickerLocalFlowProps {
  flow: 'open' | 'init';
  manualPath: string;
  onManualPathChange(path: string): void;
  manualField: RefObject<HTMLInputElement | null>;
  onBrowse(): void;
  onOpen(path: string): void;
  onInit(path: string): void;
}

function PickerChoices({ flow, onBrowse, onPaste }: { flow: 'open' | 'init'; onBrowse(): void; onPaste(): void }) {
  const intl = useIntl();
  return (
    <div className="grid gap-3 sm:grid-cols-2">
      <button
        type="button"
        onClick={onBrowse}
        data-testid="picker-browse"
        className="flex items-start gap-3 rounded-xl border border-border p-3 text-start hover:bg-surface-hover"
      >
        <FolderOpen size={20} aria-hidden="true" className="mt-0.5 text-accent" />
        <span>
          <span className="block font-semibold">
            {flow === 'open'
              ? intl.formatMessage({ id: 'app.repoPicker.local.openTitle', defaultMessage: 'Open a local repository' })
              : intl.formatMessage({ id: 'app.repoPicker.local.initTitle', defaultMessage: 'Initialize a local folder' })}
          </span>
          <span className="block text-sm text-text-muted">{intl.formatMessage({ id: 'app.repoPicker.open', defaultMessage: 'Open repository...' })}</span>
        </span>
      </button>
      <button type="button" onClick={onPaste} className="flex items-start gap-3 rounded-xl border border-border p-3 text-start hover:bg-surface-hover">
        <Keyboard size={20} aria-hidden="true" className="mt-0.5 text-accent" />
        <span className="block font-semibold">{intl.formatMessage({ id: 'app.repoPicker.manual', defaultMessage: 'Paste a path' })}</span>
      </button>
    </div>
  );
}

function PickerManualForm({ flow, manualPath, onManualPathChange, manualField, onOpen, onInit }: Omit<PickerLocalFlowProps, 'onBrowse'>) {
  const intl = useIntl();
  const blank = !manualPath.trim();
  return (
    <form
      className="flex flex-wrap gap-2"
      data-testid="picker-manual"
      onSubmit={(event) => {
        event.preventDefault();
        if (flow === 'init') onInit(manualPath);
        else onOpen(manualPath);
      }}
    >
      <input
        ref={manualField}
        dir="ltr"
        value={manualPath}
        onChange={(event) => onManualPathChange(event.target.value)}
        data-testid="picker-path"
        aria-label={intl.formatMessage({ id: 'app.repoPicker.manual', defaultMessage: 'Paste a path' })}
        className="min-w-0 flex-1 rounded-lg border border-border bg-surface px-2.5 py-1.5 font-mono text-sm"
      />
      <button type="submit" className={BUTTON_ACCENT} disabled={blank} data-testid="picker-submit">
        {flow === 'init'
          ? intl.formatMessage({ id: 'app.repoPicker.submit.init', defaultMessage: 'Initialize repository' })
          : intl.formatMessage({ id: 'app.repoPicker.submit.open', defaultMessage: 'Open' })}
      </button>
      <button type="button" className={BUTTON_NEUTRAL} disabled={blank} onClick={() => onInit(manualPath)} data-testid="picker-init">
        {intl.formatMessage({ id: 'app.repoPicker.init', defaultMessage: 'Initialize here' })}
      </button>
    </form>
  );
}

function PickerRecents({ onOpen }: { onOpen(path: string): void }) {
  const intl = useIntl();
  const recents = useRecents((state) => state.repos);
  if (recents.length === 0) return null;
  return (
    <section>
      <h3 className="mb-1 text-xs font-semibold tracking-wide text-text-muted uppercase">
        {intl.formatMessage({ id: 'app.repoPicker.recent', defaultMessage: 'Recent' })}
      </h3>
      <ul className="grid gap-1 sm:grid-cols-2" data-testid="picker-recents">
        {recents.slice(0, RECENT_SHOWN).map((repo) => (
          <li key={repo.path}>
            <button
              type="button"
              onClick={() => onOpen(repo.path)}
              data-recent={repo.path}
              className="flex w-full min-w-0 flex-col rounded-lg border border-border px-3 py-1.5 text-start hover:bg-surface-hover"
            >
              <bdi className="truncate text-sm font-medium">{repo.name}</bdi>
              <LtrData className="truncate text-xs text-text-muted">{repo.path}</LtrData>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function PickerLocalFlow(props: PickerLocalFlowProps) {
  const intl = useIntl();
  const { flow, manualField, onBrowse, onOpen } = props;
  return (
    <div className="space-y-3">
      <p className="text-xs font-semibold tracking-wide text-text-muted uppercase">
        {flow === 'open'
          ? intl.formatMessage({ id: 'app.repoPicker.flow.open', defaultMessage: 'Open flow' })
          : intl.formatMessage({ id: 'app.repoPicker.flow.init', defaultMessage: 'Initialize flow' })}
      </p>
      <PickerChoices flow={flow} onBrowse={onBrowse} onPaste={() => manualField.current?.focus()} />
      <p className="rounded-xl border border-info-box-border bg-info-box-bg px-3 py-2 text-sm">
        <span className="font-semibold">{intl.formatMessage({ id: 'app.repoPicker.initHintLabel', defaultMessage: 'New folder?' })}</span>{' '}
        {intl.formatMessage({
          id: 'app.repoPicker.initHint',
          defaultMessage:
            'If the folder does not already contain a .git directory, Ostrel will offer "Initialize repository here" in the recovery panel and keep your files on disk.',
        })}
      </p>
      <PickerManualForm {...props} />
      {flow === 'open' ? <PickerRecents onOpen={onOpen} /> : null}
    </div>
  );
}
