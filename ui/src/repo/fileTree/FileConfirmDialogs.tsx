// The file menu's two confirmations: discarding a path's changes and deleting it from disk.
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { FILE_MENU_TEXT as M } from './fileMenuText';
import type { FileDialog, FormatText } from './useFileMenu';

export interface FileConfirmProps {
  dialog: FileDialog | null;
  f: FormatText;
  onClose(): void;
  onConfirm(): Promise<void>;
}

export function FileDiscardDialog({ dialog: d, f, onClose, onConfirm }: FileConfirmProps) {
  return (
    <ActionDialog
      isOpen={d?.kind === 'discard'}
      title={f(M.discardTitle)}
      confirmLabel={f(M.discardConfirm)}
      description={d ? f(d.untracked ? M.discardUntracked : M.discardTracked, { path: d.path }) : ''}
      badge={f(M.badge)}
      danger
      riskLevel={d?.untracked ? 'high' : 'medium'}
      details={[
        { label: f(M.targetPath), value: d?.path ?? '' },
        { label: f(M.action), value: f(d?.untracked ? M.actionDelete : M.actionRestore) },
        { label: f(M.restorePoint), value: f(M.restorePointValue) },
      ]}
      infoBoxes={[
        d?.untracked
          ? { title: f(M.after), tone: 'danger', items: [f(M.du1), f(M.du2), f(M.du3), f(M.dNoUndo)] }
          : { title: f(M.after), tone: 'warning', items: [f(M.dt1), f(M.dt2), f(M.dt3), f(M.dNoUndo)] },
      ]}
      note={f(d?.untracked ? M.dNoteUntracked : M.dNoteTracked)}
      loadingMessage={f(d?.untracked ? M.dLoadingUntracked : M.dLoadingTracked)}
      loadingLabel={f(M.dLoadingLabel)}
      maxWidthClass="max-w-2xl"
      onClose={onClose}
      onConfirm={onConfirm}
    />
  );
}

export function FileDeleteDialog({ dialog: d, f, onClose, onConfirm }: FileConfirmProps) {
  return (
    <ActionDialog
      isOpen={d?.kind === 'delete'}
      title={f(d?.isDir ? M.deleteFolderTitle : M.deleteFileTitle)}
      confirmLabel={f(d?.isDir ? M.deleteFolderTitle : M.deleteFileTitle)}
      description={
        d ? f(M.deleteDescription, { type: f(d.isDir ? M.typeFolder : M.typeFile), path: d.path, trackedWarning: d.tracked ? f(M.trackedWarning) : '' }) : ''
      }
      badge={f(M.badge)}
      danger
      riskLevel="high"
      details={[
        { label: f(M.targetPath), value: d?.path ?? '' },
        { label: f(M.type), value: f(d?.isDir ? M.typeFolderValue : M.typeFileValue) },
        { label: f(M.gitStatus), value: f(d?.tracked ? M.tracked : M.untracked) },
      ]}
      infoBoxes={[
        { title: f(M.after), tone: 'danger', items: [f(d?.isDir ? M.delFolder : M.delFile), f(d?.tracked ? M.delTracked : M.delUntracked), f(M.delRefresh)] },
      ]}
      note={f(d?.tracked ? M.delNoteTracked : M.delNoteUntracked)}
      loadingMessage={f(M.delLoading)}
      loadingLabel={f(M.delLoadingLabel)}
      maxWidthClass="max-w-2xl"
      onClose={onClose}
      onConfirm={onConfirm}
    />
  );
}
