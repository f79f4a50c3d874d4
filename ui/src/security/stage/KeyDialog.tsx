// Registering a signing key: its kind, identifier, label and path, with a summary of what will be added.
import { useState, type FormEvent } from 'react';
import { BUTTON_ACCENT, BUTTON_NEUTRAL, ErrorBox } from '../../shared/dialogs/DialogSections';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { KEY_KINDS, useSecurity, type KeyKind } from '../securityStore';
import { LtrData } from '../../shared/DataText';
import { KIND_LABEL, M, type Format } from './trustTexts';

export function KeyDialog({ isOpen, onClose, f }: { isOpen: boolean; onClose(): void; f: Format }) {
  const [kind, setKind] = useState<KeyKind>('gpg');
  const [id, setId] = useState('');
  const [label, setLabel] = useState('');
  const [path, setPath] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const reset = () => {
    setKind('gpg');
    setId('');
    setLabel('');
    setPath('');
    setError(null);
  };
  const close = () => {
    reset();
    onClose();
  };
  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    if (!id.trim() || !label.trim()) {
      setError(f(M.keyRequired));
      return;
    }
    setBusy(true);
    try {
      await useSecurity.getState().addKey(kind, { id: id.trim(), label: label.trim(), path: path.trim() });
      close();
    } catch (failure) {
      if (!isActionHandled(failure)) setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  }
  return (
    <ModalShell
      isOpen={isOpen}
      onClose={close}
      title={f(M.dialogTitle)}
      description={f(M.dialogDescription)}
      badge={f(M.badge)}
      footer={
        <>
          <button type="button" className={BUTTON_NEUTRAL} onClick={close}>
            {f(M.cancel)}
          </button>
          <button type="submit" form="key-form" className={BUTTON_ACCENT} disabled={busy}>
            {f(M.addKey)}
          </button>
        </>
      }
    >
      <form id="key-form" onSubmit={(event) => void submit(event)} noValidate className="flex flex-col gap-3 text-sm">
        <label className="flex flex-col gap-1">
          <span className="font-medium">{f(M.type)}</span>
          <select value={kind} onChange={(event) => setKind(event.target.value as KeyKind)} className="px-2 py-1.5">
            {KEY_KINDS.map((value) => (
              <option key={value} value={value}>
                {f(KIND_LABEL[value])}
              </option>
            ))}
          </select>
        </label>
        <label className="flex flex-col gap-1">
          <span className="font-medium">{f(M.keyId)}</span>
          <input name="key-id" dir="ltr" required value={id} placeholder="A1B2..." onChange={(event) => setId(event.target.value)} className="px-2 py-1.5" />
        </label>
        <label className="flex flex-col gap-1">
          <span className="font-medium">{f(M.keyLabel)}</span>
          <input
            name="key-label"
            required
            value={label}
            placeholder="My Laptop Key"
            onChange={(event) => setLabel(event.target.value)}
            className="px-2 py-1.5"
          />
        </label>
        <label className="flex flex-col gap-1">
          <span className="font-medium">{f(M.keyPath)}</span>
          <input name="key-path" dir="ltr" value={path} placeholder="/path/to/key" onChange={(event) => setPath(event.target.value)} className="px-2 py-1.5" />
        </label>
        <dl className="grid grid-cols-[max-content_1fr] gap-x-4 gap-y-1 rounded-xl border border-border bg-surface-muted/40 px-3 py-2.5">
          <dt className="text-text-muted">{f(M.type)}</dt>
          <dd>{f(KIND_LABEL[kind])}</dd>
          <dt className="text-text-muted">{f(M.keyLabel)}</dt>
          <dd className="[overflow-wrap:anywhere]">{label.trim() || f(M.pending)}</dd>
          <dt className="text-text-muted">{f(M.keyId)}</dt>
          <dd className="[overflow-wrap:anywhere]">{id.trim() ? <LtrData>{id.trim()}</LtrData> : f(M.idHint)}</dd>
        </dl>
        {error ? <ErrorBox>{error}</ErrorBox> : null}
      </form>
    </ModalShell>
  );
}
