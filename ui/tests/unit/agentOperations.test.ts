import { describe, expect, it } from 'vitest';
import type { ChangeRecord } from '../../src/session/agents/executors';
import { agentResetMode, agentRestorePoint, createAgentOperations, type AgentOperationParts } from '../../src/session/agentOperations';

describe('agent operations on the page session', () => {
  it.each([
    ['', 'mixed'],
    ['  ', 'mixed'],
    ['hard', 'hard'],
    ['soft', 'soft'],
    [' mixed ', 'mixed'],
  ])('reset mode %j runs as %s', (given, expected) => {
    expect(agentResetMode(given)).toBe(expected);
  });

  it.each(['keep', 'merge', 'HARD', '--hard'])('refuses reset mode %j instead of guessing', (given) => {
    expect(() => agentResetMode(given)).toThrow(`Unknown reset mode: ${given}`);
  });

  it('reads restore points in either key case', () => {
    const snake = { operation: 'reset', branch_ref: 'refs/heads/main', before_commit: 'a1', after_commit: 'b2', can_undo: true };
    const camel = { operation: 'reset', branchRef: 'refs/heads/main', beforeCommit: 'a1', afterCommit: 'b2', canUndo: true };
    const expected = { operation: 'reset', branchRef: 'refs/heads/main', beforeCommit: 'a1', afterCommit: 'b2', canUndo: true };
    expect(agentRestorePoint(snake)).toEqual(expected);
    expect(agentRestorePoint(camel)).toEqual(expected);
    expect(agentRestorePoint(null)).toBeUndefined();
    expect(agentRestorePoint({ can_undo: 'yes' })?.canUndo).toBe(false);
  });

  function parts(reads: ChangeRecord[][]) {
    const log: string[] = [];
    let shown = reads.shift() ?? [];
    const value: AgentOperationParts = {
      session: () => ({
        repoId: 'r1',
        rebaseCheckpoint: null,
        rebaseOnto: async (onto) => log.push(`rebase:${onto}`),
        resetToCommit: async (target, mode) => {
          log.push(`reset:${target}:${mode}`);
        },
        loadRebaseCheckpoint: async () => ({ operation: 'merge', can_undo: true }),
      }),
      changes: () => shown,
      refreshStatus: async () => {
        log.push('refresh');
        shown = reads.shift() ?? shown;
      },
      removeStatusPaths: (repoId, paths) => log.push(`remove:${repoId}:${paths.join(',')}`),
      closeActiveDiffFor: (paths) => log.push(`close:${paths.join(',')}`),
    };
    return { value, log };
  }

  it('settles a discard once the status no longer lists the paths unstaged, reading a few times at most', async () => {
    const a = { path: 'a.txt', change: 2, staged: false, fromPath: null };
    const stagedA = { ...a, staged: true };
    const late = parts([[a], [a, stagedA], [stagedA]]);
    await createAgentOperations(late.value).settleDiscardedPaths(['a.txt']);
    expect(late.log).toEqual(['close:a.txt', 'remove:r1:a.txt', 'refresh', 'refresh']);

    const never = parts([[a], [a], [a], [a], [a]]);
    await createAgentOperations(never.value).settleDiscardedPaths(['a.txt']);
    expect(never.log.filter((entry) => entry === 'refresh')).toHaveLength(3);
  });

  it('runs resets through the session with the mode checked first', async () => {
    const { value, log } = parts([]);
    const ops = createAgentOperations(value);
    await ops.resetToCommit('HEAD~1', '', { createSafetyStash: true, targetLabel: 'HEAD~1' });
    await expect(ops.resetToCommit('HEAD~1', 'keep', { createSafetyStash: true, targetLabel: 'HEAD~1' })).rejects.toThrow('Unknown reset mode: keep');
    expect(log).toEqual(['reset:HEAD~1:mixed']);
    expect(await ops.reloadRestorePoint()).toMatchObject({ operation: 'merge', canUndo: true });
  });
});
