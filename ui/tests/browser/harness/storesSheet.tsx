// The repository-state stores on the test page, as the application page wires them, with their
// state exposed as plain data on `window.stores` for the end-to-end tests (the production bundle
// never gets this). The bridge is whatever the test gave the page (the relay to the real core).
import { useEffect } from 'react';
import { textHunksToPatch, type TextHunk } from '../../../src/diff/lines/diffLines';
import { useCommitDetails } from '../../../src/session/commitDetails/commitDetailsStore';
import { RecoveryDialog } from '../../../src/shared/recovery/RecoveryDialog';
import { useRecoveryDialog } from '../../../src/shared/recovery/recoveryStore';
import { useBranches, useReflog, useTags } from '../../../src/session/refs/referenceStores';
import { useStashes } from '../../../src/session/refs/stashStore';
import { useWorktrees } from '../../../src/session/refs/worktreeStore';
import { useRepo } from '../../../src/session/pageSession';
import { useStatus } from '../../../src/session/status/statusStore';
import { useHistory } from '../../../src/session/history/historyStore';
import { useSync } from '../../../src/remote/sync/syncStore';
import { useToastStore } from '../../../src/shared/notices/toastStore';
import { useLayoutStore } from '../../../src/shared/layout/layoutStore';
import { useSparse } from '../../../src/repo/shape/sparseStore';
import { usePartialClone } from '../../../src/repo/shape/partialCloneStore';
import { useMaintenance } from '../../../src/repo/shape/maintenanceStore';
import { useMergeWorkspace } from '../../../src/session/mergeWorkspace/mergeWorkspaceStore';
import { useProposedActions } from '../../../src/agents/proposed/proposedActionsStore';
import { usePolicy } from '../../../src/security/policy/policyStore';
import { useRepoHygiene } from '../../../src/repo/hygiene/hygieneStore';
import { useAiService } from '../../../src/ai/aiServiceStore';
import { useAgentProposals } from '../../../src/agents/agentProposalsStore';
import { useAgentControl } from '../../../src/agents/agentControlStore';
import { useSecurity } from '../../../src/security/securityStore';
import { useCredentials } from '../../../src/session/credentials/credentialsStore';
import { usePullRequestPanel } from '../../../src/remote/pullRequests/pullRequestPanelStore';
import { useCiChecks } from '../../../src/remote/pullRequests/ciChecksStore';
import { HistoryPanel } from '../../../src/history/panel/HistoryPanel';
import { PlainHistoryList } from './plainHistoryList';
import { NoticeViewport } from '../../../src/shared/notices/NoticeViewport';
import CommitPanel from '../../../src/commit/CommitPanel';
import { DiffOverlay } from '../../../src/diff/panel/DiffOverlay';
import { MergeToolsOverlay } from '../../../src/rewrite/conflicts/MergeToolsOverlay';
import { useCommandLogStore } from '../../../src/bridge/commandLog';
import { useHooks } from '../../../src/security/hooksStore';
import { SecurityStageContent } from '../../../src/frame/stages/SecurityStageContent';
import { IntegrationSettings } from '../../../src/settings/integrations/IntegrationSettings';
import RemoteManagerHost from '../../../src/remote/manager/RemoteManagerHost';
import RestorePointHost from '../../../src/restore/RestorePointHost';
import { RepoPicker } from '../../../src/repo/picker/RepoPicker';
import { FleetStageContent } from '../../../src/agents/fleet/FleetStageContent';
import { OpsStageContent } from '../../../src/frame/operations/OpsStageContent';
import { ReviewStageContent } from '../../../src/review/ReviewStageContent';
import { useReviewList } from '../../../src/review/reviewListStore';
import { useRepoTabs } from '../../../src/session/tabs/repoTabs';
import { useTabRecovery } from '../../../src/session/tabs/tabRecovery';
import { BranchContextMenu } from '../../../src/refs/menus/BranchContextMenu';
import { TagContextMenu } from '../../../src/refs/menus/TagContextMenu';
import CheckoutDecisionDialog from '../../../src/frame/overlays/CheckoutDecisionDialog';
import { CodeSidePanelContent } from '../../../src/frame/sidebar/CodeSidePanelContent';
import { RepoToolbar } from '../../../src/frame/toolbar/RepoToolbar';
import { CommitInspector } from '../../../src/history/inspector/CommitInspector';
import { useActiveDiff } from '../../../src/session/diff/activeDiffStore';
import { useCheckoutFlowStore } from '../../../src/refs/checkout/pageCheckoutFlow';
import { GuidanceDialog } from '../../../src/repo/guidance/GuidanceDialogs';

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
  commandLog: useCommandLogStore,
  credentials: useCredentials,
  hooks: useHooks,
  tabs: useRepoTabs,
  tabRecovery: useTabRecovery,
  proposedActions: useProposedActions,
  policy: usePolicy,
  hygiene: useRepoHygiene,
  ai: useAiService,
  agentProposals: useAgentProposals,
  agentControl: useAgentControl,
  security: useSecurity,
  pullRequests: usePullRequestPanel,
  ciChecks: useCiChecks,
  reviewList: useReviewList,
  activeDiff: useActiveDiff,
  checkoutFlow: useCheckoutFlowStore,
};

