// The remote operations the remote menu confirms. They stand in for the remote manager's flows
// with the same calls and contract: send the command, update the repository store, refresh, and
// on failure open the recovery dialog and rethrow the error marked handled.
import { callCommand } from '../bridge/bridge';
import { reportReferenceFailure } from '../references/actionFailure';
import { refreshScheduler } from '../refresh/scheduler';
import { useRemoteManager } from '../remoteManager/remoteManagerStore';
import { useRepo } from '../session/pageSession';
import type { RepoActionId } from '../recovery/actions';

export const REMOTE_SESSION_REQUIRED = 'Open a repository before managing remotes.';

interface FlowContext {
  repoId: string;
  name: string;
  summary?: string;
}

async function runFlow(action: RepoActionId, label: string, context: FlowContext, command: string, args: Record<string, unknown>, apply: () => void) {
  try {
    await callCommand(command, { repoId: context.repoId, name: context.name, ...args });
  } catch (error) {
    throw reportReferenceFailure(label, { action, error, currentRef: useRepo.getState().head, targetRef: context.name, targetSummary: context.summary ?? null });
  }
  apply();
  await refreshScheduler.requestRepoRefresh(context.repoId, { branches: true, history: true, sync: true });
}

export const renameRemoteFlow = (context: FlowContext, newName: string) =>
  runFlow('remote-rename', 'Rename remote', context, 'rpc_repo_rename_remote', { newName }, () => useRepo.getState().renameRemote(context.name, newName));

export function setRemoteUrlFlow(context: FlowContext, url: string, options: { pushUrl?: boolean; clearPushUrl?: boolean } = {}) {
  const args: Record<string, unknown> = { url };
  if (options.pushUrl) args.pushUrl = true;
  if (options.clearPushUrl) args.clearPushUrl = true;
  return runFlow('remote-set-url', 'Update remote URL', context, 'rpc_repo_set_remote_url', args, () => useRepo.getState().updateRemoteUrl(context.name, url, options));
}

export const pruneRemoteFlow = (context: FlowContext) => runFlow('remote-prune', 'Prune remote', context, 'rpc_repo_prune_remote', {}, () => {});

export const removeRemoteFlow = (context: FlowContext) =>
  runFlow('remote-remove', 'Remove remote', context, 'rpc_repo_remove_remote', {}, () => useRepo.getState().removeRemote(context.name));

export const testRemoteAccount = (repoId: string, remoteName: string) => callCommand<{ message?: string }>('rpc_repo_remote_account_test', { repoId, remoteName });

export const testRemoteTransport = (repoId: string, repoPath: string, remoteName: string) =>
  callCommand<{ message?: string }>('rpc_repo_remote_transport_test', { repoId, repoPath, remoteName });

/** Opens the page's remote manager dialog on the open repository. */
export function openRemotesAndAccounts(): void {
  useRemoteManager.getState().openManager();
}

/** Opens the add-remote form on its own. */
export function openAddRemote(): void {
  useRemoteManager.getState().openAdd();
}
