// The toolbar's confirmations: pull, push or publish, new branch, new tag and stash.
import type { pushDefaults, toolbarState } from '../../remote';
import type { Translate } from './toolbarTitles';
import { ToolbarPullDialog, ToolbarPushDialog } from './ToolbarSyncDialogs';
import { ToolbarBranchDialog, ToolbarStashDialog, ToolbarTagDialog } from './ToolbarRefDialogs';

export type ToolbarDialog = 'pull' | 'push' | 'branch' | 'tag' | 'stash' | null;

export interface ToolbarDialogsProps {
  t: Translate;
  dialog: ToolbarDialog;
  setDialog(dialog: ToolbarDialog): void;
  rebase: boolean;
  setRebase(rebase: boolean): void;
  checkoutNew: boolean;
  setCheckoutNew(checkoutNew: boolean): void;
  repoId: string | null;
  head: string | null;
  changeCount: number;
  state: ReturnType<typeof toolbarState>;
  defaults: ReturnType<typeof pushDefaults>;
  remoteNames: string[];
  contextDetail: { label: string; value: string };
  run(name: string, action: () => Promise<unknown>): Promise<void>;
}

/** What one of the confirmations draws from: the toolbar's props without the choice of dialog. */
export type ToolbarDialogProps = Omit<ToolbarDialogsProps, 'dialog' | 'setDialog'>;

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
