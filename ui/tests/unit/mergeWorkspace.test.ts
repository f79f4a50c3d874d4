import { beforeEach, describe, expect, it } from 'vitest';
import { emptyRevision, hasConflictMarkers, type ConflictEntry } from '../../src/session/mergeWorkspace/conflictModel';
import { afterResolve, listedConflicts, shownSelection } from '../../src/session/mergeWorkspace/workspaceDecisions';
import { useMergeWorkspace } from '../../src/session/mergeWorkspace/mergeWorkspaceStore';
import { installFakeBridge } from './fakeBridge';

/** The application's conflict state, editable by the test. */
function conflictApp(initial: { active: boolean; operation?: string; paths: string[] }) {
  const bridge = installFakeBridge();
  const app = { ...initial };
  bridge.reply('rpc_git_get_conflict_state', () => ({
    active: app.active,
    operation: app.operation ?? 'merge',
    current_ref: 'main',
    incoming_ref: 'feature',
    conflicts: app.paths.map((path) => ({ path, ours: { author: 'A', timestamp: 2, content: 'ours' } })),
  }));
  bridge.reply('rpc_git_resolve_conflict_file', () => null);
  bridge.reply('rpc_git_continue_conflict_operation', () => null);
  const reads = () => bridge.calls.filter((call) => call.name === 'rpc_git_get_conflict_state').length;
  return { app, bridge, reads };
}

const status = (...paths: string[]) => paths.map((path) => ({ path, conflicted: true, change: 2 }));

describe('merge workspace', () => {
  beforeEach(() => useMergeWorkspace.getState().reset());

  it('recognises conflict markers only as whole marker lines', () => {
    const cases: Array<[string, boolean]> = [
      ['a\n=======\nb', true],
      ['a\r\n======= theirs\r\n', true],
      ['<<<<<<< HEAD', true],
      ['>>>>>>>', true],
      ['=======x', false],
      ['text ======= text', false],
      ['======', false],
    ];
    for (const [text, expected] of cases) expect(hasConflictMarkers(text)).toBe(expected);
  });

  it('asks the application only when the conflict set changes, and collapses requests keeping force', async () => {
    const { reads } = conflictApp({ active: true, paths: ['a.txt', 'b.txt'] });
    const store = useMergeWorkspace.getState();
    await store.syncFromStatus('r', status('a.txt', 'b.txt'));
    await store.syncFromStatus('r', status('b.txt', 'a.txt'));
    expect(reads()).toBe(1);
    const first = store.syncFromStatus('r', status('a.txt'));
    const second = store.syncFromStatus('r', status('a.txt', 'b.txt'), true);
    const third = store.syncFromStatus('r', status('a.txt', 'b.txt'));
    expect(second).toBe(first);
    expect(third).toBe(first);
    await first;
    expect(reads()).toBe(3); // the running one, then the pending one, still forced
    expect(useMergeWorkspace.getState()).toMatchObject({ isMergeActive: true, operation: 'merge', incomingRef: 'feature' });
    expect(useMergeWorkspace.getState().conflicts[0].ours).toMatchObject({ author: 'A', date: 2000 });
  });

  it('closes on a status without conflicts only after the application reports none', async () => {
    const { app } = conflictApp({ active: true, operation: 'rebase', paths: ['a.txt'] });
    await useMergeWorkspace.getState().syncFromStatus('r', status('a.txt'));
    await useMergeWorkspace.getState().syncFromStatus('r', []);
    expect(useMergeWorkspace.getState().isMergeActive).toBe(true);
    app.active = false;
    await useMergeWorkspace.getState().syncFromStatus('r', [], true);
    expect(useMergeWorkspace.getState()).toMatchObject({ isMergeActive: false, repoId: null });
  });

  it('a conflict state asked for before the merge was continued does not open the workspace again', async () => {
    const { app, bridge } = conflictApp({ active: true, paths: ['a.txt'] });
    const store = useMergeWorkspace.getState();
    await store.syncFromStatus('r', status('a.txt'));
    await store.resolveFile('a.txt', 'ours');
    // A status update asks again; its answer (still merging) comes only after the continue.
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    bridge.reply('rpc_git_get_conflict_state', async () => {
      await held;
      return { active: true, operation: 'merge', conflicts: [{ path: 'a.txt' }] };
    });
    const late = store.syncFromStatus('r', status('a.txt'), true);
    await store.commitMerge();
    app.active = false;
    release();
    await late;
    expect(useMergeWorkspace.getState().isMergeActive).toBe(false);
  });

  it('keeps resolutions, counts vanished files as resolved, and moves the selection to the next unresolved file', async () => {
    const { app, bridge } = conflictApp({ active: true, operation: 'rebase', paths: ['a.txt', 'b.txt', 'c.txt'] });
    const store = useMergeWorkspace.getState();
    await store.syncFromStatus('r', status('a.txt', 'b.txt', 'c.txt'));
    store.selectFile(1);
    app.paths = ['a.txt', 'c.txt'];
    await store.resolveFile('b.txt', 'theirs');
    expect(useMergeWorkspace.getState().conflicts.map((entry) => [entry.path, entry.resolution])).toEqual([
      ['a.txt', null],
      ['c.txt', null],
      ['b.txt', 'theirs'],
    ]);
    expect(useMergeWorkspace.getState().conflicts[useMergeWorkspace.getState().selectedFileIndex].path).toBe('c.txt');
    await expect(store.commitMerge()).rejects.toThrow('Resolve all files before continuing the rebase.');
    await expect(store.resolveFile('a.txt', 'manual', 'x\n=======\ny')).rejects.toThrow('Manual resolution still contains Git conflict markers.');
    await expect(store.resolveFile('a.txt', 'manual', '  ')).rejects.toThrow('Resolved content is required for manual conflict resolution.');
    app.paths = ['c.txt'];
    await store.resolveFile('a.txt', 'manual', 'merged\n');
    // What the manual resolution wrote stays with the file across later reads of the state.
    const written = () => Object.fromEntries(useMergeWorkspace.getState().conflicts.map((entry) => [entry.path, entry.written]));
    expect(written()).toEqual({ 'a.txt': 'merged\n', 'b.txt': undefined, 'c.txt': undefined });
    app.paths = [];
    await store.resolveFile('c.txt', 'ours');
    const state = useMergeWorkspace.getState();
    expect(state.conflicts.every((entry) => entry.resolution !== null)).toBe(true);
    expect(state.conflicts[state.selectedFileIndex].path).toBe('c.txt');
    expect(written()).toEqual({ 'a.txt': 'merged\n', 'b.txt': undefined, 'c.txt': undefined });
    // A whole side chosen afterwards replaces it: nothing written by hand is left to show.
    await store.resolveFile('a.txt', 'ours');
    expect(written()['a.txt']).toBeUndefined();
    await store.commitMerge();
    expect(bridge.calls.some((call) => call.name === 'rpc_git_continue_conflict_operation')).toBe(true);
    expect(useMergeWorkspace.getState().isMergeActive).toBe(false);
  });
});

