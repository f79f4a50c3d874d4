import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { extendSelection, toggleSelection } from '../../src/session/history/historyEntries';
import { mapHistoryRecord } from '../../src/session/history/historyEntries';
import type { Snapshot } from '../../src/session/history/historySnapshots';
import { historyStartingState } from '../../src/session/history/historyStartingState';
import { EMPTY_DATA } from '../../src/session/history/historyState';
import { createHistoryModule, type HistoryModule } from '../../src/session/history/historyStore';
import { HISTORY_WORKSPACE_KEY } from '../../src/session/history/historyWorkspaceRecord';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

interface FakeStatus {
  repoId: string | null;
  changeCount: number;
  changes: unknown[];
}

const record = (id: string, parents: string[] = [], extra: Record<string, unknown> = {}) => ({
  repo_id: 'r',
  commit_id: id,
  summary: `summary ${id}`,
  author: 'Ann',
  timestamp: 10,
  refs: [],
  parents,
  is_merge: false,
  ...extra,
});

const ids = (module: HistoryModule) => module.useHistory.getState().entries.map((entry) => entry.id);

let bridge: FakeBridge;
// The pages the list asks for, apart from the one-entry read of the listing's size at its end.
const isSizeRead = (call: { args: Record<string, unknown> }) => call.args.pageToken === 'at:end' && call.args.limit === 1;
const pageCalls = () => bridge.calls.filter((call) => call.name === 'rpc_history_fetch_page' && !isSizeRead(call));
let fingerprint: string;
let pages: Record<string, unknown[]>;
let status: UseBoundStore<StoreApi<FakeStatus>>;

function setUp() {
  bridge = installFakeBridge();
  fingerprint = 'fp1';
  pages = {};
  bridge.reply('subscribe_history', () => null);
  bridge.reply('rpc_get_history_fingerprint', () => fingerprint);
  bridge.reply('rpc_get_repo_epoch', () => 42);
  bridge.reply('rpc_get_commit_distribution', () => [{ timestamp: 1, count: 2 }]);
  bridge.reply('rpc_history_fetch_page', (args) => pages[String(args.pageToken ?? '')] ?? []);
  status = create<FakeStatus>()(() => ({ repoId: null, changeCount: 0, changes: [] }));
  return createHistoryModule({ status });
}

