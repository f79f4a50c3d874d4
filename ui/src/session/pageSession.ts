// The page's session store, wired to the page's stores.
import { useCommitDetails } from './commitDetails/commitDetailsStore';
import { initialHistoryRevision, rememberHistoryRepoPath, useHistory } from './history/historyStore';
import { conflictWorkspaceRegistry } from '../shared/recovery/conflictWorkspace';
import { linkBranchCheckout, useBranches, useReflog, useTags } from './refs/referenceStores';
import { useStashes } from './refs/stashStore';
import { useWorktrees } from './refs/worktreeStore';
import { fetchStatusChangesForRepo, optimisticallyRemoveStatusPathsForRepo, useStatus } from './status/statusStore';
import { useActiveDiff } from './diff/activeDiffStore';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { useToastStore } from '../shared/notices/toastStore';
import { useRecoveryDialog } from '../shared/recovery/recoveryStore';
import { refreshScheduler } from '../shared/refresh/scheduler';
import { openCheckoutOverwriteRecovery } from './checkoutOverwriteRecovery';
import { useRecents, useRecoveryTimeline, useRepoTabs } from './tabs/repoTabs';
import { registerShownRepositoryLinks } from '../shared/featureLinks/shownRepository';
import { normalizeRepoPathKey } from '../shared/repoPaths/pathKey';
import { createRepoSession, requestSessionRefresh, sessionRegistry } from './repoSession';
import { registerAgentRepositoryOperations } from './agents/executors';
import { createAgentOperations } from './agentOperations';
import { useCredentials } from './credentials/credentialsStore';
import { registerMergeWorkspaceLinks } from './mergeWorkspace/mergeWorkspaceStore';

export const { useRepo, reportRepoActionFailure } = createRepoSession({
  operations: {
    requestRefresh: (repoId, flags) => refreshScheduler.requestRepoRefresh(repoId, flags),
    status: () => useStatus.getState(),
    fetchStatusChanges: fetchStatusChangesForRepo,
    shownChanges: () => useStatus.getState().changes,
    removeStatusPaths: (repoId, paths) => optimisticallyRemoveStatusPathsForRepo(repoId, paths),
    createStash: (repoId, message, includeUntracked) => useStashes.getState().create(repoId, message, includeUntracked),
    setCheckoutHint: (target) => useHistory.getState().setCheckoutHint(target),
    revealRef: (ref) => useHistory.getState().requestRevealRef(ref, { behavior: 'smooth', allowScopeExpand: true }),
    revealCommit: (commit) => useHistory.getState().requestRevealCommit(commit),
    checkoutSettings: () => ({ autoStash: useLayoutStore.getState().autoStashEnabled, enableHooks: useLayoutStore.getState().hooksEnabled }),
    openCheckoutOverwriteRecovery: ({ repoId, target, options, error, operations }) =>
      openCheckoutOverwriteRecovery({
        repoId,
        target,
        options,
        error,
        operations,
        head: useRepo.getState().head,
        autoStashEnabled: useLayoutStore.getState().autoStashEnabled,
        createStash: (id, message, includeUntracked) => useStashes.getState().create(id, message, includeUntracked),
        openRecovery: (spec) => useRecoveryDialog.getState().open(spec),
        openFailure: (failure) => void useRecoveryDialog.getState().openFromFailure(failure),
        report: (failure) => reportRepoActionFailure(failure),
        notify: (message) => void useToastStore.getState().success(message),
      }),
    closeActiveDiffFor(paths) {
      const active = useActiveDiff.getState().activeDiff;
      if (active && paths.includes(active.path)) useActiveDiff.getState().closeDiff();
    },
    refreshTree: () => window.dispatchEvent(new Event('ostrel:refreshTree')),
    rememberCheckpoint: (path, record) => useRecoveryTimeline.getState().rememberCheckpoint(path, record),
  },
  participants: {
    subscribeStatus: (repoId, onHead) => useStatus.getState().subscribe(repoId, onHead),
    subscribeHistory: (repoId, revision) => useHistory.getState().subscribe(repoId, revision),
    historyFingerprintTaken: (repoId) => useHistory.getState().fingerprintTaken(repoId),
    rememberHistoryRepoPath,
    initialHistoryRevision,
    loadRepositoryStores: (repoId) => [
      useWorktrees.getState().load(repoId),
      useBranches.getState().load(repoId),
      useTags.getState().load(repoId),
      useStashes.getState().load(repoId),
      useReflog.getState().load(repoId),
      ...sessionRegistry.members().flatMap((member) => (member.load ? [member.load(repoId)] : [])),
    ],
    async clearRepositoryStores({ awaitStatus }) {
      useCommitDetails.getState().clear();
      const status = Promise.resolve(useStatus.getState().clear());
      useHistory.getState().clear();
      if (awaitStatus) await status;
      for (const store of [useWorktrees, useBranches, useReflog, useTags, useStashes]) store.getState().clear();
      conflictWorkspaceRegistry.current()?.reset();
      for (const member of sessionRegistry.members()) member.clear();
    },
    resetViewState({ clearTagsAndStashes }) {
      conflictWorkspaceRegistry.current()?.reset();
      useReflog.getState().clear();
      if (clearTagsAndStashes) {
        useTags.getState().clear();
        useStashes.getState().clear();
      }
    },
    requestRefresh: requestSessionRefresh,
    rememberCheckpoint: (path, record) => useRecoveryTimeline.getState().rememberCheckpoint(path, record),
    afterInit: (path) => useRecents.getState().add(path),
    closeTabOf(path) {
      const tabs = useRepoTabs.getState();
      const active = tabs.tabs.find((tab) => tab.id === tabs.activeTabId);
      if (!active || normalizeRepoPathKey(active.path) !== normalizeRepoPathKey(path)) return;
      tabs.actions.removeTab(active.id);
      if (useRepoTabs.getState().tabs.length === 0) tabs.actions.addTab('', 'New Tab');
    },
  },
});

