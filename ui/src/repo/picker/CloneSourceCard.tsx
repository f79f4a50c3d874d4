// The clone form's source card: the URL with what it reads as, the parent folder and the folder name.
import { useIntl } from 'react-intl';
import { BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { LtrData } from '../../shared/DataText';
import { Card } from './CloneSideCards';
import { CLONE_FIELD } from './CloneAdvancedOptions';
import type { CloneFormState } from './useCloneForm';

export function CloneSourceCard({ form }: { form: CloneFormState }) {
  const intl = useIntl();
  const { fields, busy, source } = form;
  return (
    <Card title={intl.formatMessage({ id: 'cloneForm.source.title', defaultMessage: 'Clone source' })}>
      <label className="block">
        <span className="text-xs text-text-muted">{intl.formatMessage({ id: 'cloneForm.url.label', defaultMessage: 'Repository URL' })}</span>
        <input
          className={CLONE_FIELD}
          dir="ltr"
          data-testid="clone-url"
          value={fields.url}
          disabled={busy}
          placeholder="https://github.com/owner/repository.git"
          onChange={(event) => form.edit({ url: event.target.value })}
        />
      </label>
      <div className="flex flex-wrap gap-x-4 text-xs text-text-muted" data-testid="clone-source">
        <span>{intl.formatMessage({ id: 'cloneForm.source.transport', defaultMessage: 'Transport: {transport}' }, { transport: source.transport })}</span>
        <span>
          {intl.formatMessage({ id: 'cloneForm.source.host', defaultMessage: 'Host: {host}' }, { host: <LtrData key="host">{source.hostLabel}</LtrData> })}
          {source.providerName ? ` (${source.providerName})` : ''}
        </span>
      </div>
      <label className="block">
        <span className="text-xs text-text-muted">{intl.formatMessage({ id: 'cloneForm.parent.label', defaultMessage: 'Parent folder' })}</span>
        <span className="flex gap-2">
          <input
            className={CLONE_FIELD}
            dir="ltr"
            data-testid="clone-parent"
            value={fields.parentFolder}
            disabled={busy}
            onChange={(event) => form.edit({ parentFolder: event.target.value })}
          />
          <button type="button" className={BUTTON_NEUTRAL} disabled={busy} onClick={() => void form.browse()} data-testid="clone-browse">
            {intl.formatMessage({ id: 'cloneForm.parent.browse', defaultMessage: 'Browse...' })}
          </button>
        </span>
      </label>
      <label className="block">
        <span className="text-xs text-text-muted">{intl.formatMessage({ id: 'cloneForm.folder.label', defaultMessage: 'Repository folder name' })}</span>
        <input
          className={CLONE_FIELD}
          dir="ltr"
          data-testid="clone-folder"
          value={fields.folderName}
          disabled={busy}
          onChange={(event) => form.editFolderName(event.target.value)}
        />
      </label>
    </Card>
  );
}