async function streamed(module: HistoryModule, batches: unknown[][]) {
  for (const batch of batches) bridge.emit('history:update_batch', batch);
  await vi.advanceTimersByTimeAsync(50);
  return ids(module);
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('history stream', () => {
  it('coalesces batches into one flush and never lists an id twice', async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r');
    expect(module.useHistory.getState().loading).toBe(true);
    expect(
      await streamed(module, [
        [record('c3', ['c2']), record('c2', ['c1'])],
        [record('c2', ['c1']), record('c1')],
      ]),
    ).toEqual(['c3', 'c2', 'c1']);
    expect(module.useHistory.getState()).toMatchObject({ loading: false, hasRealtime: true, hasMore: true });
    expect(await streamed(module, [[record('c1')]])).toEqual(['c3', 'c2', 'c1']);
  });

  it('flushes the first page as soon as it is whole, as the core sends it in batches of 50; later batches gather', async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r');
    const chain = (from: number, count: number) => Array.from({ length: count }, (_, at) => record(`c${from - at}`, [`c${from - at - 1}`]));
    bridge.emit('history:update_batch', chain(200, 50));
    expect(ids(module)).toEqual([]);
    bridge.emit('history:update_batch', chain(150, 50));
    // No timer has run: the whole page is drawn at once, in order.
    expect(ids(module)).toEqual(chain(200, 100).map((entry) => entry.commit_id));
    expect(module.useHistory.getState()).toMatchObject({ loading: false, hasMore: true });
    bridge.emit('history:update_batch', chain(100, 50));
    expect(ids(module)).toHaveLength(100);
    await vi.advanceTimersByTimeAsync(50);
    expect(ids(module)).toHaveLength(150);
  });

  it.each([
    { name: 'a batch whose first record names another repository is ignored', batch: [record('x', [], { repo_id: 'other' }), record('y')], expected: [] },
    { name: 'a batch without repository id is taken', batch: [record('x', [], { repo_id: undefined })], expected: ['x'] },
  ])('$name', async ({ batch, expected }) => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r');
    expect(await streamed(module, [batch])).toEqual(expected);
  });

  it('maps missing fields to their defaults', async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r');
    await streamed(module, [[{ repo_id: 'r', commit_id: 'c' }]]);
    expect(module.useHistory.getState().entries[0]).toEqual({
      id: 'c',
      summary: '',
      refs: [],
      parents: [],
      isMerge: false,
      timestamp: 0,
      isWip: false,
      isAiAuthored: false,
    });
  });

  it('passes scope, start token and limit to the subscription, and does not re-listen for the same key', async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r', 'refs/heads/main');
    await streamed(module, [[record('a')]]);
    await module.useHistory.getState().jumpToDate(1700000000);
    await module.useHistory.getState().subscribe('r', 'refs/heads/main', 'ts:1700000000');
    const subscriptions = bridge.calls.filter((call) => call.name === 'subscribe_history').map((call) => call.args);
    expect(subscriptions).toEqual([
      { repoId: 'r', limit: 100, revision: 'refs/heads/main', pageToken: undefined },
      { repoId: 'r', limit: 100, revision: 'refs/heads/main', pageToken: 'ts:1700000000' },
    ]);
  });

  it('shows a stream error and keeps the list', async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r');
    await streamed(module, [[record('a')]]);
    bridge.emit('history:error', { code: 'Internal', message: 'GIT.HISTORY.FAILED: gone', reason: null });
    expect(module.useHistory.getState()).toMatchObject({ error: 'GIT.HISTORY.FAILED: gone', loading: false });
    expect(ids(module)).toEqual(['a']);
  });
});

