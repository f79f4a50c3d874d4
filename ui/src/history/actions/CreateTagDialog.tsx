// A new tag: lightweight, annotated or signed. The checks run before any command.
import { useState } from 'react';
import { useIntl } from 'react-intl';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { tagKind, validateTag } from '../../rewrite';

export interface CreateTagDialogProps {
  targetCommit?: string;
  onClose(): void;
  onSubmit(input: { name: string; message?: string; signed: boolean }): Promise<void>;
}

export function CreateTagDialog({ targetCommit, onClose, onSubmit }: CreateTagDialogProps) {
  const intl = useIntl();
  const t = intl.formatMessage;
  const [name, setName] = useState('');
  const [message, setMessage] = useState('');
  const [signed, setSigned] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const kind = tagKind(message, signed);
  const kindLabel =
    kind === 'signed'
      ? t({ id: 'createTag.badge.signed', defaultMessage: 'Signed tag' })
      : kind === 'annotated'
        ? t({ id: 'createTag.badge.annotated', defaultMessage: 'Annotated tag' })
        : t({ id: 'createTag.badge.lightweight', defaultMessage: 'Lightweight tag' });
  const submit = async () => {
    const problem = validateTag(name, message, signed);
    if (problem) {
      setError(t(problem));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await onSubmit({ name: name.trim(), message: message.trim() || undefined, signed });
      onClose();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setBusy(false);
    }
  };
  const action = busy
    ? t({ id: 'createTag.action.creating', defaultMessage: 'Creating tag...' })
    : kind === 'signed'
      ? t({ id: 'createTag.action.createSigned', defaultMessage: 'Create signed tag' })
      : kind === 'annotated'
        ? t({ id: 'createTag.action.createAnnotated', defaultMessage: 'Create annotated tag' })
        : t({ id: 'createTag.action.createLightweight', defaultMessage: 'Create lightweight tag' });
  return (
    <ModalShell isOpen onClose={onClose} title={t({ id: 'createTag.title', defaultMessage: 'Create tag' })}>
      <form
        className="flex flex-col gap-3 p-4 text-sm text-text"
        data-testid="create-tag"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        {targetCommit ? (
          <p className="text-xs text-text-muted">
            {t({ id: 'createTag.targetCommit', defaultMessage: 'Target commit: {commit}' }, { commit: targetCommit.slice(0, 7) })}
          </p>
        ) : null}
        <label className="flex flex-col gap-1">
          {t({ id: 'createTag.field.name', defaultMessage: 'Tag name' })}
          <input
            autoFocus
            value={name}
            placeholder="v1.0.0"
            onChange={(event) => setName(event.target.value)}
            className="rounded border border-border bg-surface px-2 py-1"
          />
        </label>
        <label className="flex flex-col gap-1">
          {t({ id: 'createTag.field.message', defaultMessage: 'Annotation message' })}
          <textarea
            rows={6}
            value={message}
            onChange={(event) => setMessage(event.target.value)}
            className="rounded border border-border bg-surface px-2 py-1"
          />
        </label>
        <label className="flex items-center gap-2">
          <input type="checkbox" checked={signed} onChange={(event) => setSigned(event.target.checked)} />
          {t({ id: 'createTag.sign.label', defaultMessage: 'Sign tag with GPG' })}
        </label>
        <p className="rounded bg-surface-muted px-2 py-1 text-xs" data-testid="tag-kind">
          {name.trim() || t({ id: 'createTag.summary.pending', defaultMessage: 'Pending' })} · {kindLabel}
        </p>
        {error ? (
          <p role="alert" className="text-xs text-danger">
            {error}
          </p>
        ) : null}
        <div className="flex justify-end gap-2">
          <button type="button" className="rounded border border-border px-3 py-1" onClick={onClose}>
            {t({ id: 'createTag.action.cancel', defaultMessage: 'Cancel' })}
          </button>
          <button type="submit" disabled={busy} className="rounded bg-accent px-3 py-1 text-accent-contrast">
            {action}
          </button>
        </div>
      </form>
    </ModalShell>
  );
}
