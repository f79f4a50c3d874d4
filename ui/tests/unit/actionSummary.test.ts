import { describe, expect, it } from 'vitest';
import { followUpSummary, readHeadCommit, restorePointMatches, type CommitRef } from '../../src/rewrite/actionSummary';
import type { SummaryKind } from '../../src/rewrite/pendingAction';

const before: CommitRef = { id: 'b'.repeat(40), summary: 'before' };
const target: CommitRef = { id: 't'.repeat(40), summary: 'target' };
const picked: CommitRef = { id: 'p'.repeat(40), summary: 'picked' };

describe('history action follow-up', () => {
  it.each<[string, SummaryKind | null, CommitRef | null, CommitRef | null, [string, string] | null]>([
    ['a reset goes from the old head to the target', 'reset-hard', before, null, [before.id, target.id]],
    ['a soft reset the same', 'reset-soft', before, null, [before.id, target.id]],
    ['a cherry-pick goes to the new head', 'cherry-pick', before, picked, [before.id, picked.id]],
    ['a revert that left HEAD where it was shows nothing', 'revert', before, before, null],
    ['a pick whose head after is unknown shows nothing', 'cherry-pick', before, null, null],
    ['an unknown head before shows nothing', 'reset-mixed', null, null, null],
    ['a no-commit pick shows nothing', null, before, picked, null],
  ])('%s', (_, kind, headBefore, headAfter, ends) => {
    const summary = followUpSummary(kind, 'refs/heads/main', target, headBefore, headAfter);
    expect(summary ? [summary.beforeCommit.id, summary.afterCommit.id] : null).toEqual(ends);
    if (summary) expect(summary.targetCommit).toBe(target);
  });

  it('offers the loaded restore point only when it has the same before and after commits', () => {
    const summary = followUpSummary('reset-hard', null, target, before, null)!;
    expect(restorePointMatches(summary, { before_commit: before.id, after_commit: target.id })).toBe(true);
    expect(restorePointMatches(summary, { before_commit: before.id, after_commit: picked.id })).toBe(false);
    expect(restorePointMatches(summary, null)).toBe(false);
  });

  it('reads the head commit from the first history entry; any failure is unknown', async () => {
    const calls: unknown[] = [];
    const head = await readHeadCommit(async (command, args) => {
      calls.push([command, args]);
      return [{ commit_id: picked.id, summary: 'picked' }];
    }, 'r1');
    expect(head).toEqual(picked);
    expect(calls).toEqual([['rpc_history_fetch_page', { repoId: 'r1', limit: 1, revision: 'HEAD' }]]);
    expect(await readHeadCommit(async () => Promise.reject(new Error('no repository')), 'r1')).toBeNull();
    expect(await readHeadCommit(async () => [], 'r1')).toBeNull();
  });
});
