// The page's checkout flow, wired to the page's stores, and registered as the one checkout request
// the references sidebar and menus use.
import { callCommand } from '../../bridge/bridge';
import { sendCommand } from '../../bridge/commands';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { checkoutFlowRegistry } from '../../session/refs/checkoutRefByName';
import { lookupBranch, lookupBranches } from '../../session/refs/branchPages';
import { defaultCall, useBranches } from '../../session/refs/referenceStores';
import { requestRepoRefresh } from '../../shared/refresh/scheduler';
import { useRepo } from '../../session/pageSession';
import { useStatus } from '../../session/status/statusStore';
import { createCheckoutFlowStore } from './checkoutFlowStore';
import { remoteBranchName } from './checkoutPlan';

const MOVED = { status: true, branches: true, history: true, sync: true } as const;

export const useCheckoutFlowStore = createCheckoutFlowStore({
  repoId: () => useRepo.getState().repoId,
  head: () => useRepo.getState().head,
  // The stored set holds a page of local branches; the ones a remote branch maps to are read by name.
  async localBranches(remoteRef) {
    const stored = useBranches.getState().localDetails;
    const repoId = useRepo.getState().repoId;
    if (!repoId) return stored;
    const remote = await lookupBranch(defaultCall, repoId, remoteRef);
    const found = await lookupBranches(defaultCall, repoId, [...(remote?.trackedBy ?? []), `refs/heads/${remoteBranchName(remoteRef)}`]);
    const seen = new Set(found.map((detail) => detail.fullRef));
    return [...found, ...stored.filter((detail) => !seen.has(detail.fullRef))];
  },
  hasLocalChanges: () => {
    const status = useStatus.getState();
    return status.repoId === useRepo.getState().repoId && status.changeCount > 0;
  },
  autoStashEnabled: () => useLayoutStore.getState().autoStashEnabled,
  hooksEnabled: () => useLayoutStore.getState().hooksEnabled,
  async checkout(target, { createBranch = false, force = false }) {
    const repoId = useRepo.getState().repoId;
    if (!repoId) return;
    const layout = useLayoutStore.getState();
    await sendCommand('rpc_repo_checkout', { repoId, target, force, createBranch, autoStash: layout.autoStashEnabled, enableHooks: layout.hooksEnabled });
    await requestRepoRefresh(repoId, MOVED);
  },
  async rebaseOnto(ref) {
    await useRepo.getState().rebaseOnto(ref);
  },
  call: (command, args) => callCommand(command, args),
  refresh: (repoId) => requestRepoRefresh(repoId, MOVED),
  refreshStatus: async (repoId) => {
    if (useStatus.getState().repoId === repoId) await useStatus.getState().refresh();
  },
  success: (message) => useToastStore.getState().success(message),
  info: (message, durationMs) => useToastStore.getState().show(message, 'info', durationMs),
  error: (message) => useToastStore.getState().error(message),
});

checkoutFlowRegistry.register((ref) => useCheckoutFlowStore.getState().requestRefCheckout(ref));
