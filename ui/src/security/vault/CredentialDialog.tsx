// Adds a credential to the OS vault, or replaces the secret of one while keeping its record and
// forge metadata. The secret field is masked and emptied whenever the dialog closes.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { useCredentials } from '../../session/credentials/credentialsStore';
import type { CredentialEntry } from '../../session/credentials/forgeAccounts';
import { BUTTON_ACCENT, BUTTON_NEUTRAL, ErrorBox, InfoBoxes } from '../../shared/dialogs/DialogSections';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { SecretInput, type SecretInputHandle } from './SecretInput';
import { CREDENTIAL_KINDS } from './vaultModel';

const M = {
  badge: { id: 'vault.badge', defaultMessage: 'Credentials Vault' },
  addTitle: { id: 'vault.addCredential', defaultMessage: 'Add credential' },
  replaceTitle: { id: 'vault.card.replace', defaultMessage: 'Replace credential' },
  addDescription: {
    id: 'vault.form.addDescription',
    defaultMessage: 'Store a new secret in the OS credential vault for use by Ostrel integrations and Git operations.',
  },
  replaceDescription: {
    id: 'vault.form.replaceDescription',
    defaultMessage: 'Replace the stored secret for this entry and keep integrations pointed at the same vault record.',
  },
  afterTitle: { id: 'vault.after.title', defaultMessage: 'After this action' },
  addAfter1: {
    id: 'vault.form.addAfter1',
    defaultMessage: 'Ostrel attempts to store the secret in the operating system vault instead of inside the repository.',
  },
  addAfter2: {
    id: 'vault.form.addAfter2',
    defaultMessage: 'Integrations and authenticated Git operations can reuse this credential entry after the secure store accepts it.',
  },
  replaceAfter1: {
    id: 'vault.form.replaceAfter1',
    defaultMessage: 'Ostrel attempts to keep the existing vault entry in place while replacing its stored secret.',
  },
  replaceAfter2: {
    id: 'vault.form.replaceAfter2',
    defaultMessage: 'Integrations using this credential can reuse the replacement secret after the secure store confirms the write.',
  },
  label: { id: 'vault.form.label', defaultMessage: 'Label' },
  username: { id: 'vault.form.username', defaultMessage: 'Username or host' },
  forgeMetadata: { id: 'vault.form.forgeMetadata', defaultMessage: 'Forge metadata' },
  service: { id: 'vault.card.service', defaultMessage: 'Service: {service}' },
  host: { id: 'vault.card.host', defaultMessage: 'Host: {host}' },
  notSet: { id: 'vault.notSet', defaultMessage: 'Not set' },
  metadataNote: {
    id: 'vault.form.metadataNote',
    defaultMessage: 'These values are preserved when replacing the secret so forge-linked accounts keep using the same structured credential record.',
  },
  type: { id: 'vault.form.type', defaultMessage: 'Type' },
  secret: { id: 'vault.form.secret', defaultMessage: 'Secret' },
  secretPlaceholder: { id: 'vault.form.secretPlaceholder', defaultMessage: 'Paste the secret' },
  replacement: { id: 'vault.form.replacementSecret', defaultMessage: 'Replacement secret' },
  replacementPlaceholder: { id: 'vault.form.replacementPlaceholder', defaultMessage: 'Enter the new secret' },
  labelRequired: { id: 'vault.form.labelRequired', defaultMessage: 'A label is required.' },
  replacementRequired: { id: 'vault.form.replacementRequired', defaultMessage: 'Enter the replacement secret.' },
  secretRequired: { id: 'vault.form.secretRequired', defaultMessage: 'A secret is required.' },
  saving: { id: 'vault.form.saving', defaultMessage: 'Saving...' },
  save: { id: 'vault.form.save', defaultMessage: 'Save credential' },
  cancel: { id: 'vault.form.cancel', defaultMessage: 'Cancel' },
} satisfies Record<string, MessageDescriptor>;

interface Form {
  id?: string;
  label: string;
  username: string;
  kind: number;
  service?: string;
  host?: string;
}

const EMPTY: Form = { label: '', username: '', kind: 1 };

