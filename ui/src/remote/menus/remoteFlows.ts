// The remote menu's view of the shared remote flows: the menu names a remote by its context, the
// flows take the repository session's update functions. Opening the remote manager goes through
// the page's one remote dialog host.
import { useRemoteManager } from '../../shared/surfaces/remoteManagerStore';
import * as flows from '../manager/remoteFlows';
import { useRepo } from '../../session/pageSession';

export { testRemoteAccount, testRemoteTransport } from '../manager/remoteFlows';

export const REMOTE_SESSION_REQUIRED = 'Open a repository before managing remotes.';

interface FlowContext {
  repoId: string;
  name: string;
  summary?: string;
}

export const renameRemoteFlow = (context: FlowContext, newName: string) =>
  flows.renameRemoteFlow({
    repoId: context.repoId,
    remoteName: context.name,
    nextName: newName,
    currentUrl: context.summary,
    renameRemote: useRepo.getState().renameRemote,
  });

export function setRemoteUrlFlow(context: FlowContext, url: string, options: { pushUrl?: boolean; clearPushUrl?: boolean } = {}) {
  return flows.setRemoteUrlFlow({
    repoId: context.repoId,
    remoteName: context.name,
    nextUrl: url,
    // Clearing is a push-URL change too: without the push flag the backend takes it for a fetch-URL change and asks for a URL.
    target: options.pushUrl || options.clearPushUrl ? 'push' : 'fetch',
    clearPushUrl: options.clearPushUrl === true,
    updateRemoteUrl: useRepo.getState().updateRemoteUrl,
  });
}

export const pruneRemoteFlow = (context: FlowContext) =>
  flows.pruneRemoteFlow({ repoId: context.repoId, remoteName: context.name, currentUrl: context.summary });

export const removeRemoteFlow = (context: FlowContext) =>
  flows.removeRemoteFlow({ repoId: context.repoId, remoteName: context.name, currentUrl: context.summary, removeRemote: useRepo.getState().removeRemote });

/** Opens the page's remote manager dialog on the open repository. */
export function openRemotesAndAccounts(): void {
  useRemoteManager.getState().openManager();
}

/** Opens the add-remote form on its own. */
export function openAddRemote(): void {
  useRemoteManager.getState().openAdd();
}
