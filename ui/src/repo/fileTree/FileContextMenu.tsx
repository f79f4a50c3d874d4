// The file menu: stage, unstage, open, copy, discard, ignore patterns, reveal and delete for one
// path of the working tree, with the two confirmations.
import { useCallback, useEffect, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { useFileContextMenu } from '../../shared/menus/contextMenuStores';
import { MENU_ITEM, MENU_ITEM_DANGER, MENU_QUICK, MENU_SEPARATOR, usePlacedMenu } from '../../shared/menus/usePlacedMenu';
import { useActiveDiff } from '../../session/diff/activeDiffStore';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { FileIcon } from '../../shared/fileIcons/FileIcon';
import { useRepoHygiene } from '../hygiene/hygieneStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText } from '../../shared/recovery/handled';
import { MenuSurface } from '../../shared/menus/MenuSurface';
import { joinRepoPath } from '../../shared/repoPaths/pathKey';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { optimisticallyRemoveStatusPathsForRepo, optimisticallySetStatusPathsStagedForRepo, useStatus } from '../../session/status/statusStore';
import { REFRESH_TREE_EVENT } from '../submodules/submoduleRecovery';
import { defaultCall, isTrackedPath, reportFileFailure, stageTarget } from './fileActions';
import { entriesUnder, fileTargetFlags } from './fileTarget';
import { ignoreLineForPath, parentFolder } from './ignoreLine';
import { logFailure } from '../../shared/notices/failures';

const M = {
  label: { id: 'fileContext.label', defaultMessage: '{path} file actions' },
  stage: { id: 'fileContext.stage', defaultMessage: 'Stage' },
  unstage: { id: 'fileContext.unstage', defaultMessage: 'Unstage' },
  open: { id: 'fileContext.open', defaultMessage: 'Open' },
  folder: { id: 'fileContext.folder', defaultMessage: 'Folder' },
  openFile: { id: 'fileContext.openFile', defaultMessage: 'Open File' },
  openFolder: { id: 'fileContext.openFolder', defaultMessage: 'Open Folder' },
  copy: { id: 'fileContext.copy', defaultMessage: 'Copy' },
  copyPath: { id: 'fileContext.copyPath', defaultMessage: 'Copy Path' },
  discard: { id: 'fileContext.discard', defaultMessage: 'Discard Changes' },
  ignore: { id: 'fileContext.ignore', defaultMessage: 'Add to .gitignore...' },
  ignoreFolder: { id: 'fileContext.ignoreFolder', defaultMessage: 'Ignore Containing Folder...' },
  hygiene: { id: 'fileContext.hygiene', defaultMessage: 'Review Repo Hygiene...' },
  reveal: { id: 'fileContext.reveal', defaultMessage: 'Open Containing Folder' },
  revealFolder: { id: 'fileContext.revealFolder', defaultMessage: 'Open in Explorer' },
  copyRelative: { id: 'fileContext.copyRelative', defaultMessage: 'Copy Relative Path' },
  delete: { id: 'fileContext.delete', defaultMessage: 'Delete' },
  staged: { id: 'fileContext.toast.staged', defaultMessage: 'File staged.' },
  unstaged: { id: 'fileContext.toast.unstaged', defaultMessage: 'File unstaged.' },
  openFailed: { id: 'fileContext.toast.openFailed', defaultMessage: 'Failed to open: {error}' },
  revealFailed: { id: 'fileContext.toast.revealFailed', defaultMessage: 'Failed to reveal: {error}' },
  copied: { id: 'fileContext.toast.copied', defaultMessage: 'Relative path copied.' },
  ignored: { id: 'fileContext.toast.ignored', defaultMessage: 'Added {pattern} to the .gitignore editor.' },
  untrackedDiscarded: { id: 'fileContext.toast.untrackedDiscarded', defaultMessage: 'Untracked file discarded.' },
  discarded: { id: 'fileContext.toast.discarded', defaultMessage: 'Changes discarded.' },
  folderDeleted: { id: 'fileContext.toast.folderDeleted', defaultMessage: 'Folder deleted.' },
  fileDeleted: { id: 'fileContext.toast.fileDeleted', defaultMessage: 'File deleted.' },
  badge: { id: 'fileContext.dialog.badge', defaultMessage: 'Repository Action' },
  after: { id: 'fileContext.dialog.after', defaultMessage: 'After this action' },
  targetPath: { id: 'fileContext.dialog.targetPath', defaultMessage: 'Target path' },
  discardTitle: { id: 'fileContext.dialog.discard.title', defaultMessage: 'Discard changes' },
  discardConfirm: { id: 'fileContext.dialog.discard.confirm', defaultMessage: 'Discard' },
  discardUntracked: { id: 'fileContext.dialog.discard.descriptionUntracked', defaultMessage: 'Discard {path}? This removes the untracked file from disk.' },
  discardTracked: { id: 'fileContext.dialog.discard.description', defaultMessage: 'Discard unstaged changes in {path}?' },
  action: { id: 'fileContext.dialog.discard.action', defaultMessage: 'Action' },
  actionDelete: { id: 'fileContext.dialog.discard.actionDelete', defaultMessage: 'Delete untracked file' },
  actionRestore: { id: 'fileContext.dialog.discard.actionRestore', defaultMessage: 'Restore worktree from HEAD/index' },
  restorePoint: { id: 'fileContext.dialog.discard.restorePoint', defaultMessage: 'Quarn restore point' },
  restorePointValue: { id: 'fileContext.dialog.discard.restorePointValue', defaultMessage: 'Not created for discard yet' },
  du1: { id: 'fileContext.dialog.discard.untracked1', defaultMessage: 'The untracked file will be removed from disk.' },
  du2: { id: 'fileContext.dialog.discard.untracked2', defaultMessage: 'Git will stop showing it in the working tree.' },
  du3: { id: 'fileContext.dialog.discard.untracked3', defaultMessage: 'Recovering deleted local-only content may not be possible.' },
  dNoUndo: { id: 'fileContext.dialog.discard.noUndo', defaultMessage: 'Quarn restore point undo/redo is not available for discard yet.' },
  dt1: { id: 'fileContext.dialog.discard.tracked1', defaultMessage: 'Unstaged tracked changes will be replaced with the repository version.' },
  dt2: { id: 'fileContext.dialog.discard.tracked2', defaultMessage: 'Staged changes for the same path are left untouched.' },
  dt3: { id: 'fileContext.dialog.discard.tracked3', defaultMessage: 'The diff panel and status view will refresh immediately.' },
  dNoteUntracked: {
    id: 'fileContext.dialog.discard.noteUntracked',
    defaultMessage: 'Only continue if you are sure the file is disposable. Use stash or commit first if you may need it later.',
  },
  dNoteTracked: {
    id: 'fileContext.dialog.discard.note',
    defaultMessage: 'Use this when you want to throw away only the unstaged version of this file. Use stash or commit first if you may need it later.',
  },
  dLoadingUntracked: {
    id: 'fileContext.dialog.discard.loadingUntracked',
    defaultMessage: 'Ostrel is removing the untracked file from disk, then refreshing the tree and status views.',
  },
  dLoadingTracked: {
    id: 'fileContext.dialog.discard.loading',
    defaultMessage: 'Ostrel is restoring this path from Git and refreshing the diff, tree and status views.',
  },
  dLoadingLabel: { id: 'fileContext.dialog.discard.loadingLabel', defaultMessage: 'Discarding...' },
  deleteFolderTitle: { id: 'fileContext.dialog.delete.titleFolder', defaultMessage: 'Delete folder' },
  deleteFileTitle: { id: 'fileContext.dialog.delete.titleFile', defaultMessage: 'Delete file' },
  deleteDescription: { id: 'fileContext.dialog.delete.description', defaultMessage: 'Delete {type} {path}?{trackedWarning}' },
  trackedWarning: { id: 'fileContext.dialog.delete.trackedWarning', defaultMessage: ' Git will show this as a deletion until you commit or discard it.' },
  typeFolder: { id: 'fileContext.dialog.delete.typeFolder', defaultMessage: 'folder' },
  typeFile: { id: 'fileContext.dialog.delete.typeFile', defaultMessage: 'file' },
  type: { id: 'fileContext.dialog.delete.type', defaultMessage: 'Type' },
  typeFolderValue: { id: 'fileContext.dialog.delete.typeFolderValue', defaultMessage: 'Folder' },
  typeFileValue: { id: 'fileContext.dialog.delete.typeFileValue', defaultMessage: 'File' },
  gitStatus: { id: 'fileContext.dialog.delete.gitStatus', defaultMessage: 'Git status' },
  tracked: { id: 'fileContext.dialog.delete.tracked', defaultMessage: 'Tracked path' },
  untracked: { id: 'fileContext.dialog.delete.untracked', defaultMessage: 'Untracked path' },
  delFolder: { id: 'fileContext.dialog.delete.removesFolder', defaultMessage: 'The folder and its contents will be removed from disk.' },
  delFile: { id: 'fileContext.dialog.delete.removesFile', defaultMessage: 'The file will be removed from disk.' },
  delTracked: { id: 'fileContext.dialog.delete.afterTracked', defaultMessage: 'Git will show the path as deleted until you commit or restore it.' },
  delUntracked: { id: 'fileContext.dialog.delete.afterUntracked', defaultMessage: 'The path disappears from the working tree immediately.' },
  delRefresh: { id: 'fileContext.dialog.delete.refresh', defaultMessage: 'The repo tree and status panel will refresh after deletion.' },
  delNoteTracked: { id: 'fileContext.dialog.delete.noteTracked', defaultMessage: 'Tracked deletions are still part of Git history until you commit them.' },
  delNoteUntracked: { id: 'fileContext.dialog.delete.noteUntracked', defaultMessage: 'Only continue if you are sure this path should be removed from disk.' },
  delLoading: {
    id: 'fileContext.dialog.delete.loading',
    defaultMessage: 'Ostrel is deleting this path from disk, then refreshing the repo tree and status panel.',
  },
  delLoadingLabel: { id: 'fileContext.dialog.delete.loadingLabel', defaultMessage: 'Deleting...' },
} satisfies Record<string, MessageDescriptor>;

const toast = () => useToastStore.getState();
const refreshTree = () => window.dispatchEvent(new Event(REFRESH_TREE_EVENT));

export function FileContextMenu() {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string>) => intl.formatMessage(descriptor, values);
  const menu = useFileContextMenu();
  const repoId = useRepo((state) => state.repoId);
  const repoPath = useRepo((state) => state.path);
  const changesByPath = useStatus((state) => state.changesByPath);
  const [dialog, setDialog] = useState<{ kind: 'discard' | 'delete'; path: string; isDir: boolean; untracked: boolean; tracked: boolean } | null>(null);
  const onClose = useCallback(() => menu.close(), [menu]);
  const { ref, style } = usePlacedMenu(menu.isOpen, menu.position.x, menu.position.y, onClose, { pinBottom: true });
  const target = menu.target;
  const path = target?.path ?? '';
  const isDir = !!target?.isDirectory;
  const source = target?.source ?? 'working-tree';
  const workingTree = source === 'working-tree';
  const entries = changesByPath.get(path);
  const flags = fileTargetFlags(entries, target?.status);
  // Stage and unstage of a folder act on the changed paths under it, so they follow those paths' entries.
  const stageFlags = isDir ? fileTargetFlags(entriesUnder(path, changesByPath), undefined) : flags;
  const name = path.replace(/\/+$/, '').split('/').pop() ?? path;
  const parent = parentFolder(path);

  const [trackedInHead, setTrackedInHead] = useState(false);
  useEffect(() => {
    if (!menu.isOpen || !repoId || !path) return;
    let live = true;
    void isTrackedPath(repoId, path, flags.entry, defaultCall).then((tracked) => live && setTrackedInHead(tracked));
    return () => {
      live = false;
    };
  }, [menu.isOpen, repoId, path, flags.entry]);

  async function stage(stageIt: boolean) {
    if (!repoId || !target) return;
    try {
      await stageTarget(repoId, { path, isDir }, stageIt, {
        call: defaultCall,
        changedPaths: () => useStatus.getState().changesByPath.keys(),
        setStaged: optimisticallySetStatusPathsStagedForRepo,
        refreshStatus: () => useStatus.getState().refresh(),
        activeDiffPath: () => useActiveDiff.getState().activeDiff?.path,
        closeDiff: () => useActiveDiff.getState().closeDiff(),
      });
      toast().success(f(stageIt ? M.staged : M.unstaged));
    } catch (error) {
      reportFileFailure(stageIt ? 'stage' : 'unstage', error, path, stageIt ? 'Stage file' : 'Unstage file');
    } finally {
      menu.close();
    }
  }

  async function openWithSystem(reveal: boolean) {
    menu.close();
    if (!repoPath) return;
    const where = reveal ? (parent ? joinRepoPath(repoPath, parent) : repoPath) : joinRepoPath(repoPath, path);
    try {
      await defaultCall('rpc_open_path', { path: where });
    } catch (error) {
      toast().error(f(reveal ? M.revealFailed : M.openFailed, { error: errorText(error) }));
    }
  }

  function copy() {
    menu.close();
    void navigator.clipboard?.writeText(path).then(
      () => toast().success(f(M.copied)),
      (error) => toast().error(errorText(error)),
    );
  }

  async function ignore(pattern: { path: string; isDir: boolean } | null) {
    menu.close();
    if (!repoId) return;
    try {
      await useRepoHygiene.getState().open(repoId);
      if (pattern) {
        const line = ignoreLineForPath(pattern.path, pattern.isDir);
        useRepoHygiene.getState().applySuggestedLine('gitignore', line);
        toast().success(f(M.ignored, { pattern: line }));
      }
    } catch (error) {
      toast().error(errorText(error));
    }
  }

  const openDialog = (kind: 'discard' | 'delete') => {
    setDialog({ kind, path, isDir, untracked: flags.untracked, tracked: flags.entry ? flags.entry.tracked === true : trackedInHead });
    menu.close();
  };

  const d = dialog;
  return (
    <>
      {menu.isOpen && target ? (
        <MenuSurface ref={ref} style={style} onDismiss={onClose} aria-label={f(M.label, { path })} className="w-[16rem] p-1" data-menu="file">
          <div className="flex items-center gap-2 px-2.5 py-1.5">
            <FileIcon name={name} />
            <div className="min-w-0">
              <LtrData className="block truncate text-sm font-semibold">{name}</LtrData>
              <LtrData className="block truncate text-[11px] text-text-muted">{path}</LtrData>
            </div>
          </div>
          <div className="flex gap-1 px-1 pb-1">
            {workingTree && stageFlags.hasUnstaged ? (
              <button type="button" className={MENU_QUICK} onClick={() => void stage(true)}>
                {f(M.stage)}
              </button>
            ) : null}
            {workingTree && stageFlags.hasStaged ? (
              <button type="button" className={MENU_QUICK} onClick={() => void stage(false)}>
                {f(M.unstage)}
              </button>
            ) : null}
            <button type="button" className={MENU_QUICK} title={f(isDir ? M.openFolder : M.openFile)} onClick={() => void openWithSystem(false)}>
              {f(isDir ? M.folder : M.open)}
            </button>
            <button type="button" className={MENU_QUICK} title={f(M.copyPath)} onClick={copy}>
              {f(M.copy)}
            </button>
          </div>
          {workingTree && !isDir && flags.hasUnstaged ? (
            <button type="button" role="menuitem" className={MENU_ITEM_DANGER} onClick={() => openDialog('discard')}>
              {f(M.discard)}
            </button>
          ) : null}
          <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => void ignore({ path, isDir })}>
            {f(M.ignore)}
          </button>
          {parent ? (
            <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => void ignore({ path: parent, isDir: true })}>
              {f(M.ignoreFolder)}
            </button>
          ) : null}
          <div className={MENU_SEPARATOR} />
          <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => void ignore(null)}>
            {f(M.hygiene)}
          </button>
          <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => void openWithSystem(true)}>
            {f(isDir ? M.revealFolder : M.reveal)}
          </button>
          <button type="button" role="menuitem" className={MENU_ITEM} onClick={copy}>
            {f(M.copyRelative)}
          </button>
          {workingTree ? (
            <>
              <div className={MENU_SEPARATOR} />
              <button type="button" role="menuitem" className={MENU_ITEM_DANGER} disabled={flags.deleted} onClick={() => openDialog('delete')}>
                {f(M.delete)}
              </button>
            </>
          ) : null}
        </MenuSurface>
      ) : null}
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
        onClose={() => setDialog(null)}
        onConfirm={async () => {
          if (!repoId || !d) return;
          try {
            if (d.untracked) await defaultCall('rpc_repo_delete_paths', { repoId, paths: [d.path], recursive: false });
            else await defaultCall('rpc_git_restore_paths', { repoId, paths: [d.path], staged: false, worktree: true });
          } catch (error) {
            throw reportFileFailure('discard', error, d.path, d.untracked ? 'Delete untracked file' : 'Discard file changes');
          }
          refreshTree();
          if (useActiveDiff.getState().activeDiff?.path === d.path) useActiveDiff.getState().closeDiff();
          optimisticallyRemoveStatusPathsForRepo(repoId, [d.path], { preserveStaged: true });
          await useStatus.getState().refresh().catch(logFailure('Refreshing the status after the file change failed'));
          toast().success(f(d.untracked ? M.untrackedDiscarded : M.discarded));
        }}
      />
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
        onClose={() => setDialog(null)}
        onConfirm={async () => {
          if (!repoId || !d) return;
          try {
            await defaultCall('rpc_repo_delete_paths', { repoId, paths: [d.path], recursive: d.isDir });
          } catch (error) {
            throw reportFileFailure('delete', error, d.path, d.isDir ? 'Delete folder from disk' : 'Delete file from disk');
          }
          refreshTree();
          const shown = useActiveDiff.getState().activeDiff?.path;
          if (shown && (shown === d.path || (d.isDir && shown.startsWith(`${d.path.replace(/\/+$/, '')}/`)))) useActiveDiff.getState().closeDiff();
          await useStatus.getState().refresh().catch(logFailure('Refreshing the status after the file change failed'));
          toast().success(f(d.isDir ? M.folderDeleted : M.fileDeleted));
        }}
      />
    </>
  );
}
