// What the file menu does to a path: stage or unstage it (a folder covers every changed path
// under it), discard or delete it, and decide whether a path is tracked for the delete dialog.
import { callCommand } from '../../bridge/bridge';
import type { RepoActionId } from '../../shared/recovery/actions';
import { markActionHandled } from '../../shared/recovery/handled';
import { guardBridgeFailure, useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { useRepo } from '../../session/pageSession';
import type { ChangeRecord } from '../../session/status/changeRecords';
import { parentFolder } from './ignoreLine';
import { pathsUnder } from './fileTarget';

export type Call = (command: string, args: Record<string, unknown>) => Promise<unknown>;

export interface StageDependencies {
  call: Call;
  changedPaths(): Iterable<string>;
  setStaged(repoId: string, paths: string[], staged: boolean): void;
  refreshStatus(): Promise<unknown>;
  activeDiffPath(): string | undefined;
  closeDiff(): void;
}

export async function stageTarget(repoId: string, target: { path: string; isDir: boolean }, stage: boolean, deps: StageDependencies): Promise<void> {
  const paths = target.isDir ? pathsUnder(target.path, deps.changedPaths()) : [target.path];
  deps.setStaged(repoId, paths, stage);
  // A folder goes out as the changed paths under it: the backend stages a listed path, and a folder
  // path alone left its files unstaged while the flags above showed them staged.
  await deps.call(stage ? 'rpc_stage' : 'rpc_unstage', { repoId, paths: target.isDir ? paths : [target.path] });
  const shown = deps.activeDiffPath();
  const base = target.path.replace(/\/+$/, '');
  if (shown && (shown === base || (target.isDir && shown.startsWith(`${base}/`)))) deps.closeDiff();
  await deps.refreshStatus();
  deps.setStaged(repoId, paths, stage);
}

/**
 * Whether the delete dialog may call a path tracked. A path with status entries follows its
 * entry; a clean path is tracked only when HEAD's tree lists it, so an ignored file is never
 * promised a recovery it does not have.
 */
export async function isTrackedPath(repoId: string, path: string, entry: Pick<ChangeRecord, 'tracked'> | undefined, call: Call): Promise<boolean> {
  if (entry) return entry.tracked === true;
  try {
    const reply = await call('rpc_get_tree_list', { repoId, commitSha: 'HEAD', path: parentFolder(path) });
    const clean = path.replace(/\/+$/, '');
    return Array.isArray(reply) && reply.some((item) => typeof item === 'object' && item !== null && (item as { path?: unknown }).path === clean);
  } catch {
    return false;
  }
}

/** Opens the working-tree recovery for a failed file action and marks the error handled. */
export function reportFileFailure(action: RepoActionId, error: unknown, path: string, summary: string) {
  const guarded = guardBridgeFailure(error, summary);
  if (guarded) return guarded;
  useRecoveryDialog.getState().openFromFailure({ action, error, currentRef: useRepo.getState().head, targetRef: path, targetSummary: summary });
  return markActionHandled(error);
}

export const defaultCall: Call = (command, args) => callCommand(command, args);
