import { describe, expect, it } from 'vitest';
import { createCommitDetailsModule } from '../../src/session/commitDetails/commitDetailsStore';
import { buildPathTree, collectTreeFiles, findTreeNode, flattenPathTree } from '../../src/session/commitDetails/pathTree';
import { mapStatusChangeRecord } from '../../src/session/status/changeRecords';

function setUp() {
  const calls: Array<{ command: string; args: Record<string, unknown> }> = [];
  let hold: Promise<void> | undefined;
  const module = createCommitDetailsModule({
    call: async <T>(command: string, args: Record<string, unknown>) => {
      calls.push({ command, args });
      await hold;
      if (command === 'rpc_commit_details')
        return { message: `msg ${args.commitSha}`, author: 'A', files: [{ path: 'x', status: 'Renamed', additions: 1 }] } as T;
      return [
        { id: '1', name: 'z.txt', path: `${args.path ? `${args.path}/` : ''}z.txt`, kind: 'blob' },
        { id: '2', name: 'src', path: `${args.path ? `${args.path}/` : ''}src`, kind: 'tree' },
      ] as T;
    },
    statusChanges: () => [mapStatusChangeRecord({ path: 'new.txt', change: 1, tracked: false }), mapStatusChangeRecord({ path: 'gone', change: 3 })],
    now: () => 5000,
  });
  return { store: module.useCommitDetails, calls, holdWith: (promise: Promise<void>) => (hold = promise) };
}

describe('commit inspector', () => {
  it('asks once per commit when moving back and forth, and shares a request in flight', async () => {
    const { store, calls, holdWith } = setUp();
    let release!: () => void;
    holdWith(new Promise((resolve) => (release = resolve)));
    const first = store.getState().loadDetails('r', 'a');
    const again = store.getState().loadDetails('r', 'a');
    release();
    await Promise.all([first, again]);
    await store.getState().loadDetails('r', 'b');
    await store.getState().loadDetails('r', 'a');
    expect(calls.map((call) => call.args.commitSha)).toEqual(['a', 'b']);
    expect(store.getState()).toMatchObject({
      commitId: 'a',
      commitInfo: { message: 'msg a' },
      changes: [{ path: 'x', status: 'R', additions: 1, deletions: 0 }],
    });
  });

  it('answers the uncommitted entry from the status store', async () => {
    const { store, calls } = setUp();
    await store.getState().loadDetails('r', 'WIP_NODE');
    expect(calls).toEqual([]);
    expect(store.getState().changes.map((change) => `${change.status} ${change.path}`)).toEqual(['U new.txt', 'D gone']);
    expect(store.getState().commitInfo).toEqual({ message: 'Uncommitted Changes', author: 'You', committer: 'You', timestamp: 5 });
  });

  it('drops the least recently shown commit after 96 others', async () => {
    const { store, calls } = setUp();
    for (let index = 0; index <= 96; index++) await store.getState().loadDetails('r', `c${index}`);
    await store.getState().loadDetails('r', 'c96');
    await store.getState().loadDetails('r', 'c1');
    await store.getState().loadDetails('r', 'c0');
    expect(calls.map((call) => call.args.commitSha).slice(97)).toEqual(['c0']);
  });

  it.each([
    { name: 'a commit tree is cached', commit: 'a', requests: 1 },
    { name: 'a working-tree listing is read again every time', commit: 'WIP_NODE', requests: 2 },
  ])('$name', async ({ commit, requests }) => {
    const { store, calls } = setUp();
    await store.getState().loadTree('r', commit);
    await store.getState().loadTree('r', 'other');
    await store.getState().loadTree('r', commit);
    const own = calls.filter((call) => call.args.commitSha === (commit === 'WIP_NODE' ? 'WIP' : commit));
    expect(own).toHaveLength(requests);
    expect(store.getState().treeEntries.map((entry) => entry.name)).toEqual(['src', 'z.txt']);
  });

  it('shares a working-tree listing in flight, and an expanded folder is not read again', async () => {
    const { store, calls, holdWith } = setUp();
    let release!: () => void;
    holdWith(new Promise((resolve) => (release = resolve)));
    const both = [store.getState().loadTree('r', 'WIP_NODE'), store.getState().loadTree('r', 'WIP_NODE')];
    release();
    await Promise.all(both);
    await store.getState().loadTree('r', 'WIP_NODE', 'src');
    await store.getState().loadTree('r', 'WIP_NODE', 'src');
    expect(calls.map((call) => call.args.path)).toEqual(['', 'src']);
    expect(store.getState().treeEntries.map((entry) => entry.path)).toEqual(['src', 'src/src', 'z.txt', 'src/z.txt']);
  });
});

describe('path trees', () => {
  const items = ['b.txt', './src/z.ts', 'src\\a.ts', 'docs/', 'src/lib/c.ts'];
  const tree = buildPathTree(
    items,
    (item) => item,
    (item) => (item.endsWith('/') ? 'tree' : 'blob'),
  );

  it('lists folders first, then by name, following expanded folders', () => {
    const rows = flattenPathTree(tree, new Set(['src']));
    expect(rows.map((row) => `${'  '.repeat(row.depth)}${row.name}${row.isDir ? '/' : ''}`)).toEqual(['docs/', 'src/', '  lib/', '  a.ts', '  z.ts', 'b.txt']);
  });

  it('collects files in insertion order and finds nodes by normalised path', () => {
    expect(collectTreeFiles(tree)).toEqual(['b.txt', 'src/z.ts', 'src/a.ts', 'src/lib/c.ts']);
    expect(findTreeNode(tree, './src\\lib')?.path).toBe('src/lib');
    expect(findTreeNode(tree, 'src/missing')).toBeUndefined();
    expect(findTreeNode(tree, '')).toBe(tree);
  });
});
