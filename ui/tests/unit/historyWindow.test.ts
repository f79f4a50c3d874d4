// The history store's window on a listing longer than the entry limit: it moves down and up the
// listing instead of stopping at the limit, and jumps (the end, the top, a commit, a date) read the
// entries at their place. The core is played by a listing that answers page tokens as the core does.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { create } from 'zustand';
import {
  appendToWindow,
  HISTORY_ENTRY_LIMIT,
  listingPosition,
  placePage,
  prependToWindow,
  windowStart,
  type HistoryEntry,
} from '../../src/session/history/historyEntries';
import { createHistoryModule, type HistoryModule } from '../../src/session/history/historyStore';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

const TOTAL = 250_000;
const FIRST_TIME = 2_000_000_000;
// Entry n of the listing is "c<n>", made n minutes before the newest.
const timeOf = (n: number) => FIRST_TIME - n * 60;
const recordAt = (n: number) => ({
  repo_id: 'r',
  commit_id: `c${n}`,
  summary: `commit ${n}`,
  author: 'Ann',
  timestamp: timeOf(n),
  refs: [],
  parents: n + 1 < TOTAL ? [`c${n + 1}`] : [],
  is_merge: false,
  page_token: `walk:${n + 1}:c${n}:snap:rALL`,
});

/** The first entry of the page a token asks for, as the core places it. */
function pageStart(token: string, limit: number): number {
  const centred = (at: number) => Math.min(Math.max(0, TOTAL - limit), Math.max(0, at - Math.floor(limit / 2)));
  if (!token) return 0;
  const walk = /^walk:(\d+):/.exec(token);
  if (walk) return Number(walk[1]);
  if (token === 'at:end') return Math.max(0, TOTAL - limit);
  const commit = /^at:c(\d+)$/.exec(token);
  if (commit) return centred(Number(commit[1]));
  const time = /^at:@(\d+)$/.exec(token);
  if (time) return centred(Math.min(TOTAL - 1, Math.max(0, Math.ceil((FIRST_TIME - Number(time[1])) / 60))));
  const position = /^at:(\d+)$/.exec(token);
  if (position) return Number(position[1]);
  if (token.startsWith('at:')) throw { code: 'NotFound', message: 'Commit is not in this history listing', reason: 'NOT_IN_LISTING' };
  throw new Error(`token ${token}`);
}

let bridge: FakeBridge;
// The pages the list asks for, apart from the one-entry read of the listing's size at its end.
const isSizeRead = (call: { args: Record<string, unknown> }) => call.args.pageToken === 'at:end' && call.args.limit === 1;
const pageCalls = () => bridge.calls.filter((call) => call.name === 'rpc_history_fetch_page' && !isSizeRead(call));
let changes: number;

function setUp(): HistoryModule {
  bridge = installFakeBridge();
  changes = 0;
  bridge.reply('subscribe_history', () => null);
  bridge.reply('rpc_get_history_fingerprint', () => 'fp');
  bridge.reply('rpc_get_repo_epoch', () => 0);
  bridge.reply('rpc_get_commit_distribution', () => []);
  bridge.reply('rpc_history_fetch_page', (args) => {
    const limit = Number(args.limit);
    const from = pageStart(String(args.pageToken ?? ''), limit);
    const to = Math.min(TOTAL, from + limit);
    return Array.from({ length: Math.max(0, to - from) }, (_, index) => recordAt(from + index));
  });
  const status = create(() => ({ repoId: 'r', changeCount: changes, changes: [] as unknown[] }));
  return createHistoryModule({ status: { getState: () => ({ ...status.getState(), changeCount: changes }), subscribe: status.subscribe } });
}

async function subscribed(module: HistoryModule) {
  await module.useHistory.getState().subscribe('r', 'ALL');
  bridge.emit(
    'history:update_batch',
    Array.from({ length: 100 }, (_, n) => recordAt(n)),
  );
  await vi.advanceTimersByTimeAsync(50);
}

