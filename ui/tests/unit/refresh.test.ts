import { describe, expect, it } from 'vitest';
import { createStore } from 'zustand/vanilla';
import { createKeyedLoader, type LoaderFields } from '../../src/shared/refresh/keyedLoader';
import { createRefreshScheduler, type RefreshFlag } from '../../src/shared/refresh/scheduler';

/** A promise whose settling the test decides. */
function deferred<T = void>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

/** Fake stores that record their loads; `gate` holds a repository's loads until released. */
function fakeStores(shown: Record<string, string>) {
  const log: string[] = [];
  const gates = new Map<string, ReturnType<typeof deferred<void>>>();
  const scheduler = createRefreshScheduler();
  for (const flag of ['status', 'history', 'reflog', 'branches', 'tags', 'sync', 'worktrees', 'stashes'] as RefreshFlag[]) {
    scheduler.register(flag, {
      showsRepository: (repoId) => shown[flag] === repoId,
      refresh: async (repoId) => {
        log.push(`${flag}:${repoId}:start`);
        await gates.get(`${flag}:${repoId}`)?.promise;
        log.push(`${flag}:${repoId}:end`);
      },
    });
  }
  return { log, gates, scheduler };
}

describe('refresh scheduler', () => {
  it('merges requests for a repository queued while another repository drains', async () => {
    const { log, gates, scheduler } = fakeStores({ status: 'a', branches: 'b', tags: 'b', stashes: 'b' });
    const gate = deferred();
    gates.set('status:a', gate);
    const first = scheduler.requestRepoRefresh('a', { status: true });
    await settle();
    const second = scheduler.requestRepoRefresh('b', { branches: true });
    const third = scheduler.requestRepoRefresh('b', { tags: true });
    expect(second).toBe(first);
    expect(third).toBe(first);
    gate.resolve();
    await first;
    expect(log).toEqual(['status:a:start', 'status:a:end', 'branches:b:start', 'tags:b:start', 'branches:b:end', 'tags:b:end']);
  });

  it('loads branches before sync when both are asked and the branch store shows the repository', async () => {
    const { log, gates, scheduler } = fakeStores({ branches: 'a', sync: 'a', status: 'a' });
    const branches = deferred();
    gates.set('branches:a', branches);
    const drained = scheduler.requestRepoRefresh('a', { sync: true, status: true, branches: true });
    await settle();
    expect(log).toEqual(['branches:a:start', 'status:a:start', 'status:a:end']);
    branches.resolve();
    await drained;
    expect(log.slice(3)).toEqual(['branches:a:end', 'sync:a:start', 'sync:a:end']);
  });

  it('touches nothing for a repository the stores do not show', async () => {
    const { log, scheduler } = fakeStores({ branches: 'other' });
    await scheduler.requestRepoRefresh('a', { branches: true });
    expect(log).toEqual([]);
  });

  it('reports the first failure in task order to the latest reporter and goes on draining', async () => {
    const scheduler = createRefreshScheduler();
    const reported: unknown[] = [];
    scheduler.register('status', { showsRepository: () => true, refresh: () => Promise.reject(new Error('status failed')) });
    scheduler.register('tags', { showsRepository: () => true, refresh: () => Promise.reject(new Error('tags failed')) });
    let stashes = 0;
    scheduler.register('stashes', { showsRepository: (id) => id === 'b', refresh: async () => void stashes++ });
    const hold = deferred();
    scheduler.register('history', { showsRepository: (id) => id === 'z', refresh: () => hold.promise });
    const drained = scheduler.requestRepoRefresh('z', { history: true });
    scheduler.requestRepoRefresh('a', { tags: true }, () => reported.push('first reporter'));
    scheduler.requestRepoRefresh('a', { status: true }, (error) => reported.push((error as Error).message));
    scheduler.requestRepoRefresh('b', { stashes: true });
    hold.resolve();
    await drained;
    expect(reported).toEqual(['status failed']);
    expect(stashes).toBe(1);
  });
});

interface TagData {
  tags: string[];
}

function tagStore() {
  return createStore<LoaderFields & TagData>()(() => ({ repoId: null, loading: false, error: null, tags: [] }));
}