describe('the merge workspace decisions', () => {
  const entry = (path: string, resolution: ConflictEntry['resolution'] = null): ConflictEntry => ({
    path,
    status: 'conflict',
    resolution,
    base: emptyRevision(),
    ours: emptyRevision(),
    theirs: emptyRevision(),
  });
  const names = (list: ConflictEntry[]) => list.map((item) => `${item.path}${item.resolution ? `=${item.resolution}` : ''}`).join(' ');

  it.each([
    ['the next unresolved file after it', ['a', 'b', 'c'], 0, 'a', 1, 'a=ours b c'],
    ['around the end to an earlier unresolved file', ['a', 'b', 'c'], 2, 'c', 0, 'a b c=ours'],
    ['the file itself when it is the last one left', ['a'], 0, 'a', 0, 'a=ours'],
    ['the selection as it was for a file not listed', ['a', 'b'], 1, 'x', 0, 'a b'],
  ])('after a resolve the selection goes to %s', (_name, paths, selected, path, expected, shown) => {
    const result = afterResolve(
      paths.map((p) => entry(p)),
      selected,
      path,
      'ours',
      undefined,
    );
    expect([result.selected, names(result.conflicts)]).toEqual([expected, shown]);
  });

  it('skips resolved files and keeps only the latest manual text', () => {
    const before = [{ ...entry('a', 'manual'), written: 'old' }, entry('b', 'theirs'), entry('c')];
    const manual = afterResolve(before, 0, 'a', 'manual', 'new');
    expect([manual.selected, manual.conflicts[0].written]).toEqual([2, 'new']);
    expect(afterResolve(before, 0, 'a', 'ours', undefined).conflicts[0]).not.toHaveProperty('written');
  });

  it.each([
    ['the application lists them', [{ path: 'a' }, { path: 7 }, null], status('s'), ['a']],
    ['the status message lists them', [], [...status('s', 's'), { path: '__ostrel_conflict_x', conflicted: true }], ['s']],
    ['only the status store lists them', undefined, [], ['t']],
  ])('the conflicted files when %s', (_name, reply, message, expected) => {
    const store = () => [{ path: 't', conflicted: true }, { path: 'u' }];
    expect(listedConflicts(reply, message, store).map((item) => item.path)).toEqual(expected);
  });

  it.each([
    ['the selected path where it moved', { conflicts: [entry('b'), entry('c')], selectedFileIndex: 1, viewMode: 'lens' as const }, {}, 0, 'lens'],
    [
      'the same place when the path left',
      { conflicts: [entry('x'), entry('y'), entry('z')], selectedFileIndex: 2, viewMode: 'dashboard' as const },
      {},
      1,
      'dashboard',
    ],
    ['the stored path and view for a repository not shown', undefined, { selectedConflictPath: 'b', viewMode: 'lens' as const }, 1, 'lens'],
    ['the first file otherwise', undefined, {}, 0, 'dashboard'],
  ])('keeps %s', (_name, shown, stored, index, view) => {
    expect(shownSelection(shown, [entry('c'), entry('b')], stored)).toEqual({ selectedFileIndex: index, viewMode: view });
  });
});