describe('fingerprint poll and refreshRefs', () => {
  it('replaces the list on a new fingerprint; the selection survives, vanished members go', async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r');
    await streamed(module, [[record('d', ['c']), record('c', ['b']), record('b')]]);
    const history = module.useHistory.getState();
    history.selectCommit('c');
    history.toggleCommitSelection('d');
    history.toggleCommitSelection('b');
    history.setCompareBase('d');
    expect(module.useHistory.getState().selectedCommitIds).toEqual(['c', 'd', 'b']);
    pages[''] = [record('e', ['b']), record('b')];
    await vi.advanceTimersByTimeAsync(2000);
    expect(ids(module)).toEqual(['d', 'c', 'b']);
    fingerprint = 'fp2';
    await vi.advanceTimersByTimeAsync(2000);
    const state = module.useHistory.getState();
    expect(ids(module)).toEqual(['e', 'b']);
    expect([state.selectedCommitId, state.selectedCommitIds, state.compareBaseCommitId, state.historyFingerprint]).toEqual(['b', ['b'], 'd', 'fp2']);
    expect(pageCalls()[0]?.args).toEqual({ repoId: 'r', limit: 100, revision: 'ALL' });
  });

  it('a moved fingerprint (a ref changed, perhaps outside) also asks for the branch, tag, sync, stash and reflog stores; an unchanged one does not', async () => {
    bridge = installFakeBridge();
    fingerprint = 'fp1';
    bridge.reply('subscribe_history', () => null);
    bridge.reply('rpc_get_history_fingerprint', () => fingerprint);
    bridge.reply('rpc_history_fetch_page', () => []);
    const requests: Array<[string, Record<string, boolean>]> = [];
    const scheduler = {
      register: () => () => {},
      requestRepoRefresh: async (repoId: string, flags: Record<string, boolean>) => {
        requests.push([repoId, flags]);
      },
    };
    const module = createHistoryModule({ status: create<FakeStatus>()(() => ({ repoId: null, changeCount: 0, changes: [] })), scheduler });
    await module.useHistory.getState().subscribe('r');
    await vi.advanceTimersByTimeAsync(4000);
    expect(requests).toEqual([]);
    fingerprint = 'fp2';
    await vi.advanceTimersByTimeAsync(2000);
    expect(requests).toEqual([['r', { branches: true, tags: true, sync: true, stashes: true, reflog: true }]]);
    await vi.advanceTimersByTimeAsync(4000);
    expect(requests).toHaveLength(1);

    // A branch made while the first page and the lists are read (before any rows): the poll
    // compares against the fingerprint read before them, so it still sees the move.
    module.useHistory.getState().clear();
    requests.length = 0;
    bridge.calls.length = 0;
    fingerprint = 'fp3';
    const other = createHistoryModule({ status: create<FakeStatus>()(() => ({ repoId: null, changeCount: 0, changes: [] })), scheduler });
    await other.useHistory.getState().subscribe('r');
    await other.useHistory.getState().fingerprintTaken('r');
    const names = bridge.calls.map((call) => call.name);
    expect(names.indexOf('rpc_get_history_fingerprint')).toBeLessThan(names.indexOf('subscribe_history'));
    fingerprint = 'fp4';
    await vi.advanceTimersByTimeAsync(2000);
    expect(requests).toEqual([['r', { branches: true, tags: true, sync: true, stashes: true, reflog: true }]]);
    other.useHistory.getState().clear();
  });

  it('reads the fingerprint once at a time: a tick while a reading is unanswered asks for none', async () => {
    const module = setUp();
    let answer: (value: string) => void = () => {};
    bridge.reply('rpc_get_history_fingerprint', () => new Promise<string>((resolve) => (answer = resolve)));
    const readings = () => bridge.calls.filter((call) => call.name === 'rpc_get_history_fingerprint').length;
    await module.useHistory.getState().subscribe('r');
    await streamed(module, [[record('a')]]);
    // The reading the poll compares against, unanswered for three intervals: the poll waits for it.
    await vi.advanceTimersByTimeAsync(6100);
    expect(readings()).toBe(1);
    answer('fp1');
    // The poll's first reading, unanswered for three intervals: no tick asks for another.
    await vi.advanceTimersByTimeAsync(2000);
    expect(readings()).toBe(2);
    await vi.advanceTimersByTimeAsync(6000);
    expect(readings()).toBe(2);
    answer('fp1');
    await vi.advanceTimersByTimeAsync(2000);
    expect(readings()).toBe(3);
    module.useHistory.getState().clear();
  });

  it('loads epoch and distribution once the fingerprint is known, after the first rows, or after a short wait without them', async () => {
    const metadataCalls = () => bridge.calls.filter((call) => /^rpc_get_(repo_epoch|commit_distribution)$/.test(call.name));
    const shown = { repoEpoch: 42, commitDistribution: [{ timestamp: 1, count: 2 }], historyFingerprint: 'fp1', hasHistoryMetadata: true };
    const module = setUp();
    await module.useHistory.getState().subscribe('r');
    await vi.advanceTimersByTimeAsync(0);
    // Nothing walks the history beside the first page until its rows are here.
    expect(metadataCalls()).toEqual([]);
    await streamed(module, [[record('a')]]);
    expect(module.useHistory.getState()).toMatchObject(shown);
    module.useHistory.getState().clear();

    // A listing that sends no rows (an empty one) has its metadata all the same.
    const empty = setUp();
    await empty.useHistory.getState().subscribe('r');
    await vi.advanceTimersByTimeAsync(500);
    expect(metadataCalls()).toEqual([]);
    await vi.advanceTimersByTimeAsync(600);
    expect(empty.useHistory.getState()).toMatchObject(shown);
  });
});

