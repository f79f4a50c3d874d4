import { describe, expect, it, vi } from 'vitest';
import type { HistoryEntry } from '../../src/session/history/historyEntries';
import {
  batchCommits,
  commitDiffBase,
  EMPTY_TREE,
  isAlreadyCheckedOut,
  mainlineFor,
  placeMenu,
  rebasePlanPayload,
  tagKind,
  validateBranchName,
  validateTag,
  type RebaseStep,
} from '../../src/rewrite/commitMenuRules';
import {
  analyzeBranchStack,
  buildSafetyEvents,
  decideDrop,
  dragSourceType,
  dropSource,
  focusStackEntries,
  NO_PAYLOAD_MESSAGE,
  reflogSeverity,
  rescueBranchName,
  SAME_ROW_MESSAGE,
  parallelWorktrees,
  worktreeEntry,
  worktreesByRow,
} from '../../src/rewrite/stackAndSafety';
import { confirmAction, offersSafetyStash, runPendingAction } from '../../src/rewrite/pendingAction';
import { markActionHandled } from '../../src/shared/recovery/handled';
import type { BranchDetail, ReflogEntry } from '../../src/session/refs/referenceRecords';

const entry = (id: string, parents: string[] = [], refs: string[] = []): HistoryEntry => ({
  id,
  summary: id,
  refs,
  parents,
  isMerge: parents.length > 1,
  timestamp: 0,
  isWip: id === 'WIP_NODE',
  isAiAuthored: false,
});
const branch = (fullRef: string, extra: Partial<BranchDetail> = {}): BranchDetail => ({
  fullRef,
  shortName: fullRef.replace(/^refs\/(heads|remotes)\//, ''),
  isRemote: fullRef.startsWith('refs/remotes/'),
  isActive: false,
  isActiveUpstream: false,
  relation: 'tracked-synced',
  ahead: 0,
  behind: 0,
  trackedBy: [],
  ...extra,
});

describe('drag and drop merge', () => {
  it.each([
    ['refs/tags/v1', 'Tag'],
    ['refs/remotes/origin/x', 'Remote branch'],
    ['refs/heads/x', 'Local branch'],
    ['abc1234', 'Commit'],
    ['a'.repeat(40), 'Commit'],
    ['abc12', 'Ref'],
    ['commit-7', 'Commit'],
  ])('%s is a %s', (source, type) => {
    expect(dragSourceType(source)).toBe(type);
  });

  it('a drop without payload, onto its own row or of the current branch merges nothing', () => {
    expect(decideDrop(null, 'abc1234', 'refs/heads/main')).toMatchObject({ kind: 'notice', tone: 'error', message: NO_PAYLOAD_MESSAGE });
    expect(decideDrop('abc1234', 'abc1234', 'refs/heads/main')).toMatchObject({ kind: 'notice', message: SAME_ROW_MESSAGE });
    expect(decideDrop('refs/heads/main', 'def5678', 'refs/heads/main')).toMatchObject({
      kind: 'notice',
      message: 'main is already the current ref. Nothing to merge.',
    });
    expect(decideDrop('refs/remotes/origin/main', 'def5678', 'refs/heads/main')).toEqual({ kind: 'merge', source: 'refs/remotes/origin/main' });
  });

  it('reads the reference payload first, then the commit, then plain text, then memory', () => {
    const payload = (values: Record<string, string>) => (type: string) => values[type] ?? '';
    expect(dropSource(payload({ 'text/plain': 'p', 'application/x-ostrel-commit': 'c', 'application/x-ostrel-ref': 'r' }), 'm')).toBe('r');
    expect(dropSource(payload({ 'text/plain': 'p', 'application/x-ostrel-commit': 'c' }), 'm')).toBe('c');
    expect(dropSource(payload({}), 'm')).toBe('m');
    expect(dropSource(payload({}), null)).toBeNull();
  });
});

describe('stack insight', () => {
  it('a branch 2 ahead and 1 behind its upstream is high risk and diverged', () => {
    const stack = analyzeBranchStack(
      [
        branch('refs/heads/topic', { isActive: true, upstream: 'refs/remotes/origin/topic', relation: 'tracked-diverged', ahead: 2, behind: 1 }),
        branch('refs/heads/main'),
      ],
      [branch('refs/remotes/origin/topic')],
      'refs/heads/topic',
    );
    expect([stack.risk, stack.summary]).toEqual(['high', 'topic diverged from origin/topic']);
    expect(stack.nodes.map((node) => [node.role, node.label])).toEqual([
      ['current', 'topic'],
      ['upstream', 'origin/topic'],
      ['base', 'main'],
    ]);
  });

  it('prefers "main" over "develop" as base, never the current branch, then a remote base', () => {
    expect(
      analyzeBranchStack([branch('refs/heads/develop'), branch('refs/heads/main'), branch('refs/heads/f', { isActive: true })], [], null).base?.shortName,
    ).toBe('main');
    expect(analyzeBranchStack([branch('refs/heads/main', { isActive: true }), branch('refs/heads/develop')], [], null).base?.shortName).toBe('develop');
    expect(analyzeBranchStack([branch('refs/heads/f', { isActive: true })], [branch('refs/remotes/origin/master')], null).base?.shortName).toBe(
      'origin/master',
    );
    const detached = analyzeBranchStack([], [], null);
    expect([detached.risk, detached.summary]).toEqual(['medium', 'Detached or unknown branch context']);
  });

  it('the focused stack keeps the branch down to its base and hides what lies below the base', () => {
    const entries = [entry('t2', ['t1'], ['refs/heads/topic']), entry('x', ['m']), entry('t1', ['m']), entry('m', ['old'], ['refs/heads/main']), entry('old')];
    const stack = analyzeBranchStack(
      [branch('refs/heads/topic', { isActive: true, relation: 'local-only' }), branch('refs/heads/main')],
      [],
      'refs/heads/topic',
    );
    const focused = focusStackEntries(entries, stack);
    expect(focused.entries.map((e) => e.id)).toEqual(['t2', 't1', 'm']);
    expect([focused.hiddenCount, focused.matchedEndpointCount]).toEqual([2, 2]);
    expect(focusStackEntries(entries, analyzeBranchStack([], [], null)).entries).toBe(entries);
  });
});

describe('safety timeline', () => {
  const reflog = (index: number, message: string, timestamp: number): ReflogEntry => ({
    index,
    refName: 'HEAD',
    oldCommit: `old${index}`.padEnd(40, '0'),
    newCommit: `new${index}`.padEnd(40, '0'),
    message,
    author: 'a',
    timestamp,
  });
  it.each([
    ['reset: moving to HEAD~1', 'warning'],
    ['rebase (finish): returning', 'warning'],
    ['checkout: moving from a to b', 'attention'],
    ['commit: x', 'attention'],
    ['pull: fast-forward', 'info'],
  ])('"%s" is %s', (message, severity) => {
    expect(reflogSeverity(message)).toBe(severity);
  });

  it('lists restore points and reflog entries newest first, 24 at most, without duplicate restore points', () => {
    const entries = Array.from({ length: 30 }, (_, i) => reflog(i, 'commit: x', 1000 - i));
    const point = { operation: 'reset', reset_mode: 'hard', before_commit: 'b'.repeat(40), after_commit: 'a'.repeat(40), created_at: 2000, can_undo: true };
    const events = buildSafetyEvents([point, { ...point }], entries);
    expect(events).toHaveLength(24);
    expect(events[0]).toMatchObject({
      source: 'restore_point',
      severity: 'warning',
      title: 'Hard reset restore point',
      summary: 'Undo available: bbbbbbb -> aaaaaaa',
    });
    expect(events[1]).toMatchObject({ title: 'HEAD@{0}', severity: 'attention' });
  });

  it('names the rescue branch of entry 3 by side, index and short id', () => {
    expect(rescueBranchName('before', 3, '0123456789abcdef')).toBe('recovery/head-before-3-0123456');
  });
});

describe('commit menu', () => {
  const rows = Array.from({ length: 10 }, (_, i) => entry(`c${i}`));
  it('rows 2, 5 and 9 selected, menu on row 5: applied 9, 5, 2', () => {
    expect(batchCommits(rows[5], ['c2', 'c5', 'c9'], rows).map((e) => e.id)).toEqual(['c9', 'c5', 'c2']);
    expect(batchCommits(rows[1], ['c2', 'c5'], rows)).toEqual([]);
    expect(batchCommits(rows[2], ['c2'], rows)).toEqual([]);
  });

  it('a mainline is passed for merges only; the checkout is refused where HEAD already is', () => {
    expect([mainlineFor(entry('m', ['a', 'b']), 2), mainlineFor(entry('c', ['a']), 2)]).toEqual([2, undefined]);
    expect(isAlreadyCheckedOut(entry('c', [], ['refs/heads/main']), 'refs/heads/main')).toBe(true);
    expect(isAlreadyCheckedOut(entry('c', [], ['refs/heads/main']), 'refs/heads/topic')).toBe(false);
    expect(isAlreadyCheckedOut(entry('WIP_NODE', [], ['HEAD']), null)).toBe(false);
  });

  it.each([
    ['', '', false, 'branchContext.error.tagNameRequired', 'lightweight'],
    ['  ', 'm', true, 'branchContext.error.tagNameRequired', 'signed'],
    ['v1', ' ', true, 'createTag.error.signedNeedsMessage', 'signed'],
    ['v1', 'notes', false, null, 'annotated'],
    ['v1', '', false, null, 'lightweight'],
  ])('tag %j with message %j, signed %s: %s, %s', (name, message, signed, error, kind) => {
    expect([validateTag(name, message, signed)?.id ?? null, tagKind(message, signed)]).toEqual([error, kind]);
  });

  const step = (commit_id: string, action: RebaseStep['action'], new_message = 'm'): RebaseStep => ({
    commit_id,
    summary: 's',
    message: 'm',
    action,
    new_message,
  });
  it('sends new messages for rewords only; blank branch names are refused; diffs fall back to the empty tree', () => {
    expect(rebasePlanPayload([step('a', 'reword', 'new'), step('b', 'pick')])).toEqual([
      { commit_id: 'a', action: 'reword', new_message: 'new' },
      { commit_id: 'b', action: 'pick' },
    ]);
    expect([validateBranchName(' ')?.id, validateBranchName('x')]).toEqual(['commitContext.dialog.branchName.required', null]);
    expect([
      commitDiffBase(entry('c', ['p']), null),
      commitDiffBase(entry('c', ['p']), 'base'),
      commitDiffBase(entry('c', ['p']), 'c'),
      commitDiffBase(entry('r'), null),
    ]).toEqual(['p', 'base', 'p', EMPTY_TREE]);
  });

  it('opens inside the window', () => {
    expect(placeMenu(100, 100, 288, 400, 1280, 800)).toEqual({ left: 100, top: 100 });
    expect(placeMenu(1200, 700, 288, 400, 1280, 800)).toEqual({ left: 912, top: 300 });
    expect(placeMenu(5, 300, 288, 790, 1280, 800)).toEqual({ left: 10, top: 10 });
  });
});

describe('confirmed commit actions', () => {
  const recording = (failWith?: Error) => {
    const calls: unknown[][] = [];
    const record =
      (name: string) =>
      async (...args: unknown[]) => {
        calls.push([name, ...args]);
        if (failWith) throw failWith;
        return name === 'merge' ? true : undefined;
      };
    return {
      calls,
      ops: {
        rebaseOnto: record('rebaseOnto'),
        merge: record('merge') as (source: string, summary: string) => Promise<boolean>,
        cherryPick: record('cherryPick') as never,
        revertCommit: record('revertCommit') as never,
        resetToCommit: record('resetToCommit') as never,
        reloadRestorePoint: async () => ({ operation: 'merge', before_commit: 'b' }),
      },
    };
  };
  const merge = ['p1', 'p2'];
  const plain = ['p1'];
  it.each([
    ['cherry-pick', merge, ['cherryPick', 'abcdef1234', { noCommit: false, mainline: 2 }], 'Cherry-pick completed.', 'cherry-pick'],
    ['cherry-pick', plain, ['cherryPick', 'abcdef1234', { noCommit: false }], 'Cherry-pick completed.', 'cherry-pick'],
    ['cherry-pick-no-commit', plain, ['cherryPick', 'abcdef1234', { noCommit: true }], 'Cherry-pick applied without commit.', null],
    ['revert', merge, ['revertCommit', 'abcdef1234', { noCommit: false, mainline: 2 }], 'Revert completed.', 'revert'],
    ['revert-no-commit', plain, ['revertCommit', 'abcdef1234', { noCommit: true }], 'Revert applied without commit.', null],
    ['reset-hard', plain, ['resetToCommit', 'abcdef1234', 'hard', { createSafetyStash: true, targetLabel: 'abcdef1' }], 'Hard reset completed.', 'reset-hard'],
    ['reset-soft', plain, ['resetToCommit', 'abcdef1234', 'soft', { createSafetyStash: true, targetLabel: 'abcdef1' }], 'Soft reset completed.', 'reset-soft'],
    ['reset-mixed', plain, ['resetToCommit', 'abcdef1234', 'mixed', { createSafetyStash: true, targetLabel: 'abcdef1' }], 'Reset completed.', 'reset-mixed'],
    ['rebase', plain, ['rebaseOnto', 'abcdef1234'], 'Rebase completed.', null],
    ['merge', plain, ['merge', 'abcdef1234', 'the summary'], 'Merge completed.', null],
  ] as const)('%s of a commit with parents %j', async (kind, parents, call, notice, summaryKind) => {
    const { calls, ops } = recording();
    const outcome = await runPendingAction(
      { kind, commitId: 'abcdef1234', summary: 'the summary', parents: [...parents] },
      { mainline: 2, safetyStash: true },
      ops,
    );
    expect(calls).toEqual([call]);
    expect([outcome.notice?.defaultMessage, outcome.summaryKind]).toEqual([notice, summaryKind]);
    // Only a merge reloads the restore point it left; a rebase hands on the one it reported.
    expect(outcome.restorePoint).toEqual(kind === 'merge' ? { operation: 'merge', before_commit: 'b' } : undefined);
  });

  it('a failure is passed on with no success notice; a merge that reported its own failure notifies nothing', async () => {
    const { ops } = recording(new Error('conflict'));
    await expect(runPendingAction({ kind: 'reset-hard', commitId: 'c', summary: '', parents: [] }, { mainline: 1, safetyStash: true }, ops)).rejects.toThrow(
      'conflict',
    );
    // A merge that succeeded but whose restore point cannot be read still completes, and says why in the log.
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const unreadable = { ...recording().ops, reloadRestorePoint: async () => Promise.reject(new Error('index locked')) };
    const merged = await runPendingAction({ kind: 'merge', commitId: 'c', summary: '', parents: [] }, { mainline: 1, safetyStash: false }, unreadable);
    expect([merged.notice?.defaultMessage, merged.restorePoint]).toEqual(['Merge completed.', undefined]);
    expect(warn).toHaveBeenCalledWith('Could not read the restore point the merge left: index locked');
    warn.mockRestore();
    const refused = { ...recording().ops, merge: async () => false };
    const outcome = await runPendingAction({ kind: 'merge', commitId: 'c', summary: '', parents: [] }, { mainline: 1, safetyStash: false }, refused);
    expect([outcome.notice, outcome.restorePoint]).toEqual([null, undefined]);
  });

  it('offers the safety stash for hard and mixed resets with local changes only', () => {
    const kinds = ['reset-hard', 'reset-mixed', 'reset-soft', 'cherry-pick'] as const;
    expect(kinds.map((kind) => [offersSafetyStash(kind, true), offersSafetyStash(kind, false)])).toEqual([
      [true, false],
      [true, false],
      [false, false],
      [false, false],
    ]);
  });
});

describe('ending a confirmation dialog', () => {
  it.each([
    { name: 'success closes it', failure: undefined, closed: 1, shown: [], thrown: false },
    { name: 'a failure the recovery shows closes it quietly', failure: markActionHandled(new Error('conflict')), closed: 1, shown: [], thrown: false },
    { name: 'any other failure is shown and keeps it open', failure: new Error('index.lock exists'), closed: 0, shown: ['index.lock exists'], thrown: true },
    { name: 'a thrown text is shown as it is', failure: 'bridge gone', closed: 0, shown: ['bridge gone'], thrown: true },
  ])('$name', async ({ failure, closed, shown, thrown }) => {
    let closes = 0;
    const errors: string[] = [];
    const outcome = await confirmAction(
      async () => {
        if (failure !== undefined) throw failure;
      },
      { close: () => void closes++, showError: (message) => void errors.push(message) },
    ).then(
      () => false,
      () => true,
    );
    expect({ closes, errors, outcome }).toEqual({ closes: closed, errors: shown, outcome: thrown });
  });
});

describe('parallel worktrees', () => {
  const full = 'f'.repeat(40);
  const records = [
    { name: 'main', path: '/r', head: 'refs/heads/main', commit: 'a'.repeat(40), is_main: true },
    { name: 'wt-topic', path: '/w/topic', head: 'refs/heads/topic', commit: full, is_dirty: true, ahead: 2, behind: 1, counts_available: true },
    { path: '/w/detached', head: '', commit: 'c'.repeat(40), locked: true, ahead: 0, behind: 0, counts_available: false },
  ];
  it('lists the non-main worktrees, named by path when unnamed, counts only when available', () => {
    expect(parallelWorktrees(records).map((w) => [w.name, w.headRef, w.dirty, w.locked, w.ahead, w.behind])).toEqual([
      ['wt-topic', 'refs/heads/topic', true, false, 2, 1],
      ['detached', null, false, true, null, null],
    ]);
  });

  it('finds the head entry by full or abbreviated id, else by reference; badges rows by reference or id', () => {
    const rows = [entry(full.slice(0, 40), [], ['refs/heads/other']), entry('b'.repeat(40), [], ['refs/remotes/origin/topic']), entry('c'.repeat(40))];
    const [topic, detached] = parallelWorktrees(records);
    expect(worktreeEntry(topic, rows)?.id).toBe(full);
    expect(worktreeEntry({ headRef: null, commit: 'ccccccc' }, rows)?.id).toBe('c'.repeat(40));
    expect(worktreeEntry({ headRef: 'refs/heads/topic', commit: '' }, rows)).toBeUndefined();
    expect(worktreeEntry({ headRef: 'refs/heads/other', commit: '' }, rows)?.id).toBe(full);
    const badges = worktreesByRow([topic, detached], rows);
    expect([...badges.keys()]).toEqual([full, 'c'.repeat(40)]);
  });
});
