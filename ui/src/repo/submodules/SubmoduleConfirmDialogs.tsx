// The submodule menu's two confirmations: deinitialise the working tree, or remove the submodule.
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { SUBMODULE_MENU_TEXT as M } from './submoduleMenuText';
import type { SubmoduleMenu } from './useSubmoduleMenu';

export function SubmoduleConfirmDialogs({ menu }: { menu: SubmoduleMenu }) {
  const { f, dirty, name, details, pending } = menu;
  return (
    <>
      <ActionDialog
        isOpen={pending === 'deinit'}
        title={f(M.deinitDialogTitle)}
        confirmLabel={f(M.deinitConfirm)}
        description={f(dirty ? M.deinitDirty : M.deinitClean, { name })}
        badge={f(M.badge)}
        danger
        riskLevel={dirty ? 'high' : 'medium'}
        details={details}
        infoBoxes={[{ title: f(M.after), tone: dirty ? 'warning' : 'info', items: [f(M.deinit1), f(M.deinit2), f(dirty ? M.deinit3Dirty : M.deinit3)] }]}
        note={f(M.deinitNote)}
        loadingMessage={f(M.deinitLoading)}
        loadingLabel={f(M.deinitLoadingLabel)}
        maxWidthClass="max-w-2xl"
        onClose={menu.closeDialog}
        onConfirm={() => menu.destructive('deinit')}
      />
      <ActionDialog
        isOpen={pending === 'remove'}
        title={f(M.removeDialogTitle)}
        confirmLabel={f(M.removeDialogTitle)}
        description={f(dirty ? M.removeDirty : M.removeClean, { name })}
        badge={f(M.badge)}
        danger
        riskLevel="high"
        details={details}
        infoBoxes={[{ title: f(M.after), tone: 'danger', items: [f(M.remove1), f(M.remove2), f(dirty ? M.remove3Dirty : M.remove3)] }]}
        note={f(M.removeNote)}
        loadingMessage={f(M.removeLoading)}
        loadingLabel={f(M.removeLoadingLabel)}
        maxWidthClass="max-w-2xl"
        onClose={menu.closeDialog}
        onConfirm={() => menu.destructive('remove')}
      />
    </>
  );
}