describe('loadMore', () => {
  const sentTokens = () => pageCalls().map((call) => call.args.pageToken);

  it.each([{ start: undefined }, { start: 'ts:1700000000' }, { start: 'c0ffee' }])(
    'continues a listing started at $start with the token of its last entry and stops at an empty page',
    async ({ start }) => {
      const module = setUp();
      await module.useHistory.getState().subscribe('r', 'ALL', start);
      await streamed(module, [[record('a', [], { page_token: 'T0' }), record('b', ['a'], { page_token: 'T1' })]]);
      pages.T1 = Array.from({ length: 100 }, (_, index) => record(`p${index}`, [], { page_token: `T${index + 2}` }));
      await module.useHistory.getState().loadMore();
      expect(ids(module)).toHaveLength(102);
      expect(module.useHistory.getState().hasMore).toBe(true);
      await module.useHistory.getState().loadMore();
      expect(module.useHistory.getState().hasMore).toBe(false);
      expect(sentTokens()).toEqual(['T1', 'T101']);
      expect(pageCalls().map((call) => call.args.revision)).toEqual(['ALL', 'ALL']);
    },
  );

  it('goes on from the last shown entry: a list restored from the cache, and a page asked for before the first entries arrived', async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r', 'ALL');
    await streamed(module, [[record('a', [], { page_token: 'A1' }), record('b', [], { page_token: 'A2' })]]);
    await module.useHistory.getState().subscribe('r', 'main');
    // Back to the scope: its cached list goes on from its own last entry.
    pages.A2 = [record('c', [], { page_token: 'A3' })];
    await module.useHistory.getState().subscribe('r', 'ALL');
    expect(ids(module)).toEqual(['a', 'b']);
    await module.useHistory.getState().loadMore();
    expect(ids(module)).toEqual(['a', 'b', 'c']);
    // A jump lists from its start, not over the cached list: the page waits for its first entries.
    await module.useHistory.getState().subscribe('r', 'main', 'ts:5');
    expect(module.useHistory.getState()).toMatchObject({ entries: [], loading: true });
    pages.M2 = [record('m3', [], { page_token: 'M3' })];
    const more = module.useHistory.getState().loadMore();
    await streamed(module, [[record('m1', [], { page_token: 'M1' }), record('m2', [], { page_token: 'M2' })]]);
    await more;
    expect(ids(module)).toEqual(['m1', 'm2', 'm3']);
    expect(sentTokens()).toEqual(['A2', 'M2']);
  });

  // A listing of `size` entries served as the core does: at most 1000 a page, each entry with the
  // token of the place after it ("t" and the count so far).
  function serveListing(size: number, prefix = 'e') {
    bridge.reply('rpc_history_fetch_page', (args) => {
      const from = args.pageToken ? Number(String(args.pageToken).slice(1)) : 0;
      const to = Math.min(size, from + Math.min(1000, Number(args.limit)));
      return Array.from({ length: Math.max(0, to - from) }, (_, index) => record(`${prefix}${from + index}`, [], { page_token: `t${from + index + 1}` }));
    });
  }

  it('keeps a selection and a comparison made while the relisting is read', async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r', 'main');
    let answer: (page: unknown[]) => void = () => undefined;
    bridge.reply('rpc_history_fetch_page', () => new Promise((resolve) => (answer = resolve)));
    const relisted = module.useHistory.getState().refreshRefs();
    await vi.advanceTimersByTimeAsync(0);
    module.useHistory.getState().setCompareBase('base');
    module.useHistory.getState().selectCommit('picked');
    answer([record('picked', ['base']), record('base')]);
    await relisted;
    expect(ids(module)).toEqual(['picked', 'base']);
    expect(module.useHistory.getState().compareBaseCommitId).toBe('base');
    expect(module.useHistory.getState().selectedCommitId).toBe('picked');
  });

  it('relists as deep as it was shown, page after page, and goes on from there', async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r', 'main', 'ts:5');
    status.setState({ repoId: 'r', changeCount: 1, changes: [{}] });
    serveListing(5000);
    module.useHistory.setState({
      entries: Array.from({ length: 2500 }, (_, index) => ({
        id: `old${index}`,
        summary: '',
        refs: [],
        parents: [],
        isMerge: false,
        timestamp: 0,
        isWip: false,
        isAiAuthored: false,
      })),
      hasMore: true,
    });
    await module.useHistory.getState().refreshRefs();
    const fetches = () => pageCalls().map((call) => [call.args.pageToken, call.args.limit]);
    expect(fetches()).toEqual([
      [undefined, 1000],
      ['t1000', 1000],
      ['t2000', 500],
    ]);
    expect(ids(module)).toHaveLength(2501);
    expect(ids(module).slice(0, 2)).toEqual(['WIP_NODE', 'e0']);
    expect(module.useHistory.getState().hasMore).toBe(true);
    await module.useHistory.getState().loadMore();
    expect(fetches().at(-1)).toEqual(['t2500', 100]);
    expect(ids(module).at(-1)).toBe('e2599');
  });

  it("loads through to a commit, a time or the end in pages of the core's size, and reveals a commit not loaded yet", async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r');
    // Entry n of the listing is "e<n>", n seconds before the first; a page at a commit holds it in its middle.
    bridge.reply('rpc_history_fetch_page', (args) => {
      const token = String(args.pageToken ?? '');
      const at = /^at:e(\d+)$/.exec(token);
      const from = at ? Math.max(0, Number(at[1]) - 500) : token ? Number(/^walk:(\d+):/.exec(token)?.[1]) : 0;
      const to = Math.min(3500, from + Math.min(1000, Number(args.limit)));
      return Array.from({ length: Math.max(0, to - from) }, (_, index) =>
        record(`e${from + index}`, [], { timestamp: 10_000 - from - index, page_token: `walk:${from + index + 1}:x` }),
      );
    });
    await streamed(module, [
      Array.from({ length: 100 }, (_, index) => record(`e${index}`, [], { timestamp: 10_000 - index, page_token: `walk:${index + 1}:x` })),
    ]);
    const limits = () => pageCalls().map((call) => [call.args.pageToken, call.args.limit]);
    expect(await module.useHistory.getState().loadThrough({ commitId: 'e1500' })).toBe(true);
    expect(limits()).toEqual([
      ['walk:100:x', 1000],
      ['walk:1100:x', 1000],
    ]);
    expect(await module.useHistory.getState().loadThrough({ time: (10_000 - 2500) * 1000 })).toBe(true);
    expect(ids(module)).toHaveLength(3100);
    module.useHistory.getState().requestRevealCommit('e3300');
    await vi.waitFor(() => expect(module.useHistory.getState().selectedCommitId).toBe('e3300'));
    expect(module.useHistory.getState().revealRequest).toMatchObject({ commitId: 'e3300' });
    expect(await module.useHistory.getState().loadThrough({})).toBe(true);
    expect(ids(module)).toHaveLength(3500);
    expect(ids(module).at(-1)).toBe('e3499');
    expect(await module.useHistory.getState().loadThrough({ commitId: 'nowhere' })).toBe(false);
  });

  it('a jump while the list reads a page ahead waits for that page and goes on', async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r');
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    bridge.reply('rpc_history_fetch_page', async (args) => {
      const from = args.pageToken ? Number(String(args.pageToken).slice(1)) : 0;
      if (from === 100) await held;
      const to = Math.min(3000, from + Math.min(1000, Number(args.limit)));
      return Array.from({ length: Math.max(0, to - from) }, (_, index) => record(`e${from + index}`, [], { page_token: `t${from + index + 1}` }));
    });
    await streamed(module, [Array.from({ length: 100 }, (_, index) => record(`e${index}`, [], { page_token: `t${index + 1}` }))]);
    const ahead = module.useHistory.getState().loadMore(200);
    const jump = module.useHistory.getState().loadThrough({ commitId: 'e2500' });
    await vi.advanceTimersByTimeAsync(50);
    release();
    await ahead;
    let done = false;
    void jump.then(() => (done = true));
    for (let n = 0; n < 100 && !done; n += 1) await vi.advanceTimersByTimeAsync(50);
    expect(await jump).toBe(true);
    expect(ids(module)).toContain('e2500');
  });

  it('relists from the top when the listing changed since it began, without an error', async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r');
    await streamed(module, [[record('a', [], { page_token: 'T1' })]]);
    bridge.reply('rpc_history_fetch_page', (args) => {
      if (args.pageToken === 'T1') throw { code: 'FailedPrecondition', message: 'History changed since the listing began', reason: 'LISTING_CHANGED' };
      return [record('new', ['a'], { page_token: 'N1' }), record('a', [], { page_token: 'N2' })];
    });
    await module.useHistory.getState().loadMore();
    expect(ids(module)).toEqual(['new', 'a']);
    expect(module.useHistory.getState()).toMatchObject({ error: null, loadingMore: false, hasMore: false });
  });

  it('goes by the reason, not the words: the same text without it is the failure shown', async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r');
    await streamed(module, [[record('a', [], { page_token: 'T1' })]]);
    bridge.reply('rpc_history_fetch_page', () => {
      throw { code: 'FailedPrecondition', message: 'History changed since the listing began', reason: null };
    });
    await module.useHistory.getState().loadMore();
    expect(ids(module)).toEqual(['a']);
    expect(module.useHistory.getState()).toMatchObject({ error: 'History changed since the listing began', loadingMore: false });
  });

  it('drops a page that arrives after the listing was listed again', async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r');
    await streamed(module, [[record('a', [], { page_token: 'T1' })]]);
    let answer: (value: unknown) => void = () => {};
    bridge.reply('rpc_history_fetch_page', (args) =>
      args.pageToken === 'T1' ? new Promise((resolve) => (answer = resolve)) : [record('b', [], { page_token: 'U1' })],
    );
    const more = module.useHistory.getState().loadMore();
    await module.useHistory.getState().refreshRefs();
    answer(Array.from({ length: 100 }, (_, index) => record(`stale${index}`)));
    await more;
    expect(ids(module)).toEqual(['b']);
  });

  it.each([
    { name: 'without a repository', prepare: async (_module: HistoryModule) => {} },
    {
      name: 'when there are no more pages',
      prepare: async (module: HistoryModule) => {
        await module.useHistory.getState().subscribe('r');
        await streamed(module, [[record('a')]]);
        module.useHistory.setState({ hasMore: false });
      },
    },
    {
      name: 'while a page is loading',
      prepare: async (module: HistoryModule) => {
        await module.useHistory.getState().subscribe('r');
        await streamed(module, [[record('a')]]);
        module.useHistory.setState({ loadingMore: true });
      },
    },
    {
      name: 'with only the uncommitted entry listed',
      prepare: async (module: HistoryModule) => {
        await module.useHistory.getState().subscribe('r');
        // The stream ended without entries.
        module.useHistory.setState({
          hasMore: true,
          loading: false,
          entries: [{ id: 'WIP_NODE', summary: '', refs: [], parents: [], isMerge: false, timestamp: 0, isWip: true, isAiAuthored: false }],
        });
      },
    },
  ])('does nothing $name', async ({ prepare }) => {
    const module = setUp();
    await prepare(module);
    await module.useHistory.getState().loadMore();
    expect(pageCalls()).toHaveLength(0);
  });
});

