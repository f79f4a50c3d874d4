// The file menu's wiring: its target and flags from the status store, whether the path is in HEAD,
// the quick actions, and the two confirmations' effects.
import { useCallback, useEffect, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { useFileContextMenu } from '../../shared/menus/contextMenuStores';
import { usePlacedMenu } from '../../shared/menus/usePlacedMenu';
import { useActiveDiff } from '../../session/diff/activeDiffStore';
import { useRepoHygiene } from '../hygiene/hygieneStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText } from '../../shared/recovery/handled';
import { useRepo } from '../../session/pageSession';
import { optimisticallyRemoveStatusPathsForRepo, optimisticallySetStatusPathsStagedForRepo, useStatus } from '../../session/status/statusStore';
import { REFRESH_TREE_EVENT } from '../submodules/submoduleRecovery';
import type { ChangeRecord } from '../../session/status/changeRecords';
import { logFailure } from '../../shared/notices/failures';
import { defaultCall, isTrackedPath, reportFileFailure, stageTarget } from './fileActions';
import { entriesUnder, fileTargetFlags } from './fileTarget';
import { ignoreLineForPath, parentFolder } from './ignoreLine';
import { removesShownFile, systemOpenPath } from './fileMenuModel';
import { FILE_MENU_TEXT as M } from './fileMenuText';

export interface FileDialog {
  kind: 'discard' | 'delete';
  path: string;
  isDir: boolean;
  untracked: boolean;
  tracked: boolean;
}

export type FormatText = (descriptor: MessageDescriptor, values?: Record<string, string>) => string;

const toast = () => useToastStore.getState();
const refreshTree = () => window.dispatchEvent(new Event(REFRESH_TREE_EVENT));
const refreshStatus = () => useStatus.getState().refresh().catch(logFailure('Refreshing the status after the file change failed'));

/** The path's tracked state in HEAD, asked again whenever the menu opens on a path. */
function useTrackedInHead(isOpen: boolean, repoId: string | null, path: string, entry: Pick<ChangeRecord, 'tracked'> | undefined) {
  const [trackedInHead, setTrackedInHead] = useState(false);
  useEffect(() => {
    if (!isOpen || !repoId || !path) return;
    let live = true;
    void isTrackedPath(repoId, path, entry, defaultCall).then((tracked) => live && setTrackedInHead(tracked));
    return () => {
      live = false;
    };
  }, [isOpen, repoId, path, entry]);
  return trackedInHead;
}

export function useFileMenu() {
  const intl = useIntl();
  const f: FormatText = (descriptor, values) => intl.formatMessage(descriptor, values);
  const menu = useFileContextMenu();
  const repoId = useRepo((state) => state.repoId);
  const repoPath = useRepo((state) => state.path);
  const changesByPath = useStatus((state) => state.changesByPath);
  const [dialog, setDialog] = useState<FileDialog | null>(null);
  const onClose = useCallback(() => menu.close(), [menu]);
  const placed = usePlacedMenu(menu.isOpen, menu.position.x, menu.position.y, onClose, { pinBottom: true });
  const target = menu.target;
  const path = target?.path ?? '';
  const isDir = !!target?.isDirectory;
  const workingTree = (target?.source ?? 'working-tree') === 'working-tree';
  const flags = fileTargetFlags(changesByPath.get(path), target?.status);
  // Stage and unstage of a folder act on the changed paths under it, so they follow those paths' entries.
  const stageFlags = isDir ? fileTargetFlags(entriesUnder(path, changesByPath), undefined) : flags;
  const name = path.replace(/\/+$/, '').split('/').pop() ?? path;
  const parent = parentFolder(path);
  const trackedInHead = useTrackedInHead(menu.isOpen, repoId, path, flags.entry);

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
    try {
      await defaultCall('rpc_open_path', { path: systemOpenPath(repoPath, path, parent, reveal) });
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

  async function confirmDiscard() {
    const d = dialog;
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
    await refreshStatus();
    toast().success(f(d.untracked ? M.untrackedDiscarded : M.discarded));
  }

  async function confirmDelete() {
    const d = dialog;
    if (!repoId || !d) return;
    try {
      await defaultCall('rpc_repo_delete_paths', { repoId, paths: [d.path], recursive: d.isDir });
    } catch (error) {
      throw reportFileFailure('delete', error, d.path, d.isDir ? 'Delete folder from disk' : 'Delete file from disk');
    }
    refreshTree();
    if (removesShownFile(useActiveDiff.getState().activeDiff?.path, d.path, d.isDir)) useActiveDiff.getState().closeDiff();
    await refreshStatus();
    toast().success(f(d.isDir ? M.folderDeleted : M.fileDeleted));
  }

  return {
    f,
    menu,
    placed,
    onClose,
    target,
    path,
    isDir,
    name,
    parent,
    workingTree,
    flags,
    stageFlags,
    stage,
    openWithSystem,
    copy,
    ignore,
    openDialog,
    dialog,
    closeDialog: () => setDialog(null),
    confirmDiscard,
    confirmDelete,
  };
}

export type FileMenu = ReturnType<typeof useFileMenu>;