// A branch created with "checkout after" is checked out through the session's own checkout.
linkBranchCheckout(async (repoId, ref) => {
  if (useRepo.getState().repoId !== repoId) throw new Error(`Cannot check out ${ref}: another repository is open now.`);
  await useRepo.getState().checkout(ref);
});

// The feature stores (agent proposals and executors, proposed actions, CI checks, pull requests)
// see the open repository and its tab only through these links.
registerShownRepositoryLinks({
  shownRepository: () => {
    const { repoId, path, head } = useRepo.getState();
    return { repoId, path, head };
  },
  pathKeyOf: normalizeRepoPathKey,
  tabPathOf: (repoId) => useRepoTabs.getState().tabs.find((tab) => tab.repoId === repoId)?.path ?? null,
});

// An approved agent proposal runs through the session store and the status store of the page,
// on the repository the session shows (the proposal store has checked it is the one the agent named).
registerAgentRepositoryOperations(
  createAgentOperations({
    session: () => useRepo.getState(),
    changes: () => {
      const status = useStatus.getState();
      return status.repoId !== null && status.repoId === useRepo.getState().repoId ? status.changes : [];
    },
    refreshStatus: () => useStatus.getState().refresh(),
    // Staged records stay: a discard restores the working tree only.
    removeStatusPaths: (repoId, paths) => optimisticallyRemoveStatusPathsForRepo(repoId, paths, { preserveStaged: true }),
    closeActiveDiffFor(paths) {
      const active = useActiveDiff.getState().activeDiff;
      // Only the working-tree diff of a discarded path shows something that is gone.
      if (active && !active.oldSha && !active.newSha && paths.includes(active.path)) useActiveDiff.getState().closeDiff();
    },
  }),
);

// A revealed secret belongs to the repository it was revealed with: showing another one forgets
// it, whether or not the vault view is mounted.
useRepo.subscribe((state, previous) => {
  if (state.repoId !== previous.repoId) useCredentials.getState().noteShownRepository(state.repoId);
});

// The conflict workspace lists the status store's conflicts when the application names none, and
// shows the restore point a continue records.
registerMergeWorkspaceLinks({
  statusConflicts: (repoId) => (useStatus.getState().repoId === repoId ? useStatus.getState().changes : []),
  reloadRestorePoint: (repoId) => (useRepo.getState().repoId === repoId ? useRepo.getState().loadRebaseCheckpoint() : Promise.resolve(null)),
});
