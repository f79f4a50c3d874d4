// The file menu: stage, unstage, open, copy, discard, ignore patterns, reveal and delete for one
// path of the working tree, with the two confirmations.
import { FileMenuItems } from './FileMenuItems';
import { FileDeleteDialog, FileDiscardDialog } from './FileConfirmDialogs';
import { useFileMenu } from './useFileMenu';

export function FileContextMenu() {
  const menu = useFileMenu();
  return (
    <>
      {menu.menu.isOpen && menu.target ? <FileMenuItems menu={menu} /> : null}
      <FileDiscardDialog dialog={menu.dialog} f={menu.f} onClose={menu.closeDialog} onConfirm={menu.confirmDiscard} />
      <FileDeleteDialog dialog={menu.dialog} f={menu.f} onClose={menu.closeDialog} onConfirm={menu.confirmDelete} />
    </>
  );
}