// A tag list's loader over `store`, one key per repository.
function tagLoader(store: ReturnType<typeof tagStore>, request: (repoId: string) => Promise<string[]>, keepReplies = false) {
  return createKeyedLoader<[], string[], TagData>({
    store,
    empty: () => ({ tags: [] }),
    keyOf: (repoId) => repoId,
    request,
    map: (tags) => ({ tags }),
    keepReplies,
  });
}

describe('keyed loader', () => {
  it('makes exactly one more request for three loads while the first runs', async () => {
    const store = tagStore();
    const replies: Array<ReturnType<typeof deferred<string[]>>> = [];
    const load = tagLoader(store, () => {
      const reply = deferred<string[]>();
      replies.push(reply);
      return reply.promise;
    });
    const first = load('r1');
    const again = [load('r1'), load('r1'), load('r1')];
    expect(again.every((promise) => promise === first)).toBe(true);
    expect(replies).toHaveLength(1);
    replies[0].resolve(['v1']);
    await settle();
    expect(replies).toHaveLength(2);
    replies[1].resolve(['v1', 'v2']);
    await first;
    expect(replies).toHaveLength(2);
    expect(store.getState()).toMatchObject({ repoId: 'r1', loading: false, error: null, tags: ['v1', 'v2'] });
  });

  it('keeps a late reply for its key and shows it when the repository is selected again', async () => {
    const store = tagStore();
    const pending = new Map<string, ReturnType<typeof deferred<string[]>>>();
    const load = tagLoader(
      store,
      (repoId) => {
        const reply = deferred<string[]>();
        pending.set(repoId, reply);
        return reply.promise;
      },
      true,
    );
    const slow = load('r1');
    const other = load('r2');
    pending.get('r2')!.resolve(['b1']);
    await other;
    pending.get('r1')!.resolve(['a1']);
    await slow;
    expect(store.getState()).toMatchObject({ repoId: 'r2', tags: ['b1'] });

    const reload = load('r1');
    expect(store.getState()).toMatchObject({ repoId: 'r1', loading: true, tags: ['a1'] });
    pending.get('r1')!.reject('GIT.REPO.OPEN_FAILED: gone');
    await reload;
    expect(store.getState()).toMatchObject({ repoId: 'r1', loading: false, error: 'GIT.REPO.OPEN_FAILED: gone', tags: ['a1'] });
  });

  it('makes no repeat for a repository switched away from, and shows at once one switched back to', async () => {
    const store = tagStore();
    const requests: Array<{ repoId: string; reply: ReturnType<typeof deferred<string[]>> }> = [];
    const load = tagLoader(store, (repoId) => {
      const reply = deferred<string[]>();
      requests.push({ repoId, reply });
      return reply.promise;
    });
    void load('r1');
    void load('r1');
    void load('r2');
    requests[0].reply.resolve(['a1']);
    await settle();
    expect(requests.map((request) => request.repoId)).toEqual(['r1', 'r2']);
    expect(store.getState()).toMatchObject({ repoId: 'r2', loading: true });
    requests[1].reply.resolve(['b1']);
    await settle();
    expect(store.getState()).toMatchObject({ repoId: 'r2', loading: false, tags: ['b1'] });

    // r1 again, then r2, then r1 while its load runs: r1 shows, its answer lands, then its repeat.
    void load('r1');
    void load('r2');
    void load('r1');
    expect(store.getState()).toMatchObject({ repoId: 'r1', loading: true, tags: [] });
    requests[3].reply.resolve(['b2']);
    requests[2].reply.resolve(['a2']);
    await settle();
    expect(store.getState()).toMatchObject({ repoId: 'r1', tags: ['a2'] });
    expect(requests.map((request) => request.repoId)).toEqual(['r1', 'r2', 'r1', 'r2', 'r1']);
  });

  it('resets to the empty state without a repository', async () => {
    const store = tagStore();
    store.setState({ repoId: 'r1', tags: ['x'], error: 'old' });
    const load = tagLoader(store, () => Promise.resolve([]));
    await load(null);
    expect(store.getState()).toMatchObject({ repoId: null, loading: false, error: null, tags: [] });
  });
});