export function CredentialDialog({ state, onClose }: { state: { mode: 'add' } | { mode: 'replace'; entry: CredentialEntry } | null; onClose(): void }) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string>) => intl.formatMessage(descriptor, values);
  const saving = useCredentials((store) => store.saving);
  const [form, setForm] = useState<Form>(EMPTY);
  const [error, setError] = useState<string | null>(null);
  const replace = state?.mode === 'replace';
  const secretField = useRef<SecretInputHandle>(null);

  useEffect(() => {
    setError(null);
    if (state?.mode === 'replace') {
      const { id, label, username, kind, service, host } = state.entry;
      setForm({ id, label, username, kind, service, host });
    } else setForm(EMPTY);
    secretField.current?.wipe();
  }, [state]);

  const close = () => {
    secretField.current?.wipe();
    setForm(EMPTY);
    setError(null);
    onClose();
  };

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (saving) return;
    const label = form.label.trim();
    if (!label) {
      setError(f(M.labelRequired));
      return;
    }
    const secret = (secretField.current?.read() ?? '').trim();
    if (!secret) {
      setError(f(replace ? M.replacementRequired : M.secretRequired));
      return;
    }
    setError(null);
    try {
      await useCredentials.getState().save({ ...form, label, username: form.username.trim(), secret });
      close();
    } catch (failure) {
      if (!isActionHandled(failure)) setError(errorText(failure));
    }
  }

  return (
    <ModalShell
      isOpen={state !== null}
      onClose={() => !saving && close()}
      title={replace ? f(M.replaceTitle) : f(M.addTitle)}
      description={replace ? f(M.replaceDescription) : f(M.addDescription)}
      badge={f(M.badge)}
      closeDisabled={saving}
      footer={
        <>
          <button type="button" className={BUTTON_NEUTRAL} disabled={saving} onClick={close}>
            {f(M.cancel)}
          </button>
          <button type="submit" form="credential-form" className={BUTTON_ACCENT} disabled={saving}>
            {saving ? f(M.saving) : replace ? f(M.replaceTitle) : f(M.save)}
          </button>
        </>
      }
    >
      <form id="credential-form" onSubmit={(event) => void submit(event)} noValidate autoComplete="off" className="flex flex-col gap-3 text-sm">
        <InfoBoxes
          boxes={[{ title: f(M.afterTitle), tone: 'info', items: replace ? [f(M.replaceAfter1), f(M.replaceAfter2)] : [f(M.addAfter1), f(M.addAfter2)] }]}
        />
        <label className="flex flex-col gap-1">
          <span className="font-medium">{f(M.label)}</span>
          <input
            name="credential-label"
            value={form.label}
            placeholder="GitHub PAT"
            onChange={(event) => setForm({ ...form, label: event.target.value })}
            className="px-2 py-1.5"
          />
        </label>
        <label className="flex flex-col gap-1">
          <span className="font-medium">{f(M.username)}</span>
          <input
            name="credential-username"
            dir="ltr"
            value={form.username}
            placeholder="git.example.com or jane@example.com"
            onChange={(event) => setForm({ ...form, username: event.target.value })}
            className="px-2 py-1.5"
          />
        </label>
        {replace ? (
          <div className="rounded-lg border border-border bg-surface-muted/40 p-3">
            <p className="font-medium">{f(M.forgeMetadata)}</p>
            <p>{f(M.service, { service: form.service?.trim() || f(M.notSet) })}</p>
            <p>{f(M.host, { host: form.host?.trim() || f(M.notSet) })}</p>
            <p className="text-text-muted">{f(M.metadataNote)}</p>
          </div>
        ) : null}
        <label className="flex flex-col gap-1">
          <span className="font-medium">{f(M.type)}</span>
          <select value={form.kind} onChange={(event) => setForm({ ...form, kind: Number(event.target.value) })} className="px-2 py-1.5">
            {CREDENTIAL_KINDS.map(([value, text]) => (
              <option key={value} value={value}>
                {f(text)}
              </option>
            ))}
          </select>
        </label>
        <label className="flex flex-col gap-1">
          <span className="font-medium">{replace ? f(M.replacement) : f(M.secret)}</span>
          <SecretInput
            ref={secretField}
            name="credential-secret"
            placeholder={replace ? f(M.replacementPlaceholder) : f(M.secretPlaceholder)}
            className="px-2 py-1.5"
          />
        </label>
        {error ? <ErrorBox>{error}</ErrorBox> : null}
      </form>
    </ModalShell>
  );
}