describe('uncommitted entry', () => {
  it('is first exactly while the status store shows changes and a real entry is listed', async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r');
    status.setState({ repoId: 'r', changeCount: 1, changes: [{}] });
    expect(ids(module)).toEqual([]);
    await streamed(module, [[record('b', ['a']), record('a')]]);
    expect(ids(module)).toEqual(['WIP_NODE', 'b', 'a']);
    expect(module.useHistory.getState().entries[0]).toMatchObject({ summary: 'Uncommitted Changes', author: 'You', parents: ['b'], isWip: true });
    // A later batch lengthens the list behind the same rows, the uncommitted one included.
    const before = module.useHistory.getState().entries;
    await streamed(module, [[record('z')]]);
    const after = module.useHistory.getState().entries;
    expect(after.map((entry) => entry.id)).toEqual(['WIP_NODE', 'b', 'a', 'z']);
    expect(before.every((entry, row) => after[row] === entry)).toBe(true);
    module.useHistory.getState().selectCommit('WIP_NODE');
    module.useHistory.getState().setCompareBase('WIP_NODE');
    status.setState({ repoId: 'r', changeCount: 0, changes: [] });
    expect(ids(module)).toEqual(['b', 'a', 'z']);
    expect(module.useHistory.getState()).toMatchObject({ selectedCommitId: null, selectedCommitIds: [], compareBaseCommitId: null });
  });
});

