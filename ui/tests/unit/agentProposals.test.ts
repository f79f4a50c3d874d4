import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { registerAgentRepositoryOperations, type AgentRepositoryOperations, type ChangeRecord } from '../../src/session/agents/executors';
import { readProposals } from '../../src/session/agents/proposals';
import { useAgentProposals } from '../../src/agents/agentProposalsStore';
import { registerShownRepositoryLinks } from '../../src/shared/featureLinks/shownRepository';
import { useToastStore } from '../../src/shared/notices/toastStore';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

/** Repository operations that record what ran; `failRebase` makes the rebase fail. */
function fakeOperations(records: ChangeRecord[], failRebase = '') {
  const ran: string[] = [];
  const ops: AgentRepositoryOperations = {
    rebaseOnto: async (onto) => {
      ran.push(`rebase:${onto}`);
      if (failRebase) throw new Error(failRebase);
    },
    resetToCommit: async (target, mode, options) => {
      ran.push(`reset:${target}:${mode}:${options.createSafetyStash}`);
    },
    currentRestorePoint: () => undefined,
    reloadRestorePoint: async () => undefined,
    statusRecords: () => records,
    refreshStatus: async () => {
      ran.push('refresh');
    },
    settleDiscardedPaths: async (paths) => {
      ran.push(`settle:${paths.join(',')}`);
    },
  };
  return { ops, ran };
}

const proposal = (fields: Record<string, unknown>) => ({
  previewId: 'p1',
  agentId: 'agent',
  repoPath: '/repos/a',
  reason: 'why',
  status: 'pending',
  ...fields,
});

