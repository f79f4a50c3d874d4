// The worktrees section's wiring: the store it loads, the create form, the one open or reveal
// that may run at a time, and the failures it reports.
import { useEffect, useRef, useState } from 'react';
import { useIntl } from 'react-intl';
import { isBridgeUnavailableError } from '../../bridge/bridge';
import { sendCommand } from '../../bridge/commands';
import { useToastStore } from '../../shared/notices/toastStore';
import { cleanErrorMessage, isActionHandled } from '../../shared/recovery/handled';
import { bridgeRequiredMessage, guardBridgeFailure } from '../../shared/recovery/recoveryStore';
import { isRemoteHead, SCOPE_ALL } from '../../session/refs/branchPages';
import { useBranchListing } from '../../session/refs/branchListing';
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { openWorktreeTab } from '../../session/tabs/openWorktreeTab';
import { useWorktrees } from '../../session/refs/worktreeStore';
import { normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import { useRepo } from '../../session/pageSession';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import { busyReason, EMPTY_FORM, worktreeItems, type WorktreeForm, type WorktreeItem } from './worktreeModel';

const SUGGESTIONS = 50;
const keepSuggestion = (detail: BranchDetail) => !isRemoteHead(detail);

export type PathAction = { kind: 'open' | 'reveal'; path: string; promise: Promise<void> };

export function useWorktreesSection(bridgeReady: boolean) {
  const intl = useIntl();
  const repoId = useRepo((state) => state.repoId);
  const repoPath = useRepo((state) => state.path);
  const store = useWorktrees();
  const [form, setForm] = useState<WorktreeForm>(EMPTY_FORM);
  const [formOpen, setFormOpen] = useState(false);
  const [creating, setCreating] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [pathAction, setPathAction] = useState<PathAction | null>(null);
  const running = useRef<PathAction | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [confirmDelete, setConfirmDelete] = useState<WorktreeItem | null>(null);

  useEffect(() => {
    if (!bridgeReady) return;
    if (!repoId) useWorktrees.getState().clear();
    else if (useWorktrees.getState().repoId !== repoId) void useWorktrees.getState().load(repoId);
  }, [bridgeReady, repoId]);

  const items = worktreeItems(store.items as Record<string, unknown>[]);
  const mainPath = items.find((item) => item.isMain)?.path ?? repoPath ?? '';
  const isCreating = creating || store.actionInFlight === 'create';
  const isDeleting = deleting || store.actionInFlight === 'delete';
  const busy = isCreating || isDeleting || pathAction !== null;
  // The suggestions hold the branches whose name holds what is typed, one page of them: a
  // repository can hold tens of thousands.
  const suggestions = useBranchListing(repoId, {
    scope: SCOPE_ALL,
    query: form.branch,
    keep: keepSuggestion,
    enabled: formOpen && bridgeReady,
    pageSize: SUGGESTIONS,
  });
  const branchNames = [...new Set(suggestions.items.map((branch) => branch.shortName))];

  const report = (failure: unknown, bridgeLabel: string) => {
    if (isBridgeUnavailableError(failure)) guardBridgeFailure(failure, bridgeLabel);
    else if (!isActionHandled(failure)) setError(cleanErrorMessage(failure));
  };

  const runPathAction = (kind: 'open' | 'reveal', path: string) => {
    if (running.current) return running.current.promise;
    setError(null);
    const work = async () => {
      try {
        if (kind === 'open') {
          const tabs = useRepoTabs.getState().actions;
          const opened = await openWorktreeTab(path, {
            openRepo: (target) => useRepo.getState().open(target),
            parentRepoPath: mainPath,
            stagePendingTabParentLink: tabs.stagePendingTabParentLink,
            clearPendingTabParentLink: tabs.clearPendingTabParentLink,
          });
          if (!opened && !bridgeReady) useToastStore.getState().error(bridgeRequiredMessage('Open worktree'));
        } else {
          await sendCommand('rpc_open_path', { path });
        }
      } catch (failure) {
        report(failure, kind === 'open' ? 'Open worktree' : 'Reveal worktree');
      }
    };
    const action: PathAction = {
      kind,
      path,
      promise: work().finally(() => {
        running.current = null;
        setPathAction(null);
      }),
    };
    running.current = action;
    setPathAction(action);
    return action.promise;
  };

  async function submit() {
    if (isCreating || busy) return;
    if (!bridgeReady) {
      setError(bridgeRequiredMessage('Create worktree'));
      return;
    }
    setCreating(true);
    setError(null);
    try {
      await useWorktrees
        .getState()
        .create({ path: form.path, branch: form.branch, createBranch: form.createBranch, detach: form.detach, force: form.force, startPoint: form.startPoint });
      useToastStore.getState().success(intl.formatMessage({ id: 'ops.worktrees.created', defaultMessage: 'Worktree created.' }));
      setForm(EMPTY_FORM);
      setFormOpen(false);
    } catch (failure) {
      if (!isActionHandled(failure)) setError(cleanErrorMessage(failure));
    } finally {
      setCreating(false);
    }
  }

  async function remove(item: WorktreeItem) {
    setDeleting(true);
    try {
      await useWorktrees.getState().remove(item.path, false);
      useToastStore.getState().success(intl.formatMessage({ id: 'ops.worktrees.deleted', defaultMessage: 'Worktree deleted.' }));
      setConfirmDelete(null);
    } catch (failure) {
      if (!isActionHandled(failure)) setError(cleanErrorMessage(failure));
      throw failure;
    } finally {
      setDeleting(false);
    }
  }

  return {
    repoId,
    repoPath,
    store,
    items,
    mainPath,
    form,
    setForm,
    formOpen,
    setFormOpen,
    isCreating,
    isDeleting,
    busy,
    busyReason: busyReason(pathAction !== null, busy),
    branchNames,
    pathAction,
    runPathAction,
    submit,
    remove,
    setError,
    confirmDelete,
    setConfirmDelete,
    isCurrent: (item: WorktreeItem) => normalizeRepoPathKey(item.path) === normalizeRepoPathKey(repoPath),
    shownError: store.error ?? error,
  };
}

export type WorktreesState = ReturnType<typeof useWorktreesSection>;