describe('selection rules', () => {
  const order = ['A', 'B', 'C', 'D'];
  it.each([
    { name: 'B to D', from: 'B', to: 'D', ids: ['B', 'C', 'D'], primary: 'D' },
    { name: 'D back to B', from: 'D', to: 'B', ids: ['C', 'D', 'B'], primary: 'B' },
    { name: 'from nothing', from: null, to: 'C', ids: ['C'], primary: 'C' },
    { name: 'to an id not in the order', from: 'A', to: 'Z', ids: ['Z'], primary: 'Z' },
  ])('extends $name', ({ from, to, ids: expected, primary }) => {
    const selection = extendSelection({ selectedCommitId: from, selectedCommitIds: from ? [from] : [] }, to, order);
    expect(selection).toEqual({ selectedCommitId: primary, selectedCommitIds: expected });
  });

  it('toggling the primary away makes the last remaining member primary', () => {
    const selection = toggleSelection({ selectedCommitId: 'C', selectedCommitIds: ['A', 'B', 'C'] }, 'C');
    expect(selection).toEqual({ selectedCommitId: 'B', selectedCommitIds: ['A', 'B'] });
  });

  it('reveals a reference by its short or full name', async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r');
    await streamed(module, [[record('b', [], { refs: ['refs/remotes/origin/main'] }), record('a', [], { refs: ['refs/heads/topic'] })]]);
    module.useHistory.getState().requestRevealRef('topic');
    expect(module.useHistory.getState()).toMatchObject({
      selectedCommitId: 'a',
      revealRequest: { refName: 'topic', behavior: 'smooth', allowScopeExpand: true },
    });
    module.useHistory.getState().requestRevealRef('refs/remotes/origin/main');
    const request = module.useHistory.getState().revealRequest!;
    expect(module.useHistory.getState().selectedCommitId).toBe('b');
    module.useHistory.getState().acknowledgeRevealRequest(request.nonce - 1);
    expect(module.useHistory.getState().revealRequest).not.toBeNull();
    module.useHistory.getState().acknowledgeRevealRequest(request.nonce);
    expect(module.useHistory.getState().revealRequest).toBeNull();
  });
});

