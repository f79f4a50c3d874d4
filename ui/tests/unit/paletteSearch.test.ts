import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { checkoutResults, createPaletteSearch } from '../../src/frame/palette/paletteStore';
import { paletteMatch } from '../../src/frame/palette/paletteMatch';
import { isPaletteShortcut, type PaletteKey } from '../../src/frame/palette/shortcut';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const hit = (title: string) => ({ kind: 'file', title, subtitle: 'File', detail: null, key: `file:${title}` });

describe('palette search', () => {
  let now = 0;
  beforeEach(() => {
    now = 1_000;
  });

  it('answers a repeated query from the cache for 15 s, then asks again', async () => {
    const call = vi.fn(async () => [hit('a.txt')]);
    const store = createPaletteSearch(call as never, () => now);
    await store.getState().search('r1', ' abc ');
    await store.getState().search('r1', 'abc');
    expect(call).toHaveBeenCalledTimes(1);
    expect(store.getState().results.map((result) => result.title)).toEqual(['a.txt']);
    now += 15_001;
    await store.getState().search('r1', 'abc');
    expect(call).toHaveBeenCalledTimes(2);
    expect(call).toHaveBeenLastCalledWith('rpc_search_global', { repoId: 'r1', query: 'abc' });
  });

  it('shares one in-flight call between two searches of the same key', async () => {
    const answer = deferred<unknown>();
    const call = vi.fn(() => answer.promise);
    const first = createPaletteSearch(call as never, () => now);
    const a = first.getState().search('r1', 'abc');
    const b = first.getState().search('r1', 'abc');
    answer.resolve([hit('x')]);
    await Promise.all([a, b]);
    expect(call).toHaveBeenCalledTimes(1);
    expect(first.getState().results).toHaveLength(1);
  });

  it('drops a late answer for "abc" after "abd" was asked', async () => {
    const answers = new Map([
      ['abc', deferred<unknown>()],
      ['abd', deferred<unknown>()],
    ]);
    const call = vi.fn((_name: string, args: Record<string, unknown>) => answers.get(args.query as string)!.promise);
    const store = createPaletteSearch(call as never, () => now);
    const slow = store.getState().search('r1', 'abc');
    const fast = store.getState().search('r1', 'abd');
    answers.get('abd')!.resolve([hit('new')]);
    await fast;
    answers.get('abc')!.resolve([hit('old')]);
    await slow;
    expect(store.getState().query).toBe('abd');
    expect(store.getState().results.map((result) => result.title)).toEqual(['new']);
  });

  it('a failure gives empty results and the error text; no repository or a blank query asks nothing', async () => {
    const call = vi.fn(async () => {
      throw 'search service down';
    });
    const store = createPaletteSearch(call as never, () => now);
    await store.getState().search('r1', 'abc');
    expect(store.getState()).toMatchObject({ results: [], loading: false, error: 'search service down' });
    await store.getState().search(null, 'abc');
    await store.getState().search('r1', '   ');
    expect(call).toHaveBeenCalledTimes(1);
    expect(store.getState().error).toBeNull();
  });

  it('"checkout feat" asks the core for one page of the branches holding the text; each text is asked once per 15 s', async () => {
    const page = (refs: string[]) => ({
      branches: refs.map((ref) => ({ full_ref: ref, is_remote: ref.startsWith('refs/remotes/') })),
      next_cursor: 'x',
      total: 9,
    });
    const call = vi.fn(async (_command: string, args: { query: string }) =>
      args.query ? page(['refs/heads/feature/Login', 'refs/heads/FEAT-2', 'refs/remotes/origin/HEAD']) : page(['refs/heads/main', 'refs/heads/fix']),
    );
    const store = createPaletteSearch(call as never, () => now);
    await store.getState().search('r1', 'checkout feat');
    expect(store.getState().results.map((result) => result.title)).toEqual(['refs/heads/feature/Login', 'refs/heads/FEAT-2']);
    expect(store.getState().results[0]).toMatchObject({
      kind: 'branch',
      subtitle: 'Branch',
      detail: 'Checkout this branch',
      key: 'branch-refs/heads/feature/Login',
    });
    await store.getState().search('r1', 'checkout FEAT ');
    await store.getState().search('r1', 'Checkout');
    expect(store.getState().results).toHaveLength(2);
    expect(call.mock.calls).toEqual([
      ['rpc_repo_list_branch_page', { repoId: 'r1', scope: 3, query: 'feat', limit: 50 }],
      ['rpc_repo_list_branch_page', { repoId: 'r1', scope: 3, query: '', limit: 50 }],
    ]);
    expect(checkoutResults('checkout   ', ['a'])).toHaveLength(1);
  });

  it('clear drops an answer that arrives afterwards', async () => {
    const answer = deferred<unknown>();
    const store = createPaletteSearch((() => answer.promise) as never, () => now);
    const pending = store.getState().search('r1', 'abc');
    store.getState().clear();
    answer.resolve([hit('late')]);
    await pending;
    expect(store.getState()).toMatchObject({ results: [], query: '', loading: false });
  });
});