const real = (module: HistoryModule) => module.useHistory.getState().entries.filter((entry) => !entry.isWip);
const tokens = () => pageCalls().map((call) => String(call.args.pageToken ?? ''));
/** The shown window as the places of its first and last entries, and whether they run without a gap. */
function span(module: HistoryModule) {
  const shown = real(module);
  const contiguous = shown.every((entry, index) => entry.position === (shown[0].position ?? 0) + index);
  return { first: shown[0]?.position, last: shown.at(-1)?.position, count: shown.length, contiguous };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('window arithmetic', () => {
  const entry = (n: number): HistoryEntry => ({
    id: `c${n}`,
    summary: '',
    refs: [],
    parents: [],
    isMerge: false,
    timestamp: 0,
    isWip: false,
    isAiAuthored: false,
    position: n,
  });
  const run = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, index) => entry(from + index));
  const places = (entries: HistoryEntry[]) => [entries[0]?.position, entries.at(-1)?.position, entries.length];

  it.each([
    { token: 'walk:1:abc:s:rALL', position: 0 },
    { token: 'walk:240001:abc:s:rmain', position: 240_000 },
    { token: 'walk:0:abc:s:r', position: undefined },
    { token: 'skip:5', position: undefined },
    { token: 't100', position: undefined },
  ])('reads the place of the entry before $token', ({ token, position }) => {
    expect(listingPosition(token)).toBe(position);
  });

  it.each([
    { name: 'a page after the window, past the limit, moves the window down', update: () => appendToWindow(run(0, 9), run(10, 14), 10), expected: [5, 14, 10] },
    { name: 'a page above the window, past the limit, moves it up', update: () => prependToWindow(run(10, 19), run(5, 9), 10), expected: [5, 14, 10] },
    { name: 'a page that touches the window from below joins it', update: () => placePage(run(0, 4), run(5, 7), 10), expected: [0, 7, 8] },
    { name: 'a page that overlaps the window from above joins it', update: () => placePage(run(5, 9), run(2, 6), 10), expected: [2, 9, 8] },
    { name: 'a page far below replaces the window', update: () => placePage(run(0, 9), run(500, 504), 10), expected: [500, 504, 5] },
    {
      name: 'a joined page past the limit keeps the page and lets the far side go',
      update: () => placePage(run(0, 9), run(10, 13), 10),
      expected: [4, 13, 10],
    },
  ])('$name', ({ update, expected }) => {
    expect(places(update().entries)).toEqual(expected);
  });
});

describe('a window on a 250,000-entry listing', () => {
  it('pages down past the entry limit without stopping, and never asks for the same page twice', async () => {
    const module = setUp();
    await subscribed(module);
    for (let page = 0; page < 102; page += 1) await module.useHistory.getState().loadMore(1000);
    const shown = span(module);
    expect(shown).toMatchObject({ count: HISTORY_ENTRY_LIMIT, last: 102_099, contiguous: true });
    expect(new Set(tokens()).size).toBe(tokens().length);
  });

  it('End lands on the root, Home back on the newest, each with one page read at its place', async () => {
    const module = setUp();
    await subscribed(module);
    changes = 1;
    module.useHistory.getState().checkWipStatus();
    expect(module.useHistory.getState().entries[0].isWip).toBe(true);
    expect(await module.useHistory.getState().jumpTo({ edge: 'end' })).toBe(`c${TOTAL - 1}`);
    expect(module.useHistory.getState()).toMatchObject({ selectedCommitId: `c${TOTAL - 1}`, hasMore: false, revealRequest: { commitId: `c${TOTAL - 1}` } });
    expect(span(module)).toMatchObject({ first: TOTAL - 1000, last: TOTAL - 1, contiguous: true });
    // The uncommitted entry belongs above the newest commit, not above a window deep down.
    expect(module.useHistory.getState().entries[0].isWip).toBe(false);
    expect(tokens()).toEqual(['at:end']);
    // Held already: a second End reads nothing.
    await module.useHistory.getState().jumpTo({ edge: 'end' });
    expect(tokens()).toHaveLength(1);
    expect(await module.useHistory.getState().jumpTo({ edge: 'start' })).toBe('c0');
    expect(span(module)).toMatchObject({ first: 0, contiguous: true });
    expect(module.useHistory.getState().entries[0].isWip).toBe(true);
  });

  it.each([
    { name: 'a commit 240,000 deep', jump: (m: HistoryModule) => m.useHistory.getState().jumpTo({ commitId: 'c240000' }), landed: 'c240000' },
    { name: 'a reveal request for a commit not loaded', jump: (m: HistoryModule) => m.useHistory.getState().requestRevealCommit('c240000'), landed: 'c240000' },
    { name: 'a date of the listing', jump: (m: HistoryModule) => m.useHistory.getState().jumpToDate(timeOf(180_000)), landed: 'c180000' },
    { name: 'a date between two commits', jump: (m: HistoryModule) => m.useHistory.getState().jumpToDate(timeOf(180_000) + 30), landed: 'c180000' },
    { name: 'a date older than the root', jump: (m: HistoryModule) => m.useHistory.getState().jumpToDate(1), landed: `c${TOTAL - 1}` },
  ])('a jump to $name selects it with the entries around it', async ({ jump, landed }) => {
    const module = setUp();
    await subscribed(module);
    await jump(module);
    await vi.waitFor(() => expect(module.useHistory.getState().selectedCommitId).toBe(landed));
    expect(real(module).some((entry) => entry.id === landed)).toBe(true);
    expect(span(module).contiguous).toBe(true);
    expect(module.useHistory.getState().revealRequest?.commitId).toBe(landed);
  });

  it('a reveal request for a commit the listing does not hold says so, without a history error', async () => {
    const module = setUp();
    await subscribed(module);
    module.useHistory.getState().requestRevealCommit('elsewhere');
    await vi.waitFor(() => expect(module.useHistory.getState().revealRequest?.missing).toBe(true));
    expect(module.useHistory.getState()).toMatchObject({ error: null, selectedCommitId: null });
    expect(span(module)).toMatchObject({ first: 0, count: 100 });
  });

  it('goes on down and up from a window placed deep in the listing, and refreshes it at its place', async () => {
    const module = setUp();
    await subscribed(module);
    await module.useHistory.getState().jumpTo({ commitId: 'c150000' });
    expect(span(module)).toMatchObject({ first: 149_500, last: 150_499 });
    expect(windowStart(module.useHistory.getState().entries)).toBe(149_500);
    await module.useHistory.getState().loadMore(1000);
    await module.useHistory.getState().loadEarlier(1000);
    expect(span(module)).toMatchObject({ first: 148_500, last: 151_499, contiguous: true });
    // A stream batch of the listing's top does not land below a window placed deeper.
    bridge.emit('history:update_batch', [recordAt(0)]);
    await vi.advanceTimersByTimeAsync(50);
    expect(span(module)).toMatchObject({ first: 148_500, contiguous: true });
    await module.useHistory.getState().refreshRefs();
    expect(tokens().at(-3)).toBe('at:148500');
    expect(span(module)).toMatchObject({ first: 148_500, last: 151_499, contiguous: true });
  });
});

