// The toolbar's confirmations: pull, push or publish, new branch, new tag and stash.
import { ToolbarPullDialog, ToolbarPushDialog } from './ToolbarSyncDialogs';
import { ToolbarBranchDialog, ToolbarStashDialog, ToolbarTagDialog } from './ToolbarRefDialogs';
import type { ToolbarDialogsProps } from './toolbarDialogTypes';

export function ToolbarDialogs({ dialog, setDialog, ...rest }: ToolbarDialogsProps) {
  const onClose = () => setDialog(null);
  return (
    <>
      <ToolbarPullDialog {...rest} isOpen={dialog === 'pull'} onClose={onClose} />
      <ToolbarPushDialog {...rest} isOpen={dialog === 'push'} onClose={onClose} />
      <ToolbarBranchDialog {...rest} isOpen={dialog === 'branch'} onClose={onClose} />
      {dialog === 'tag' && rest.repoId ? <ToolbarTagDialog t={rest.t} repoId={rest.repoId} onClose={onClose} /> : null}
      <ToolbarStashDialog {...rest} isOpen={dialog === 'stash'} onClose={onClose} />
    </>
  );
}
