// The remote operations every screen confirms the same way: send the command, update the open
// repository's session, ask the shared stores to refresh, and on failure open the recovery (or the
// bridge notice) and rethrow the error marked handled so the confirming dialog closes quietly.
import { sendCommand } from '../../bridge/commands';
import { markActionHandled } from '../../shared/recovery/handled';
import { guardBridgeFailure, useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import type { FailureInput } from '../../shared/recovery/types';
import { requestRepoRefresh } from '../../shared/refresh/scheduler';

export { TRANSPORT_TEST_SESSION_REQUIRED } from '../../security';

const REFRESH = { branches: true, sync: true, history: true } as const;

function reportFailure(label: string, input: FailureInput): never {
  const guarded = guardBridgeFailure(input.error, label);
  if (guarded) throw guarded;
  useRecoveryDialog.getState().openFromFailure(input);
  throw markActionHandled(input.error);
}

export interface RenameRemoteInput {
  repoId: string;
  remoteName: string;
  nextName: string;
  currentUrl?: string;
  renameRemote(oldName: string, newName: string): void;
}

export async function renameRemoteFlow({ repoId, remoteName, nextName, currentUrl, renameRemote }: RenameRemoteInput): Promise<void> {
  try {
    await sendCommand('rpc_repo_rename_remote', { repoId, name: remoteName, newName: nextName });
  } catch (error) {
    reportFailure('Rename remote', { action: 'remote-rename', error, targetRef: nextName, targetSummary: currentUrl || remoteName });
  }
  renameRemote(remoteName, nextName);
  await requestRepoRefresh(repoId, REFRESH);
}

export interface SetRemoteUrlInput {
  repoId: string;
  remoteName: string;
  nextUrl: string;
  target?: 'fetch' | 'push';
  clearPushUrl?: boolean;
  updateRemoteUrl(name: string, url: string, options?: { pushUrl?: boolean; clearPushUrl?: boolean }): void;
}

export async function setRemoteUrlFlow({
  repoId,
  remoteName,
  nextUrl,
  target = 'fetch',
  clearPushUrl = false,
  updateRemoteUrl,
}: SetRemoteUrlInput): Promise<void> {
  const pushUrl = target === 'push';
  try {
    await sendCommand('rpc_repo_set_remote_url', {
      repoId,
      name: remoteName,
      url: nextUrl,
      ...(pushUrl ? { pushUrl: true } : {}),
      ...(clearPushUrl ? { clearPushUrl: true } : {}),
    });
  } catch (error) {
    reportFailure('Update remote URL', {
      action: 'remote-set-url',
      error,
      targetRef: remoteName,
      targetSummary: clearPushUrl ? `${remoteName} push URL follows fetch URL` : nextUrl,
    });
  }
  if (pushUrl || clearPushUrl) updateRemoteUrl(remoteName, nextUrl, { pushUrl, clearPushUrl });
  else updateRemoteUrl(remoteName, nextUrl);
}

export interface RemoveRemoteInput {
  repoId: string;
  remoteName: string;
  currentUrl?: string;
  removeRemote(name: string): void;
}

export async function removeRemoteFlow({ repoId, remoteName, currentUrl, removeRemote }: RemoveRemoteInput): Promise<void> {
  try {
    await sendCommand('rpc_repo_remove_remote', { repoId, name: remoteName });
  } catch (error) {
    reportFailure('Remove remote', { action: 'remote-remove', error, targetRef: remoteName, targetSummary: currentUrl ?? null });
  }
  removeRemote(remoteName);
  await requestRepoRefresh(repoId, REFRESH);
}

export async function pruneRemoteFlow({ repoId, remoteName, currentUrl }: { repoId: string; remoteName: string; currentUrl?: string }): Promise<void> {
  try {
    await sendCommand('rpc_repo_prune_remote', { repoId, name: remoteName });
  } catch (error) {
    reportFailure('Prune remote', { action: 'remote-prune', error, targetRef: remoteName, targetSummary: currentUrl ?? null });
  }
  await requestRepoRefresh(repoId, REFRESH);
}

export const testRemoteAccount = (repoId: string, remoteName: string) =>
  sendCommand('rpc_repo_remote_account_test', { repoId, remoteName }) as Promise<{ message?: string }>;

export const testRemoteTransport = (repoId: string, repoPath: string, remoteName: string) =>
  sendCommand('rpc_repo_remote_transport_test', { repoId, repoPath, remoteName }) as Promise<{ message?: string }>;
