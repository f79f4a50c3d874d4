import { describe, expect, it } from 'vitest';
import { BRIDGE_UNAVAILABLE_MESSAGE } from '../../src/bridge/bridge';
import {
  actionsFor,
  changeGroups,
  classifyDiffError,
  diffTargetKind,
  markSemanticReply,
  runLineAction,
  showsSemantic,
} from '../../src/diff/panel/diffPanelModel';
import {
  actionKey,
  actionKinds,
  FIRST_ACTION,
  LINE_ACTION_DONE,
  lineActionBusy,
  offersLineActions,
  panelRows,
  recoveryActionOf,
} from '../../src/diff/panel/diffRows';
import type { TextHunk } from '../../src/diff/lines/diffLines';

const hunk: TextHunk = {
  old_start: 4,
  old_lines: 4,
  new_start: 4,
  new_lines: 3,
  ops: [
    { kind: 1, value: 'keep' },
    { kind: 3, value: 'old' },
    { kind: 2, value: 'new' },
    { kind: 1, value: 'keep too' },
    { kind: 3, value: 'gone' },
  ],
};

describe('diff panel model', () => {
  it('numbers change runs within a hunk: context, -, +, context, - gives 0 and 1', () => {
    const groups = changeGroups(hunk).map((group) => [group.changed ? group.changeIndex : 'ctx', group.lines.map((line) => line.text)]);
    expect(groups).toEqual([
      ['ctx', ['keep']],
      [0, ['old', 'new']],
      ['ctx', ['keep too']],
      [1, ['gone']],
    ]);
  });

  it.each([
    [undefined, undefined, 'working', { hunk: 'stage', discard: true }],
    [undefined, ':INDEX:', 'staged', { hunk: 'unstage', discard: false }],
    ['HEAD', undefined, 'revision', null],
    ['a1', 'b2', 'revision', null],
    [undefined, 'b2', 'revision', null],
  ])('old %s new %s is a %s diff', (oldSha, newSha, kind, actions) => {
    expect(diffTargetKind(oldSha, newSha)).toBe(kind);
    expect(actionsFor(diffTargetKind(oldSha, newSha))).toEqual(actions);
  });

  it.each([
    [{ fallback_to_text: false, hunks: [{}] }, 'active', true],
    [{ fallback_to_text: true, hunks: [] }, 'fallback', false],
    [null, 'active', false],
  ])('semantic reply %j is %s', (reply, state, shown) => {
    const marked = markSemanticReply(reply);
    expect(marked._uiState).toBe(state);
    expect(showsSemantic(true, marked._uiState!, reply ? marked : null)).toBe(shown);
    expect(showsSemantic(false, marked._uiState!, marked)).toBe(false);
  });

  it.each([
    [new Error(BRIDGE_UNAVAILABLE_MESSAGE), 'a', 'b', 'bridge'],
    ['fatal: missing blob 1234', 'a', 'b', 'partial-clone-object'],
    [{ message: 'promisor remote could not fetch' }, 'a', 'b', 'partial-clone-object'],
    // The diff engine's own refusal when the remote that would supply the blob is gone.
    [
      'status: FailedPrecondition, message: "partial clone blob unavailable: fatal: \'/tmp/x\' does not appear to be a git repository\\nfatal: could not fetch 22de8d69c9"',
      'a',
      'b',
      'partial-clone-object',
    ],
    ['path not found', undefined, undefined, 'generic'],
    ['object not found', 'a', ':INDEX:', 'partial-clone-object'],
    ['object not found', undefined, ':INDEX:', 'generic'],
    [42, 'a', 'b', 'generic'],
  ])('failure %j with sides %s..%s is %s', (error, oldSha, newSha, kind) => {
    const classified = classifyDiffError(error, oldSha, newSha);
    expect(classified.kind).toBe(kind);
    if (kind === 'generic') expect(classified.message).toBe(typeof error === 'object' ? (error as Error).message : String(error));
  });
});

