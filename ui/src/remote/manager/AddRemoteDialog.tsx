// Adds one remote to the open repository, previews where it points, and optionally fetches it at
// once. The form starts fresh on every open.
import { BUTTON_ACCENT, BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { ADD_REMOTE_TEXT as M } from './addRemoteText';
import { AddRemoteIdentity, AddRemotePreview } from './AddRemoteSections';
import { useAddRemote, type AddRemoteDialogProps } from './useAddRemote';

export function AddRemoteDialog(props: AddRemoteDialogProps) {
  const form = useAddRemote(props);
  const { f, submitting, close } = form;
  const disabled = submitting || !form.trimmedName || !form.trimmedUrl || form.clash;
  return (
    <ModalShell
      isOpen={props.isOpen}
      onClose={() => !submitting && close()}
      title={f(M.title)}
      description={f(M.description)}
      badge={f(M.badge)}
      size="2xl"
      closeDisabled={submitting}
      footer={
        <>
          <button type="button" className={BUTTON_NEUTRAL} disabled={submitting} onClick={close}>
            {f(M.cancel)}
          </button>
          <button type="submit" form="add-remote-form" className={BUTTON_ACCENT} disabled={disabled} data-testid="add-remote-submit">
            {submitting ? f(M.adding) : f(M.add)}
          </button>
        </>
      }
    >
      <form id="add-remote-form" onSubmit={form.submit} noValidate className="grid gap-4 text-sm md:grid-cols-2" data-testid="add-remote-dialog">
        <AddRemoteIdentity form={form} />
        <AddRemotePreview form={form} />
      </form>
    </ModalShell>
  );
}
