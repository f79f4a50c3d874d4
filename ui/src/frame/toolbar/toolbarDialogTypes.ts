// Which toolbar confirmation is open and what the confirmations are given, shared by the toolbar,
// its dialogs and the confirmations themselves.
import type { pushDefaults, toolbarState } from '../../remote';
import type { Translate } from './toolbarTitles';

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