describe('line actions against a re-read diff', () => {
  const setup = (freshHunks: TextHunk[]) => {
    const calls: Array<[string, Record<string, unknown>]> = [];
    return {
      calls,
      deps: {
        readDiff: async () => ({ hunks: freshHunks }),
        call: async (command: string, args: Record<string, unknown>) => {
          calls.push([command, args]);
        },
      },
    };
  };
  const other: TextHunk = {
    old_start: 1,
    old_lines: 1,
    new_start: 1,
    new_lines: 1,
    ops: [
      { kind: 3, value: 'x' },
      { kind: 2, value: 'y' },
    ],
  };

  it.each([
    ['stage-hunk', 'rpc_stage_hunk', undefined, { repoId: 'r', path: '-n', hunkIndex: 1, oldStart: 4, newStart: 4 }],
    ['unstage-change', 'rpc_unstage_change', 1, { repoId: 'r', path: '-n', hunkIndex: 1, oldStart: 4, newStart: 4, changeIndex: 1 }],
    ['discard-change', 'rpc_discard_change', undefined, { repoId: 'r', path: '-n', hunkIndex: 1, oldStart: 4, newStart: 4, changeIndex: 0 }],
  ] as const)('%s sends %s with the hunk starts when the hunk is unchanged', async (kind, command, changeIndex, args) => {
    const { calls, deps } = setup([other, structuredClone(hunk)]);
    const outcome = await runLineAction({ kind, repoId: 'r', path: '-n', hunkIndex: 1, changeIndex, shown: hunk }, deps);
    expect(outcome.sent).toBe(true);
    expect(calls).toEqual([[command, args]]);
  });

  it.each([
    ['a changed line', [other, { ...hunk, ops: [...hunk.ops!.slice(0, 4), { kind: 3, value: 'gone!' }] }]],
    ['a moved header', [other, { ...hunk, new_start: 5 }]],
    ['another hunk at that position', [hunk, other]],
    ['the hunk gone', [other]],
  ])('sends nothing when the file shows %s', async (_name, fresh) => {
    const { calls, deps } = setup(fresh as TextHunk[]);
    const outcome = await runLineAction({ kind: 'stage-hunk', repoId: 'r', path: 'a', hunkIndex: 1, shown: hunk }, deps);
    expect(outcome).toEqual({ sent: false, fresh: { hunks: fresh } });
    expect(calls).toEqual([]);
  });
});

describe('diff panel rows and buttons', () => {
  const base = {
    repoId: 'r',
    path: 'a.txt',
    hunkCount: 1,
    semanticDisplay: false,
    actions: actionsFor('working'),
    targetKind: 'working' as const,
    untracked: false,
  };

  it.each([
    ['a tracked working-tree file', {}, true],
    ['an untracked file on the working side', { untracked: true }, false],
    ['an untracked path on the staged side', { untracked: true, targetKind: 'staged' as const, actions: actionsFor('staged') }, true],
    ['a revision diff', { targetKind: 'revision' as const, actions: actionsFor('revision') }, false],
    ['the semantic view', { semanticDisplay: true }, false],
    ['a diff without hunks', { hunkCount: 0 }, false],
    ['no repository', { repoId: null }, false],
  ])('offers hunk and change buttons for %s: %s', (_name, change, offered) => {
    expect(offersLineActions({ ...base, ...change })).toBe(offered);
  });

  it.each([
    ['working', 'stage-hunk', 'stage-change'],
    ['staged', 'unstage-hunk', 'unstage-change'],
  ] as const)('a %s diff runs %s and %s', (kind, hunkKind, changeKind) => {
    expect(actionKinds(actionsFor(kind))).toEqual({ hunk: hunkKind, change: changeKind });
  });

  it.each([
    ['stage-change', 'stage', 'Change staged.'],
    ['unstage-hunk', 'unstage', 'Hunk unstaged.'],
    ['discard-change', 'discard', 'Change discarded.'],
  ] as const)('%s recovers as %s and reports "%s"', (kind, recovery, done) => {
    expect(recoveryActionOf(kind)).toBe(recovery);
    expect(LINE_ACTION_DONE[kind].defaultMessage).toBe(done);
    expect(lineActionBusy(kind).defaultMessage).toBe(kind.startsWith('discard') ? 'Discarding...' : 'Applying...');
  });

  it('draws a hunk row, then a change row before each change run, marking its lines', () => {
    const rows = panelRows([hunk], true, null).map((row) =>
      row.kind === 'line' ? `${row.inChange ? '|' : ' '}${row.line.text}` : row.kind === 'hunk' ? `hunk ${row.hunkIndex}` : `change ${row.changeIndex}`,
    );
    expect(rows).toEqual(['hunk 0', ' keep', 'change 0', '|old', '|new', ' keep too', 'change 1', '|gone']);
    expect(panelRows([hunk], false, null).every((row) => row.kind === 'line')).toBe(true);
    // The first hunk's button holds the Tab stop until another is focused.
    expect(FIRST_ACTION).toBe(actionKey('hunk', 0));
    expect(actionKey('discard-change', 2, 0)).toBe('discard-change:2:0');
  });
});
