import { beforeEach, describe, expect, it } from 'vitest';
import { createSubmoduleStore, SUBMODULE_MESSAGES } from '../../src/repo/submodules/submoduleStore';
import { createTreeListingCache } from '../../src/repo/fileTree/treeListing';
import { useStashContextMenu, useStashInspector } from '../../src/session/refs/objectMenuStores';

type Pending = { command: string; args: Record<string, unknown>; resolve(value: unknown): void; reject(error: unknown): void };

function scriptedCall() {
  const pending: Pending[] = [];
  const call = <T>(command: string, args: Record<string, unknown>) =>
    new Promise<T>((resolve, reject) => pending.push({ command, args, resolve: resolve as (value: unknown) => void, reject }));
  return { pending, call };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
const submodule = (name: string) => ({ name, path: `libs/${name}`, head_oid: 'abc', is_dirty: false });

describe('submodule store', () => {
  let script: ReturnType<typeof scriptedCall>;
  beforeEach(() => {
    script = scriptedCall();
  });

  it('shows only the repository switched to when an older answer arrives late', async () => {
    const store = createSubmoduleStore(script.call);
    const loadA = store.getState().load('A');
    const loadB = store.getState().load('B');
    expect(script.pending.map((entry) => entry.args.repoId)).toEqual(['A', 'B']);
    script.pending[1].resolve([submodule('b')]);
    await loadB;
    script.pending[0].resolve([submodule('a')]);
    await loadA;
    expect(store.getState()).toMatchObject({ repoId: 'B', loading: false });
    expect(store.getState().items.map((item) => item.name)).toEqual(['b']);
    // A's answer was remembered and shows at once when A comes back, before its reload answers.
    void store.getState().load('A');
    expect(store.getState().items.map((item) => item.name)).toEqual(['a']);
  });

  it('runs once more when asked again while a load runs, and keeps items on failure', async () => {
    const store = createSubmoduleStore(script.call);
    const first = store.getState().load('A');
    const second = store.getState().load('A');
    expect(second).toBe(first);
    script.pending[0].resolve([submodule('old')]);
    await tick();
    expect(script.pending).toHaveLength(2);
    script.pending[1].resolve([submodule('new')]);
    await first;
    expect(store.getState().items.map((item) => item.name)).toEqual(['new']);
    const failing = store.getState().refresh();
    script.pending[2].reject(new Error('listing failed'));
    await failing;
    expect(store.getState()).toMatchObject({ error: 'listing failed', loading: false });
    expect(store.getState().items.map((item) => item.name)).toEqual(['new']);
  });

  it('a repeat asked for a repository switched away from does not run, nor take the store back to it', async () => {
    const store = createSubmoduleStore(script.call);
    void store.getState().load('A');
    void store.getState().load('A');
    void store.getState().load('B');
    script.pending[0].resolve([submodule('a')]);
    await tick();
    expect(store.getState().repoId).toBe('B');
    expect(script.pending.map((entry) => entry.args.repoId)).toEqual(['A', 'B']);
    script.pending[1].resolve([submodule('b')]);
    await tick();
    expect(store.getState()).toMatchObject({ repoId: 'B', loading: false });
    expect(store.getState().items.map((item) => item.name)).toEqual(['b']);
    // Back on A its list is read afresh, shown at once from the answer that came meanwhile.
    const again = store.getState().load('A');
    expect(store.getState().items.map((item) => item.name)).toEqual(['a']);
    script.pending[2].resolve([submodule('a2')]);
    await again;
    expect(store.getState().items.map((item) => item.name)).toEqual(['a2']);
  });

  it('checks an add, joins a second one, and reloads after it', async () => {
    const store = createSubmoduleStore(script.call);
    await expect(store.getState().add({ url: 'u', path: 'p' })).rejects.toThrow(SUBMODULE_MESSAGES.addWithoutRepo);
    const load = store.getState().load('A');
    script.pending[0].resolve([]);
    await load;
    await expect(store.getState().add({ url: ' ', path: 'p' })).rejects.toThrow(SUBMODULE_MESSAGES.urlAndPathRequired);
    const add = store.getState().add({ url: ' file:///srv/lib.git ', path: 'vendor/lib' });
    expect(store.getState().add({ url: 'other', path: 'other' })).toBe(add);
    expect(store.getState().actionInFlight).toBe('add');
    expect(script.pending[1]).toMatchObject({
      command: 'rpc_submodule_add',
      args: { repoId: 'A', url: 'file:///srv/lib.git', path: 'vendor/lib', force: false },
    });
    script.pending[1].resolve({});
    await tick();
    expect(script.pending[2].command).toBe('rpc_list_submodules');
    script.pending[2].resolve([submodule('lib')]);
    await add;
    expect(store.getState()).toMatchObject({ actionInFlight: null });
    expect(store.getState().items).toHaveLength(1);
  });

  it('passes an add failure through with its text', async () => {
    const store = createSubmoduleStore(script.call);
    const load = store.getState().load('A');
    script.pending[0].resolve([]);
    await load;
    const add = store.getState().add({ url: 'u', path: 'p' });
    script.pending[1].reject(new Error("fatal: 'p' already exists in the index"));
    await expect(add).rejects.toThrow("fatal: 'p' already exists in the index");
    expect(store.getState()).toMatchObject({ actionInFlight: null, error: "fatal: 'p' already exists in the index" });
  });
});

describe('tree listings', () => {
  it('answers two trees asking for one folder with one listing, folders first', async () => {
    const script = scriptedCall();
    const cache = createTreeListingCache(script.call);
    const first = cache.loadTreeListing('A', 'src');
    const second = cache.loadTreeListing('A', 'src');
    expect(script.pending).toHaveLength(1);
    expect(script.pending[0].args).toEqual({ repoId: 'A', commitSha: 'WIP', path: 'src' });
    script.pending[0].resolve([
      { path: 'src/b.ts', name: 'b.ts', kind: 'blob' },
      { path: 'src/z', name: 'z', kind: 'tree' },
      { path: 'src/a.ts', name: 'a.ts', kind: 'blob' },
    ]);
    expect((await first).map((entry) => entry.name)).toEqual(['z', 'a.ts', 'b.ts']);
    expect(await second).toBe(await first);
    await cache.loadTreeListing('A', 'src');
    expect(script.pending).toHaveLength(1);
    cache.invalidateTreeListings('A');
    void cache.loadTreeListing('A', 'src');
    expect(script.pending).toHaveLength(2);
  });

  it('evicts the least recently used listing at the 257th', async () => {
    const calls: string[] = [];
    const cache = createTreeListingCache(async <T>(_command: string, args: Record<string, unknown>) => {
      calls.push(String(args.path));
      return [] as T;
    });
    for (let index = 0; index < 256; index += 1) await cache.loadTreeListing('A', `d${index}`);
    await cache.loadTreeListing('A', 'd0');
    await cache.loadTreeListing('A', 'd256');
    expect(cache.has('A', 'd0')).toBe(true);
    expect(cache.has('A', 'd1')).toBe(false);
    expect(calls).toHaveLength(257);
  });

  it('does not keep a failed listing', async () => {
    const script = scriptedCall();
    const cache = createTreeListingCache(script.call);
    const failing = cache.loadTreeListing('A', '');
    script.pending[0].reject(new Error('no such folder'));
    await expect(failing).rejects.toThrow('no such folder');
    void cache.loadTreeListing('A', '');
    expect(script.pending).toHaveLength(2);
  });
});

describe('stash menu and inspector stores', () => {
  it('carry the id the stash was opened with', () => {
    useStashContextMenu.getState().open(4, 5, 2, 'c0ffee', 'On main: wip');
    expect(useStashContextMenu.getState()).toMatchObject({ isOpen: true, stashIndex: 2, stashId: 'c0ffee' });
    useStashContextMenu.getState().close();
    expect(useStashContextMenu.getState()).toMatchObject({ isOpen: false, stashIndex: -1 });
    useStashInspector.getState().open('A', 3, 'msg', 'beef');
    expect(useStashInspector.getState()).toMatchObject({ stashRef: 'stash@{3}', stashId: 'beef', repoId: 'A' });
  });
});

describe('file actions', () => {
  it('flips and sends every changed path under a folder, and flips again after the refresh', async () => {
    const { stageTarget } = await import('../../src/repo/fileTree/fileActions');
    const log: string[] = [];
    let answer!: () => void;
    const call = (command: string, args: Record<string, unknown>) => {
      log.push(`${command} ${JSON.stringify(args.paths)}`);
      return new Promise<unknown>((resolve) => (answer = () => resolve({})));
    };
    let closed = false;
    const done = stageTarget('A', { path: 'src', isDir: true }, true, {
      call,
      changedPaths: () => ['src/a.ts', 'src/deep/b.ts', 'srcx/c.ts', 'README.md'],
      setStaged: (_repo, paths, staged) => log.push(`flip ${paths.join(',')} ${staged}`),
      refreshStatus: async () => log.push('refresh'),
      activeDiffPath: () => 'src/deep/b.ts',
      closeDiff: () => (closed = true),
    });
    expect(log).toEqual(['flip src/a.ts,src/deep/b.ts true', 'rpc_stage ["src/a.ts","src/deep/b.ts"]']);
    answer();
    await done;
    expect(log.slice(2)).toEqual(['refresh', 'flip src/a.ts,src/deep/b.ts true']);
    expect(closed).toBe(true);
  });

  it('calls a clean path tracked only when HEAD lists it', async () => {
    const { isTrackedPath } = await import('../../src/repo/fileTree/fileActions');
    const head: Record<string, Array<{ path: string }>> = { docs: [{ path: 'docs/guide.md' }], '': [{ path: 'README.md' }] };
    const asked: unknown[] = [];
    const call = async (_command: string, args: Record<string, unknown>) => {
      asked.push(args);
      return head[String(args.path)] ?? [];
    };
    expect(await isTrackedPath('A', 'docs/guide.md', undefined, call)).toBe(true);
    expect(await isTrackedPath('A', 'docs/ignored.log', undefined, call)).toBe(false);
    expect(await isTrackedPath('A', 'README.md', undefined, call)).toBe(true);
    expect(asked[0]).toEqual({ repoId: 'A', commitSha: 'HEAD', path: 'docs' });
    // A status entry decides without asking.
    expect(await isTrackedPath('A', 'new.txt', { tracked: false }, call)).toBe(false);
    expect(asked).toHaveLength(3);
    expect(await isTrackedPath('A', 'x', undefined, async () => Promise.reject(new Error('no HEAD')))).toBe(false);
  });
});

describe('reveal in history', () => {
  const entry = (id: string, refs: string[], seconds: number) => ({
    id,
    summary: '',
    refs,
    parents: [],
    isMerge: false,
    timestamp: seconds * 1000,
    isWip: false,
    isAiAuthored: false,
  });

  async function reveal(
    ref: string | undefined,
    target: string | undefined,
    options: { entries?: ReturnType<typeof entry>[]; page?: () => Promise<unknown>; revision?: string } = {},
  ) {
    const { revealRefInHistory } = await import('../../src/refs/sidebar/revealRef');
    const log: string[] = [];
    const outcome = await revealRefInHistory(ref, target, {
      repoId: 'A',
      entries: () => options.entries ?? [],
      historyRepoId: () => 'A',
      currentRevision: () => options.revision ?? 'ALL',
      subscribe: async (_repo, revision) => void log.push(`subscribe ${revision}`),
      jumpToDate: async (seconds) => void log.push(`jump ${seconds}`),
      requestRevealRef: (name, { commitId }) => void log.push(`reveal ${name} ${commitId}`),
      fetchPage: async (args) => {
        log.push(`page ${args.revision}`);
        return options.page ? options.page() : [];
      },
    });
    return { outcome, log };
  }

  it.each([
    ['a loaded entry carrying the short name', 'refs/heads/main', undefined, { entries: [entry('c1', ['main'], 100)] }, ['reveal refs/heads/main c1']],
    ['a tag target that is loaded', 'refs/tags/v1', 'c2', { entries: [entry('c2', [], 200)] }, ['reveal refs/tags/v1 c2']],
    ['a tag target beyond the loaded history', 'refs/tags/v1', 'c3', {}, ['reveal refs/tags/v1 c3']],
    [
      'a branch beyond the loaded history',
      'refs/heads/old',
      undefined,
      { page: async () => [{ commit_id: 'c4', timestamp: 50 }] },
      ['page refs/heads/old', 'jump 50', 'reveal refs/heads/old c4'],
    ],
    [
      'another revision shown',
      'refs/heads/main',
      undefined,
      { entries: [entry('c1', ['refs/heads/main'], 100)], revision: 'refs/heads/x' },
      ['subscribe ALL', 'reveal refs/heads/main c1'],
    ],
  ])('reveals through %s', async (_name, ref, target, options, log) => {
    const result = await reveal(ref, target, options);
    expect(result.log).toEqual(log);
    expect(result.outcome.kind).toBe('revealed');
  });

  it('pages on to a commit the date jump did not load, and stops when the history ends or at the bound', async () => {
    const { revealRefInHistory, REVEAL_PAGE_LIMIT } = await import('../../src/refs/sidebar/revealRef');
    const run = async (pageHolding: number | null, pagesThere: number) => {
      const entries: ReturnType<typeof entry>[] = [entry('top', ['refs/heads/main'], 300)];
      let pages = 0;
      const log: string[] = [];
      const outcome = await revealRefInHistory('refs/heads/old', undefined, {
        repoId: 'A',
        entries: () => entries,
        historyRepoId: () => 'A',
        currentRevision: () => 'ALL',
        subscribe: async () => {},
        jumpToDate: async (seconds) => void log.push(`jump ${seconds}`),
        requestRevealRef: (name, { commitId }) => void log.push(`reveal ${name} ${commitId}`),
        fetchPage: async () => [{ commit_id: 'deep', timestamp: 5 }],
        loadMore: async () => {
          if (pages >= pagesThere) return false;
          pages += 1;
          entries.push(entry(pages === pageHolding ? 'deep' : `p${pages}`, [], 300 - pages));
          return true;
        },
      });
      return { outcome, pages, log };
    };
    expect(await run(3, 10)).toEqual({ outcome: { kind: 'revealed', commitId: 'deep' }, pages: 3, log: ['jump 5', 'reveal refs/heads/old deep'] });
    expect((await run(null, 2)).pages).toBe(2);
    expect((await run(null, 1000)).pages).toBe(REVEAL_PAGE_LIMIT);
  });

  it('reports a missing ref and a page that cannot be read', async () => {
    expect((await reveal(undefined, undefined)).outcome.kind).toBe('missing');
    const failed = await reveal('refs/heads/gone', undefined, { page: () => Promise.reject(new Error('unknown revision')) });
    expect(failed.outcome.kind).toBe('failed');
    expect(failed.log).toEqual(['page refs/heads/gone']);
  });
});
