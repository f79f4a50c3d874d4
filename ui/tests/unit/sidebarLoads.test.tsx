import { renderHook, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { useSidebarLoads } from '../../src/frame/sidebar/useSidebarLoads';
import { useBranches, useTags } from '../../src/session/refs/referenceStores';
import { useStashes } from '../../src/session/refs/stashStore';
import { useWorktrees } from '../../src/session/refs/worktreeStore';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

const LISTS = ['rpc_repo_list_tags', 'rpc_repo_list_stashes', 'rpc_worktree_list', 'rpc_list_submodules', 'rpc_repo_remote_account_bindings_list'];
const counts = { tags: 0, stashes: 0, worktrees: 0, submodules: 0 };

describe("the sidebar's loads", () => {
  let bridge: FakeBridge;
  const sent = () => bridge.calls.filter((call) => LISTS.includes(call.name)).map((call) => call.name);
  beforeEach(() => {
    bridge = installFakeBridge();
    for (const name of LISTS) bridge.reply(name, () => []);
    for (const store of [useBranches, useTags, useStashes, useWorktrees]) store.getState().clear();
  });

  it('wait for the session to start the repository, then read only what it did not already start', async () => {
    const { rerender } = renderHook(({ repoId }) => useSidebarLoads(repoId, true, counts), { initialProps: { repoId: 'r' as string | null } });
    // The history's first page comes first: nothing is read before the session starts the stores.
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(sent()).toEqual([]);
    // The session starts the branch, tag, stash and worktree loads together.
    void useTags.getState().load('r');
    void useStashes.getState().load('r');
    void useWorktrees.getState().load('r');
    useBranches.setState({ repoId: 'r' });
    await waitFor(() => expect(sent()).toHaveLength(5));
    // A while for a repeat of a load already running to show, were one asked for.
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect([...sent()].sort()).toEqual([...LISTS].sort());

    // Another repository whose stores the session has not started: the sidebar reads each of them.
    bridge.calls.length = 0;
    rerender({ repoId: 's' });
    useBranches.setState({ repoId: 's' });
    await waitFor(() => expect(sent()).toHaveLength(5));
    expect([...sent()].sort()).toEqual([...LISTS].sort());
  });
});
