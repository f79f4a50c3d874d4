// The repository-state stores on the test page, as the application page wires them, with their
// state exposed as plain data on `window.stores` for the end-to-end tests (the production bundle
// never gets this). The bridge is whatever the test gave the page (the relay to the real core).
import { useEffect } from 'react';
import { textHunksToPatch, type TextHunk } from '../../../src/diff/diffLines';
import { useCommitDetails } from '../../../src/inspector/commitDetailsStore';
import { RecoveryDialog } from '../../../src/recovery/RecoveryDialog';
import { useRecoveryDialog } from '../../../src/recovery/recoveryStore';
import { useBranches, useReflog, useTags } from '../../../src/references/referenceStores';
import { useStashes } from '../../../src/references/stashStore';
import { useWorktrees } from '../../../src/references/worktreeStore';
import { useRepo } from '../../../src/session/pageSession';
import { useStatus } from '../../../src/status/statusStore';
import { useHistory } from '../../../src/history/historyStore';
import { useSync } from '../../../src/sync/syncStore';
import { useToastStore } from '../../../src/notices/toastStore';
import { useLayoutStore } from '../../../src/layout/layoutStore';
import { useSparse } from '../../../src/repoShape/sparseStore';
import { usePartialClone } from '../../../src/repoShape/partialCloneStore';
import { useMaintenance } from '../../../src/repoShape/maintenanceStore';
import { useMergeWorkspace } from '../../../src/mergeWorkspace/mergeWorkspaceStore';
import { useProposedActions } from '../../../src/proposedActions/proposedActionsStore';
import { usePolicy } from '../../../src/policy/policyStore';
import { useRepoHygiene } from '../../../src/hygiene/hygieneStore';
import { useAiService } from '../../../src/ai/aiServiceStore';
import { useAgentProposals } from '../../../src/agents/agentProposalsStore';
import { useAgentControl } from '../../../src/agents/agentControlStore';
import { useSecurity } from '../../../src/security/securityStore';
import { useCredentials } from '../../../src/credentials/credentialsStore';
import { usePullRequestPanel } from '../../../src/pullRequests/pullRequestPanelStore';
import { useCiChecks } from '../../../src/pullRequests/ciChecksStore';
import { HistoryPanel } from '../../../src/historyPanel/HistoryPanel';
import { NoticeViewport } from '../../../src/notices/NoticeViewport';

const stores = {
  repo: useRepo,
  status: useStatus,
  history: useHistory,
  branches: useBranches,
  tags: useTags,
  reflog: useReflog,
  stashes: useStashes,
  worktrees: useWorktrees,
  sync: useSync,
  details: useCommitDetails,
  recovery: useRecoveryDialog,
  toasts: useToastStore,
  layout: useLayoutStore,
  sparse: useSparse,
  partialClone: usePartialClone,
  maintenance: useMaintenance,
  mergeWorkspace: useMergeWorkspace,
  proposedActions: useProposedActions,
  policy: usePolicy,
  hygiene: useRepoHygiene,
  ai: useAiService,
  agentProposals: useAgentProposals,
  agentControl: useAgentControl,
  security: useSecurity,
  credentials: useCredentials,
  pullRequests: usePullRequestPanel,
  ciChecks: useCiChecks,
};

/** Plain snapshots the tests compare with git. */
const views = {
  status: () => {
    const state = useStatus.getState();
    return {
      repoId: state.repoId,
      seq: state.seq,
      error: state.error,
      changes: state.changes.map(({ path, change, staged, fromPath, tracked, conflicted }) => ({ path, change, staged, fromPath, tracked, conflicted })),
    };
  },
  history: () => {
    const state = useHistory.getState();
    return {
      repoId: state.repoId,
      revision: state.currentRevision,
      loading: state.loading,
      loadingMore: state.loadingMore,
      hasMore: state.hasMore,
      error: state.error,
      ids: state.entries.map((entry) => entry.id),
      parents: state.entries.map((entry) => entry.parents ?? []),
    };
  },
  recovery: () => {
    const state = useRecoveryDialog.getState() as unknown as Record<string, unknown>;
    return JSON.parse(JSON.stringify(state, (_key, value) => (typeof value === 'function' ? undefined : value)));
  },
  toasts: () => useToastStore.getState().toasts.map((toast) => ({ message: toast.message, type: toast.type })),
  mergeWorkspace: () => {
    const state = useMergeWorkspace.getState();
    return {
      isMergeActive: state.isMergeActive,
      repoId: state.repoId,
      operation: state.operation,
      error: state.error,
      selected: state.conflicts[state.selectedFileIndex]?.path ?? null,
      conflicts: state.conflicts.map(({ path, resolution, ours, theirs }) => ({ path, resolution, ours: ours.content, theirs: theirs.content })),
    };
  },
};

declare global {
  interface Window {
    stores: typeof stores & { views: typeof views; textHunksToPatch(hunks: TextHunk[]): string };
  }
}

export function installStoresSheet(): void {
  window.stores = { ...stores, views, textHunksToPatch: (hunks) => textHunksToPatch({ hunks }) };
}

export function StoresSheet() {
  useEffect(() => {
    document.body.dataset.storesSheet = 'ready';
  }, []);
  // `&panel=history` mounts the history panel on the same stores, for the history end-to-end tests.
  const panel = new URLSearchParams(window.location.search).get('panel');
  return (
    <div data-sheet="stores" className={panel === 'history' ? 'h-screen bg-bg text-text' : 'bg-bg p-4 text-text'}>
      {panel === 'history' ? (
        <>
          <HistoryPanel avatarService="" />
          <NoticeViewport />
        </>
      ) : null}
      <RecoveryDialog />
    </div>
  );
}