describe('palette search with the page timers', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('expires the cache by the clock', async () => {
    const call = vi.fn(async () => [hit('a')]);
    const store = createPaletteSearch(call as never);
    await store.getState().search('r1', 'q');
    vi.advanceTimersByTime(14_000);
    await store.getState().search('r1', 'q');
    expect(call).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1_500);
    await store.getState().search('r1', 'q');
    expect(call).toHaveBeenCalledTimes(2);
  });
});

describe('palette keys', () => {
  const field = document.createElement('input');
  const text = document.createElement('p');
  const editable = document.createElement('div');
  editable.setAttribute('contenteditable', 'true');
  document.body.append(field, text, editable);
  const key = (partial: Partial<PaletteKey>): PaletteKey => ({
    key: '',
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    defaultPrevented: false,
    target: text,
    ...partial,
  });

  it.each([
    ['Ctrl+K on text', key({ key: 'k', ctrlKey: true }), true],
    ['Ctrl+K in a field', key({ key: 'k', ctrlKey: true, target: field }), true],
    ['Ctrl+K already handled', key({ key: 'K', ctrlKey: true, defaultPrevented: true }), true],
    ['Command+K', key({ key: 'k', metaKey: true }), true],
    ['"/" on text', key({ key: '/' }), true],
    ['"/" in a field', key({ key: '/', target: field }), false],
    ['"/" in editable content', key({ key: '/', target: editable }), false],
    ['"/" taken by the history panel', key({ key: '/', defaultPrevented: true }), false],
    ['plain k', key({ key: 'k' }), false],
  ])('%s', (_name, event, expected) => {
    expect(isPaletteShortcut(event)).toBe(expected);
  });
});

describe('palette list matching', () => {
  const fetch = ['Fetch', 'Fetch remote refs without changing the current branch.'];
  const review = ['Switch to Review Mode'];
  const rows = ['Set Commit Rows: Compact', 'Fit more commits on screen.'];
  it.each([
    ['two words in order', 'switch review', review, true],
    ['two words out of order and in another case', 'MODE review', review, true],
    ['a word of the hint', 'fetch remote', fetch, true],
    ['parts of words', 'comm comp', rows, true],
    ['one word missing', 'switch security', review, false],
    ['a word spanning two words is not a match', 'switchreview', review, false],
    ['a Japanese title', 'フェッチ', ['フェッチ'], true],
  ])('%s', (_name, typed, texts, matches) => {
    expect(paletteMatch(typed, texts) > 0).toBe(matches);
  });

  it('ranks words that start a word above words inside one', () => {
    expect(paletteMatch('rows', rows)).toBeGreaterThan(paletteMatch('ows', rows));
  });
});