describe('stored workspace and initial scope', () => {
  it('stores scope and selection by path key, never the uncommitted entry, and writes only changed text', async () => {
    const module = setUp();
    module.rememberHistoryRepoPath('r', '/work/Repo/');
    const writes = vi.spyOn(Storage.prototype, 'setItem');
    await module.useHistory.getState().subscribe('r', 'refs/heads/main');
    module.useHistory.getState().selectCommit('WIP_NODE');
    module.useHistory.getState().selectCommit('abc');
    const before = writes.mock.calls.length;
    for (let row = 0; row < 1000; row++) module.useHistory.getState().setHoveredCommit(`row${row}`);
    expect(writes.mock.calls.length).toBe(before);
    expect(JSON.parse(window.localStorage.getItem(HISTORY_WORKSPACE_KEY)!)).toEqual({
      version: 1,
      workspaces: { '/work/Repo': { currentRevision: 'refs/heads/main', selectedCommitId: 'abc', compareBaseCommitId: null } },
    });
    writes.mockRestore();
  });

  it('seeds the selection from the stored record when nothing is cached', async () => {
    window.localStorage.setItem(
      HISTORY_WORKSPACE_KEY,
      JSON.stringify({ version: 1, workspaces: { 'c:/src/repo': { currentRevision: 'dev', selectedCommitId: 'keep', compareBaseCommitId: 'base' } } }),
    );
    const module = setUp();
    module.rememberHistoryRepoPath('r', 'C:\\src\\Repo\\');
    expect(module.initialHistoryRevision('r', 'C:\\src\\Repo')).toBe('dev');
    await module.useHistory.getState().subscribe('r', 'dev');
    expect(module.useHistory.getState()).toMatchObject({ selectedCommitId: 'keep', compareBaseCommitId: 'base' });
  });

  it.each([
    { name: 'an unreadable record counts as empty', text: '{not json', expected: 'ALL' },
    { name: 'a stored empty scope is used as it is', text: JSON.stringify({ version: 1, workspaces: { '/p': { currentRevision: '' } } }), expected: '' },
    { name: 'a record without the key gives all', text: JSON.stringify({ version: 1, workspaces: { '/p': {} } }), expected: 'ALL' },
  ])('$name', ({ text, expected }) => {
    window.localStorage.setItem(HISTORY_WORKSPACE_KEY, text);
    expect(setUp().initialHistoryRevision('r', '/p')).toBe(expected);
  });

  it('prefers the shown scope, then the latest cached snapshot, over the stored record', async () => {
    window.localStorage.setItem(HISTORY_WORKSPACE_KEY, JSON.stringify({ version: 1, workspaces: { '/p': { currentRevision: 'stored' } } }));
    const module = setUp();
    await module.useHistory.getState().subscribe('r', 'shown');
    await streamed(module, [[record('a')]]);
    expect(module.initialHistoryRevision('r', '/p')).toBe('shown');
    await module.useHistory.getState().subscribe('other');
    expect(module.initialHistoryRevision('r', '/p')).toBe('shown');
    expect(module.initialHistoryRevision('fresh', '/p')).toBe('stored');
  });
});

