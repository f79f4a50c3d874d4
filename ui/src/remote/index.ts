// What the remote feature offers the rest of the page; everything else in the folder is its own.
export { ForgeAccountsSection } from './forge/ForgeAccountsSection';
export { bindingStatusFor } from './manager/RepoRemoteManagerDialog';
export { CHECK_MESSAGES, type RemoteCheck, runRemoteCheck } from './manager/remoteChecks';
export { RemoteContextMenu } from './menus/RemoteContextMenu';
export { openAddRemote, openRemotesAndAccounts } from './menus/remoteFlows';
export { displayRemoteUrl } from './menus/remoteMenuModel';
export { type CiCheck, useCiChecks } from './pullRequests/ciChecksStore';
export { createDetailCache, pullRequestKey } from './pullRequests/detailCache';
export { openPullRequestRecovery, type PullRequestDetail, type PullRequestId, type PullRequestSummary } from './pullRequests/pullRequestPanelStore';
export { PushDialog } from './push/PushDialog';
export { bindingState } from './push/pushModel';
export { useSync } from './sync/syncStore';
export { currentBranchOf, pullRisk, pushDefaults, shortUpstream, toolbarState } from './toolbarModel';
export { VaultSection } from './vault/VaultSection';

// Parts other features load on demand, each in a chunk of its own.
export const loadRemoteManagerHost = () => import('./manager/RemoteManagerHost');
