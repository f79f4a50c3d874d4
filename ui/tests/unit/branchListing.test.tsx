import { act, renderHook, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { SCOPE_REMOTE } from '../../src/session/refs/branchPages';
import { useBranchListing } from '../../src/session/refs/branchListing';
import { useBranches } from '../../src/session/refs/referenceStores';
import { branchPageCore } from './branchPageCore';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

const pulls = Array.from({ length: 5000 }, (_, i) => ({ full_ref: `refs/remotes/origin/pr/${i}` }));
const upstream = Array.from({ length: 30 }, (_, i) => ({ full_ref: `refs/remotes/upstream/pr/${i}` }));

describe('a scrolled list of branches', () => {
  let bridge: FakeBridge;
  let core: ReturnType<typeof branchPageCore>;
  beforeEach(() => {
    bridge = installFakeBridge();
    core = branchPageCore([...pulls, ...upstream, { full_ref: 'refs/remotes/origin/HEAD' }]);
    bridge.reply('rpc_repo_list_branch_page', core.answer);
    useBranches.setState({ repoId: 'r', generation: 1 });
  });

  it('reads the first page, the next when asked, the held pages again when the branches change, and starts over for a new text', async () => {
    const { result, rerender } = renderHook(
      ({ query }) => useBranchListing('r', { scope: SCOPE_REMOTE, query: query || 'refs/remotes/origin/', pageSize: 200 }),
      {
        initialProps: { query: '' },
      },
    );
    await waitFor(() => expect(result.current.items).toHaveLength(200));
    expect([result.current.total, result.current.complete]).toEqual([5001, false]);
    act(() => result.current.more());
    await waitFor(() => expect(result.current.items).toHaveLength(400));
    // Asked again while a page is read: one page, not two.
    act(() => {
      result.current.more();
      result.current.more();
    });
    await waitFor(() => expect(result.current.items).toHaveLength(600));
    expect(core.served.calls).toBe(3);

    act(() => useBranches.setState({ generation: 2 }));
    await waitFor(() => expect(core.served.calls).toBe(6));
    expect(result.current.items).toHaveLength(600);
    expect(new Set(result.current.items.map((item) => item.fullRef)).size).toBe(600);

    rerender({ query: 'PR/4999' });
    await waitFor(() => expect(result.current.query).toBe('PR/4999'));
    await waitFor(() => expect(result.current.items.map((item) => item.fullRef)).toEqual(['refs/remotes/origin/pr/4999']));
    expect(result.current.complete).toBe(true);
    expect(core.served.entries).toBeLessThan(1300);
  });

  it('a list read after a branch load was asked for is not read again when that load lands; a list read before it is', async () => {
    let release = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    const reads = new Map<string, number>();
    bridge.reply('rpc_repo_list_branch_page', async (args) => {
      // The store's own pages wait; the lists' pages are counted by their text.
      if (args.limit !== 200) await gate;
      else reads.set(String(args.query), (reads.get(String(args.query)) ?? 0) + 1);
      return core.answer(args);
    });
    // The store shows what its latest load read.
    useBranches.setState({ generation: useBranches.getState().loadsRequested() });
    const list = (query: string) => () => useBranchListing('r', { scope: SCOPE_REMOTE, query, pageSize: 200 });
    const before = renderHook(list('refs/remotes/origin/'));
    await waitFor(() => expect(before.result.current.items).toHaveLength(200));
    let loaded: Promise<void> = Promise.resolve();
    act(() => {
      loaded = useBranches.getState().load('r');
    });
    const after = renderHook(list('refs/remotes/upstream/'));
    await waitFor(() => expect(after.result.current.items).toHaveLength(30));
    release();
    await act(() => loaded);
    await waitFor(() => expect(reads.get('refs/remotes/origin/')).toBe(2));
    // A while for a second reading to show, were one asked for.
    await act(() => new Promise((resolve) => setTimeout(resolve, 30)));
    expect(reads.get('refs/remotes/upstream/')).toBe(1);
    expect(after.result.current.items).toHaveLength(30);
    // The next load, asked for after both lists read, has both read again.
    await act(() => useBranches.getState().load('r'));
    await waitFor(() => expect(reads.get('refs/remotes/upstream/')).toBe(2));
    expect(reads.get('refs/remotes/origin/')).toBe(3);
  });

  it('a list that keeps one remote of a filtered listing reads on past pages that bring none of its own', async () => {
    const keep = (detail: { fullRef: string }) => detail.fullRef.startsWith('refs/remotes/upstream/');
    const { result } = renderHook(() => useBranchListing('r', { scope: SCOPE_REMOTE, query: 'pr/', keep, pageSize: 1000 }));
    await waitFor(() => expect(result.current.items).toHaveLength(30));
    expect(result.current.items[0].fullRef).toBe('refs/remotes/upstream/pr/0');
    expect([result.current.total, result.current.dropped, result.current.complete]).toEqual([5030, 5000, true]);
  });
});