describe('the whole listing under the scrollbar', () => {
  it('knows the listing size from one entry read at its end, once the first entries are here', async () => {
    const module = setUp();
    await module.useHistory.getState().subscribe('r', 'ALL');
    expect(module.useHistory.getState().listingSize).toBeNull();
    await subscribed(module);
    await vi.waitFor(() => expect(module.useHistory.getState().listingSize).toBe(TOTAL));
    expect(bridge.calls.filter((call) => call.name === 'rpc_history_fetch_page' && isSizeRead(call))).toHaveLength(1);
    expect(module.useHistory.getState().selectedCommitId).toBeNull();
  });

  it('reads the page where a scroll stops, at whole pages, and nothing for a place it holds', async () => {
    const module = setUp();
    await subscribed(module);
    await module.useHistory.getState().loadAt(200_123);
    expect(tokens()).toEqual(['at:200000']);
    expect(span(module)).toMatchObject({ first: 200_000, last: 200_999, contiguous: true });
    expect(module.useHistory.getState()).toMatchObject({ selectedCommitId: null, revealRequest: null, hasMore: true });
    await module.useHistory.getState().loadAt(200_999);
    // The page below joins the window: the list goes on from there as it scrolls.
    await module.useHistory.getState().loadAt(201_000);
    expect(tokens()).toEqual(['at:200000', 'at:201000']);
    expect(span(module)).toMatchObject({ first: 200_000, last: 201_999, contiguous: true });
    // The last page ends the listing: nothing follows it.
    await module.useHistory.getState().loadAt(TOTAL - 1);
    expect(module.useHistory.getState()).toMatchObject({ hasMore: false, listingSize: TOTAL });
  });

  it('lands only the latest of two places asked for, and asks for neither again', async () => {
    const module = setUp();
    await subscribed(module);
    const answers = new Map<string, () => void>();
    const serve = bridge.reply.bind(bridge);
    const respond = (args: Record<string, unknown>) => {
      const from = pageStart(String(args.pageToken ?? ''), Number(args.limit));
      return Array.from({ length: Math.min(Number(args.limit), TOTAL - from) }, (_, index) => recordAt(from + index));
    };
    serve('rpc_history_fetch_page', (args) => new Promise((resolve) => answers.set(String(args.pageToken), () => resolve(respond(args)))));
    const first = module.useHistory.getState().loadAt(50_000);
    const second = module.useHistory.getState().loadAt(120_500);
    await vi.waitFor(() => expect(answers.size).toBe(2));
    answers.get('at:120000')?.();
    await second;
    answers.get('at:50000')?.();
    await first;
    expect(span(module)).toMatchObject({ first: 120_000, last: 120_999 });
    await module.useHistory.getState().loadAt(120_700);
    expect(tokens()).toEqual(['at:50000', 'at:120000']);
  });
});
