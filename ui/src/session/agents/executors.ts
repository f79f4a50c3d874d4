// Carrying out an approved agent proposal with the interface's own repository operations. The
// repository and status stores register those operations here; an executor never picks a
// repository itself, it acts on the one the approval was checked against.
import { sendCommand } from '../../bridge/commands';
import { shownRepositoryLinks } from '../../shared/featureLinks/shownRepository';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { buildActionRecovery } from '../../shared/recovery/buildRecovery';
import { openConflictRecovery } from '../../shared/recovery/conflictWorkspace';
import { isConflictError } from '../../shared/recovery/failureKinds';
import { errorText } from '../../shared/recovery/handled';
import { useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import type { Proposal, ProposalBody } from './proposals';
import { logFailure } from '../../shared/notices/failures';

export interface RestorePoint {
  operation: string;
  branchRef: string;
  beforeCommit: string;
  afterCommit: string;
  canUndo: boolean;
}

export interface StepResult {
  operationType: string;
  status: 'completed' | 'failed' | 'skipped';
  message?: string;
  restorePoint?: RestorePoint;
}

export interface ExecutionResult {
  status: 'completed' | 'failed';
  message?: string;
  restorePoint?: RestorePoint;
  steps?: StepResult[];
}

export interface ChangeRecord {
  path: string;
  staged?: boolean;
  change?: number;
  tracked?: boolean;
}

/** The repository store's and status store's operations that the executors use. */
export interface AgentRepositoryOperations {
  rebaseOnto(ontoRef: string): Promise<void>;
  resetToCommit(targetRef: string, mode: string, options: { createSafetyStash: boolean; targetLabel: string }): Promise<void>;
  currentRestorePoint(): RestorePoint | undefined;
  reloadRestorePoint(): Promise<RestorePoint | undefined>;
  statusRecords(): ChangeRecord[];
  refreshStatus(): Promise<void>;
  /** After a discard: drop the paths from the shown status keeping staged records, close a
   * working-tree diff of them, and wait until the status no longer lists them. */
  settleDiscardedPaths(paths: string[]): Promise<void>;
}

const failed = (message: string): ExecutionResult => ({ status: 'failed', message });
export const NO_REPOSITORY_OPEN = 'No repository is open in Ostrel.';

async function merge(ops: AgentRepositoryOperations, repoId: string, body: ProposalBody): Promise<ExecutionResult> {
  const source = body.sourceRef ?? '';
  try {
    await sendCommand('rpc_git_merge', { repoId, source, enableHooks: useLayoutStore.getState().hooksEnabled });
  } catch (error) {
    await ops.refreshStatus().catch(logFailure('Refreshing the status after an agent operation failed'));
    const input = { action: 'merge' as const, error, currentRef: shownRepositoryLinks().shownRepository().head, targetRef: source, targetSummary: source };
    if (isConflictError(error)) openConflictRecovery({ ...input, repoId });
    else useRecoveryDialog.getState().open(buildActionRecovery(input));
    return failed(errorText(error) || 'Merge did not complete; Ostrel opened a recovery flow.');
  }
  return { status: 'completed', restorePoint: await ops.reloadRestorePoint() };
}

async function discard(ops: AgentRepositoryOperations, repoId: string, body: ProposalBody): Promise<ExecutionResult> {
  const paths = body.paths ?? [];
  if (paths.length === 0) return failed('No paths were specified for discard.');
  const wanted = new Set(paths);
  const targets = ops.statusRecords().filter((record) => wanted.has(record.path));
  if (targets.length === 0) return failed('None of the requested paths have working-tree changes to discard.');
  const untracked = (record: ChangeRecord) => record.tracked === false || (record.tracked === undefined && record.staged !== true && record.change === 1);
  const remove = [...new Set(targets.filter(untracked).map((record) => record.path))];
  const restore = [...new Set(targets.filter((record) => !untracked(record)).map((record) => record.path))];
  try {
    if (remove.length > 0) await sendCommand('rpc_repo_delete_paths', { repoId, paths: remove, recursive: true });
    if (restore.length > 0) await sendCommand('rpc_git_restore_paths', { repoId, paths: restore, staged: false, worktree: true });
    window.dispatchEvent(new Event('ostrel:refreshTree'));
    const done = [...remove, ...restore];
    await ops.settleDiscardedPaths(done);
    await ops.refreshStatus();
    return { status: 'completed' };
  } catch (error) {
    return failed(errorText(error));
  }
}

async function patch(ops: AgentRepositoryOperations, proposalPath: string, body: ProposalBody): Promise<ExecutionResult> {
  const repoPath = shownRepositoryLinks().shownRepository().path || proposalPath;
  if (!repoPath.trim()) return failed('Could not resolve the repository path for patch apply.');
  if (!body.patchContent) return failed('Patch content is empty.');
  try {
    const reply = await (sendCommand('rpc_apply_patch', {
      repoPath,
      patchContent: body.patchContent,
      applyToIndex: body.applyToIndex === true,
    }) as Promise<{ applied_files?: unknown; staged_to_index?: unknown } | null>);
    await ops.refreshStatus().catch(logFailure('Refreshing the status after an agent operation failed'));
    const files = Array.isArray(reply?.applied_files) ? reply.applied_files.length : 0;
    const staged = body.applyToIndex === true ? ' (staged to index)' : '';
    const message = files > 0 ? `Applied patch to ${files} ${files === 1 ? 'file' : 'files'}${staged}.` : `Patch applied${staged}.`;
    return { status: 'completed', message };
  } catch (error) {
    return failed(errorText(error));
  }
}

async function runOne(ops: AgentRepositoryOperations, repoId: string, proposalPath: string, body: ProposalBody): Promise<ExecutionResult> {
  switch (body.operationType) {
    case 'merge':
      return merge(ops, repoId, body);
    case 'rebase':
      if (body.interactive === true) {
        return failed('Interactive rebase requires the user to pick step actions; the agent handshake cannot approve it directly.');
      }
      try {
        await ops.rebaseOnto(body.ontoRef ?? '');
        return { status: 'completed', restorePoint: ops.currentRestorePoint() };
      } catch (error) {
        return failed(errorText(error));
      }
    case 'discard':
      return discard(ops, repoId, body);
    case 'reset':
      try {
        const target = body.targetRef ?? '';
        await ops.resetToCommit(target, body.mode ?? '', { createSafetyStash: true, targetLabel: target });
        return { status: 'completed', restorePoint: ops.currentRestorePoint() };
      } catch (error) {
        return failed(errorText(error));
      }
    case 'patch':
      return patch(ops, proposalPath, body);
    default:
      return failed('Unknown operation type.');
  }
}

async function runPlan(ops: AgentRepositoryOperations, repoId: string, proposal: Proposal): Promise<ExecutionResult> {
  const steps = proposal.steps ?? [];
  if (steps.length === 0) return failed('The plan contains no steps.');
  const results: StepResult[] = [];
  let failure: { index: number; type: string; message: string } | undefined;
  for (const [index, step] of steps.entries()) {
    if (failure) {
      results.push({ operationType: step.operationType, status: 'skipped' });
      continue;
    }
    const body: ProposalBody = step.operationType === 'rebase' ? { currentRef: 'HEAD', ...step } : step;
    const known = ['merge', 'rebase', 'discard', 'reset', 'patch'].includes(body.operationType);
    const result = known ? await runOne(ops, repoId, proposal.repoPath, body) : failed('Unknown plan step type.');
    results.push({ operationType: step.operationType, status: result.status, message: result.message, restorePoint: result.restorePoint });
    if (result.status === 'failed') failure = { index: index + 1, type: step.operationType, message: result.message || 'unknown error' };
  }
  if (failure) {
    return {
      status: 'failed',
      message: `Step ${failure.index} of ${steps.length} (${failure.type}) failed: ${failure.message}. Remaining steps were skipped.`,
      steps: results,
    };
  }
  return { status: 'completed', message: `All ${steps.length} plan step(s) completed.`, steps: results };
}

export async function executeProposal(ops: AgentRepositoryOperations | undefined, proposal: Proposal): Promise<ExecutionResult> {
  const repoId = shownRepositoryLinks().shownRepository().repoId;
  if (!ops || !repoId) return failed(NO_REPOSITORY_OPEN);
  if (proposal.operationType === 'plan') return runPlan(ops, repoId, proposal);
  return runOne(ops, repoId, proposal.repoPath, proposal);
}

let registered: AgentRepositoryOperations | undefined;

/** The repository store registers its operations at start-up; returns the removal. */
export function registerAgentRepositoryOperations(ops: AgentRepositoryOperations): () => void {
  registered = ops;
  return () => {
    if (registered === ops) registered = undefined;
  };
}

export function agentRepositoryOperations(): AgentRepositoryOperations | undefined {
  return registered;
}