describe('the state a history subscription starts from', () => {
  const cached: Snapshot = {
    entries: [mapHistoryRecord(record('c1'))],
    hasMore: true,
    selectedCommitId: 'c1',
    compareBaseCommitId: 'b1',
    currentRevision: null,
    repoEpoch: 7,
    commitDistribution: [],
    historyFingerprint: 'snap',
    hasHistoryMetadata: true,
  };
  const shownOther = { ...EMPTY_DATA(), repoId: 'other', repoEpoch: 3, historyFingerprint: 'other', listingSize: 40 };
  const shownSame = { ...EMPTY_DATA(), repoId: 'r', repoEpoch: 3, historyFingerprint: 'live', listingSize: 40 };
  it.each([
    [
      'the cached scope',
      shownOther,
      cached,
      undefined,
      null,
      { entries: 1, loading: false, hasMore: true, selected: ['c1'], epoch: 7, fingerprint: 'snap', size: null },
    ],
    [
      'the stored workspace',
      shownOther,
      undefined,
      { selectedCommitId: 's1' },
      null,
      { entries: 0, loading: true, hasMore: false, selected: ['s1'], epoch: 0, fingerprint: null, size: null },
    ],
    [
      'a start within the listing',
      shownOther,
      cached,
      undefined,
      'at:5',
      { entries: 0, loading: true, hasMore: false, selected: ['c1'], epoch: 7, fingerprint: 'snap', size: null },
    ],
    [
      'the same repository',
      shownSame,
      cached,
      undefined,
      null,
      { entries: 1, loading: false, hasMore: true, selected: ['c1'], epoch: 3, fingerprint: 'live', size: 40 },
    ],
    [
      'the same repository from a start',
      shownSame,
      undefined,
      undefined,
      'at:5',
      { entries: 0, loading: true, hasMore: false, selected: [], epoch: 3, fingerprint: 'live', size: null },
    ],
  ])('from %s', (_name, state, snapshot, stored, startToken, expected) => {
    const start = historyStartingState(state, snapshot, stored, 'r', null, startToken);
    expect({
      entries: start.entries?.length,
      loading: start.loading,
      hasMore: start.hasMore,
      selected: start.selectedCommitIds,
      epoch: start.repoEpoch,
      fingerprint: start.historyFingerprint,
      size: start.listingSize,
    }).toEqual(expected);
  });
});