// Views that fill the window; the others are laid out as a scrolling page.
const FULL_HEIGHT = new Set(['history', 'commit', 'ops', 'refs', 'code', 'plain-history', 'inspector']);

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

// The open repository's proposed actions as the frame subscribes to them, in their dialog.
function GuidanceHost({ repoId }: { repoId: string | null }) {
  useEffect(() => (repoId ? useProposedActions.getState().subscribe(repoId) : undefined), [repoId]);
  return <GuidanceDialog />;
}

export function StoresSheet() {
  useEffect(() => {
    document.body.dataset.storesSheet = 'ready';
  }, []);
  // `&panel=history` mounts the history panel on the same stores, `&panel=commit` the diff, the
  // commit panel and the merge tools, `&panel=security` the security stage, the integrations
  // section and the remote manager, for the end-to-end tests of those views; `&panel=restore` the
  // restore point dialog of a tab whose recovery signal was chosen; `&panel=clone`, `open` or
  // `init` the repository picker in that flow; `&panel=fleet` the Fleet Radar; `&panel=ops` the
  // operations stage; `&panel=refs` the code side panel with the stage's branch and tag menus;
  // `&panel=code` the same beside the history panel, as the code mode shows them; `&panel=review`
  // the review stage; `&panel=plain-history` the history rows in a plain virtual list (the scroll
  // benchmark's yardstick); `&panel=toolbar` the repository toolbar with the checkout decision and
  // the merge tools; `&panel=inspector` the commit inspector of the selected commit with the diff
  // overlay; `&panel=guidance` the proposed actions of the open repository in their dialog.
  const panel = new URLSearchParams(window.location.search).get('panel');
  const repoId = useRepo((state) => state.repoId);
  return (
    <div data-sheet="stores" className={panel && FULL_HEIGHT.has(panel) ? 'h-screen bg-bg text-text' : 'bg-bg p-4 text-text'}>
      {panel === 'history' ? (
        <>
          <HistoryPanel avatarService="" />
          <NoticeViewport />
        </>
      ) : null}
      {panel === 'plain-history' ? <PlainHistoryList /> : null}
      {panel === 'commit' ? (
        <div className="relative flex h-full">
          <div className="relative flex-1">
            <DiffOverlay />
          </div>
          <div className="h-full w-[380px] border-s border-border">{repoId ? <CommitPanel /> : null}</div>
          <MergeToolsOverlay />
          <NoticeViewport />
        </div>
      ) : null}
      {panel === 'toolbar' ? (
        <>
          {repoId ? <RepoToolbar /> : null}
          <CheckoutDecisionDialog />
          <MergeToolsOverlay />
          <NoticeViewport />
        </>
      ) : null}
      {panel === 'inspector' ? (
        <div className="relative flex h-full">
          <div className="h-full w-[560px] overflow-hidden border-e border-border">
            <CommitInspector />
          </div>
          <div className="relative flex-1">
            <DiffOverlay />
          </div>
          <NoticeViewport />
        </div>
      ) : null}
      {panel === 'security' ? (
        <>
          <SecurityStageContent />
          <div data-testid="integrations-panel">
            <IntegrationSettings />
          </div>
          <RemoteManagerHost />
          <NoticeViewport />
        </>
      ) : null}
      {panel === 'restore' ? <RestorePointHost /> : null}
      {panel === 'guidance' ? <GuidanceHost repoId={repoId} /> : null}
      {panel === 'fleet' ? <FleetStageContent /> : null}
      {panel === 'ops' ? <OpsStageContent /> : null}
      {panel === 'review' ? (
        <>
          <ReviewStageContent />
          <NoticeViewport />
        </>
      ) : null}
      {panel === 'clone' || panel === 'open' || panel === 'init' ? <RepoPicker showTrigger={false} open initialMode={panel} onOpenChange={() => {}} /> : null}
      {panel === 'refs' || panel === 'code' ? (
        <div className="flex h-full">
          <div className="h-full w-[360px] shrink-0 overflow-auto border-e border-border">
            <CodeSidePanelContent bridgeReady />
          </div>
          {panel === 'code' ? (
            <div className="relative h-full min-w-0 flex-1">
              <HistoryPanel avatarService="" />
            </div>
          ) : null}
          <BranchContextMenu />
          <TagContextMenu />
          <CheckoutDecisionDialog />
          <NoticeViewport />
        </div>
      ) : null}
      <RecoveryDialog />
    </div>
  );
}