describe('agent proposals', () => {
  let bridge: FakeBridge;
  const removers: Array<() => void> = [];

  beforeEach(() => {
    useAgentProposals.getState().reset();
    useToastStore.setState({ toasts: [] });
    bridge = installFakeBridge();
    bridge.reply('mcp_approve_agent_proposal', () => null);
    bridge.reply('mcp_complete_agent_proposal', () => null);
    removers.push(
      registerShownRepositoryLinks({
        shownRepository: () => ({ repoId: 'id-a', path: '/repos/a', head: 'main' }),
        pathKeyOf: (path) => path.replace(/\/+$/, ''),
        tabPathOf: () => null,
      }),
    );
  });
  afterEach(() => {
    while (removers.length) removers.pop()?.();
    vi.useRealTimers();
  });

  async function approveOne(raw: Record<string, unknown>, ops: AgentRepositoryOperations) {
    removers.push(registerAgentRepositoryOperations(ops));
    bridge.reply('mcp_pending_agent_proposals', () => [raw]);
    await useAgentProposals.getState().poll();
    await useAgentProposals.getState().approve(String(raw.previewId));
    return bridge.calls.find((call) => call.name === 'mcp_complete_agent_proposal')?.args.result as Record<string, unknown> | undefined;
  }

  it('drops unknown kinds, plans without steps and entries without an id; defaults the kind to merge', () => {
    const read = readProposals([
      proposal({ previewId: 'a' }),
      proposal({ previewId: 'b', operationType: 'force-push' }),
      proposal({ previewId: 'c', operationType: 'plan', steps: [] }),
      { operationType: 'merge' },
      'junk',
    ]);
    expect(read.map((entry) => [entry.previewId, entry.operationType])).toEqual([['a', 'merge']]);
  });

  it('refuses a proposal for another repository, or without a path, before recording or running anything', async () => {
    for (const repoPath of ['/repos/b', '', '/repos/a-other']) {
      useAgentProposals.getState().reset();
      const { ops, ran } = fakeOperations([]);
      await approveOne(proposal({ operationType: 'reset', targetRef: 'HEAD~3', mode: 'hard', repoPath }), ops);
      expect(ran).toEqual([]);
      expect(bridge.calls.filter((call) => call.name.startsWith('mcp_approve') || call.name.startsWith('mcp_complete'))).toEqual([]);
      expect(useAgentProposals.getState().error).toContain(repoPath || 'no repository path');
    }
    // The same path spelled with a trailing separator is the shown repository.
    const { ops, ran } = fakeOperations([]);
    await approveOne(proposal({ operationType: 'reset', targetRef: 'HEAD~3', mode: 'hard', repoPath: '/repos/a/' }), ops);
    expect(ran).toEqual(['reset:HEAD~3:hard:true']);
  });

  it('runs a plan until step 2 of 3 fails and skips the rest', async () => {
    const { ops, ran } = fakeOperations([], 'could not apply 1a2b3c');
    const result = await approveOne(
      proposal({
        operationType: 'plan',
        steps: [
          { operationType: 'reset', targetRef: 'HEAD~1', mode: 'soft' },
          { operationType: 'rebase', ontoRef: 'main' },
          { operationType: 'reset', targetRef: 'HEAD~2', mode: 'hard' },
        ],
      }),
      ops,
    );
    expect(ran).toEqual(['reset:HEAD~1:soft:true', 'rebase:main']);
    expect(result?.status).toBe('failed');
    expect(result?.message).toBe('Step 2 of 3 (rebase) failed: could not apply 1a2b3c. Remaining steps were skipped.');
    expect(useAgentProposals.getState().lastFeedback).toMatchObject({ previewId: 'p1', status: 'failed' });
  });

  it('executes nothing and shows a notice when the approval cannot be recorded', async () => {
    bridge.reply('mcp_approve_agent_proposal', () => {
      throw 'mcp_approve_agent_proposal returned HTTP 409';
    });
    const { ops, ran } = fakeOperations([]);
    await approveOne(proposal({ operationType: 'reset', targetRef: 'HEAD~1', mode: 'hard' }), ops);
    expect(ran).toEqual([]);
    expect(useToastStore.getState().toasts.map((toast) => toast.message)).toEqual([
      'Could not record agent approval: mcp_approve_agent_proposal returned HTTP 409',
    ]);
    expect(useAgentProposals.getState().busyPreviewId).toBeNull();
  });

  it('discards only listed paths with working-tree changes, deleting untracked and restoring tracked ones', async () => {
    bridge.reply('rpc_repo_delete_paths', () => null);
    bridge.reply('rpc_git_restore_paths', () => null);
    const records: ChangeRecord[] = [
      { path: 'new.txt', change: 1, staged: false },
      { path: 'src/a.c', change: 2, staged: false, tracked: true },
      { path: 'other.c', change: 2, tracked: true },
    ];
    const none = fakeOperations(records);
    const missing = await approveOne(proposal({ operationType: 'discard', paths: ['clean.txt'] }), none.ops);
    expect(missing?.message).toBe('None of the requested paths have working-tree changes to discard.');
    expect(none.ran).toEqual([]);

    useAgentProposals.getState().reset();
    bridge.calls.length = 0;
    const some = fakeOperations(records);
    const done = await approveOne(proposal({ previewId: 'p2', operationType: 'discard', paths: ['new.txt', 'src/a.c'] }), some.ops);
    expect(done?.status).toBe('completed');
    expect(bridge.calls.filter((call) => call.name.startsWith('rpc_')).map((call) => [call.name, call.args.paths])).toEqual([
      ['rpc_repo_delete_paths', ['new.txt']],
      ['rpc_git_restore_paths', ['src/a.c']],
    ]);
    expect(bridge.calls.find((call) => call.name === 'rpc_git_restore_paths')?.args).toMatchObject({ staged: false, worktree: true });
  });

  it('never overlaps polls', async () => {
    let release!: () => void;
    bridge.reply('mcp_pending_agent_proposals', () => new Promise((resolve) => (release = () => resolve([]))));
    const first = useAgentProposals.getState().poll();
    const second = useAgentProposals.getState().poll();
    expect(second).toBe(first);
    release();
    await first;
    expect(bridge.calls.filter((call) => call.name === 'mcp_pending_agent_proposals')).toHaveLength(1);
  });
});
