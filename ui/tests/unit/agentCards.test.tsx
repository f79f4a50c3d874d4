import { act, fireEvent, render, screen } from '@testing-library/react';
import { CommandError } from '../../src/bridge/bridge';
import { IntlProvider } from 'react-intl';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AgentProposalCards } from '../../src/agents/cards/AgentProposalCards';
import { approveBlock, destructiveKinds } from '../../src/agents/cards/cardModel';
import { useAgentProposals } from '../../src/agents/agentProposalsStore';
import { readProposals, type Proposal } from '../../src/session/agents/proposals';
import { mergeRef, normalizePreflight, preflightSummary } from '../../src/rewrite/preflight/preflight';
import { MergePreflightCard } from '../../src/rewrite/preflight/MergePreflightCard';
import { useRepo } from '../../src/session/pageSession';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

const base = { agentId: 'agent-7', repoPath: '/repos/a', reason: 'line one\nline two', status: 'pending' };
const raw = {
  merge: { previewId: 'm1', operationType: 'merge', sourceRef: 'feature', targetRef: 'main', ...base },
  hardReset: { previewId: 'h1', operationType: 'reset', targetRef: 'HEAD~1', mode: 'hard', ...base },
  softReset: { previewId: 's1', operationType: 'reset', targetRef: 'HEAD~1', mode: 'soft', ...base },
  interactive: { previewId: 'i1', operationType: 'rebase', currentRef: 'topic', ontoRef: 'main', interactive: true, ...base },
  discardNone: { previewId: 'd0', operationType: 'discard', paths: [], ...base },
  plan: {
    previewId: 'p1',
    operationType: 'plan',
    ...base,
    steps: [
      { operationType: 'merge', sourceRef: 'a', targetRef: 'b' },
      { operationType: 'discard', paths: ['x'] },
      { operationType: 'reset', targetRef: 'HEAD', mode: 'hard' },
      { operationType: 'discard', paths: ['y'] },
    ],
  },
  foreign: { previewId: 'f1', operationType: 'reset', targetRef: 'HEAD~1', mode: 'soft', ...base, repoPath: '/repos/b' },
  markup: { previewId: 'x1', operationType: 'patch', patchContent: '<img src=x onerror=alert(1)>\n+b\n', ...base, reason: '<b>bold</b>\u202Etxt' },
};

let bridge: FakeBridge;
let pending: unknown[];

function show(...proposals: unknown[]) {
  pending = proposals;
  return render(
    <IntlProvider locale="en" messages={{}}>
      <AgentProposalCards />
    </IntlProvider>,
  );
}

beforeEach(() => {
  bridge = installFakeBridge();
  pending = [];
  bridge.reply('mcp_pending_agent_proposals', () => pending);
  bridge.reply('rpc_git_conflict_preflight', () => ({ status: 'clean-merge', conflicting_paths: [] }));
  useRepo.setState({ repoId: 'r1', path: '/repos/a/', head: 'refs/heads/main' });
});

afterEach(() => {
  useAgentProposals.getState().reset();
  useRepo.setState({ repoId: null, path: null, head: null });
});

const approve = () => screen.getByTestId('agent-approve') as HTMLButtonElement;

describe('agent proposal cards', () => {
  it('cancel shows the next proposal; Escape handled by another dialog does not dismiss', async () => {
    show(raw.merge, raw.softReset);
    await screen.findByText('An agent is asking Ostrel to merge feature into main.');
    const handled = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true });
    handled.preventDefault();
    act(() => void window.dispatchEvent(handled));
    expect(screen.getByTestId('agent-proposal-card').dataset.operation).toBe('merge');
    fireEvent.click(screen.getByText('Cancel'));
    expect(screen.getByTestId('agent-proposal-card').dataset.operation).toBe('reset');
    act(() => void fireEvent.keyDown(window, { key: 'Escape' }));
    expect(screen.queryByTestId('agent-proposal-card')).toBeNull();
  });

  it('a hard reset needs its box, and a new card starts with the box clear', async () => {
    show(raw.hardReset, { ...raw.hardReset, previewId: 'h2' });
    await screen.findByText('Approve hard reset');
    expect(approve().disabled).toBe(true);
    fireEvent.click(screen.getByTestId('agent-acknowledge'));
    expect(approve().disabled).toBe(false);
    fireEvent.click(screen.getByText('Cancel'));
    expect((screen.getByTestId('agent-acknowledge') as HTMLInputElement).checked).toBe(false);
    expect(approve().disabled).toBe(true);
  });

  it('a plan names its destructive kinds in step order and needs the box', async () => {
    show(raw.plan);
    await screen.findByText(/This plan contains destructive steps \(discard, hard reset\)\./);
    expect(screen.getByText('Approve plan (4 steps)')).toBeTruthy();
    expect(approve().disabled).toBe(true);
    expect(screen.getAllByText('Discard changes in 1 path(s)')).toHaveLength(2);
    expect(screen.getByText('Reset to HEAD (hard mode)')).toBeTruthy();
  });

  it('a proposal for another repository cannot be approved, offers to open it, and the store refuses it too', async () => {
    show(raw.foreign);
    await screen.findByText('This proposal is for /repos/b, which is not the repository open in Ostrel. Open the requested repository before approving.');
    expect(approve().disabled).toBe(true);
    expect(screen.getByText('Open requested repository')).toBeTruthy();
    expect((screen.getByText('Reject') as HTMLButtonElement).disabled).toBe(false);
    await act(() => useAgentProposals.getState().approve('f1'));
    expect(bridge.calls.map((call) => call.name)).not.toContain('mcp_approve_agent_proposal');
  });

  it('without an open repository nothing can be approved', async () => {
    useRepo.setState({ repoId: null, path: null });
    show(raw.softReset);
    await screen.findByText('No repository is currently open in Ostrel. Open the requested repository before approving.');
    expect(approve().disabled).toBe(true);
  });

  it('shows reasons, patches and paths as text, line breaks kept', async () => {
    const view = show(raw.markup);
    await screen.findByText('An agent is asking Ostrel to apply a patch (2 lines) to the working tree.');
    expect(view.container.ownerDocument.querySelector('img')).toBeNull();
    expect(screen.getByTestId('agent-reason').textContent).toBe('<b>bold</b>\u202Etxt');
    expect(screen.getByText(/onerror/).tagName).toBe('PRE');
  });

  it.each([
    ['interactive rebase', raw.interactive, 'interactive'],
    ['discard without paths', raw.discardNone, 'no-paths'],
    ['soft reset', raw.softReset, undefined],
  ])('approve rule: %s', (_name, proposal, expected) => {
    const [read] = readProposals([proposal]);
    expect(approveBlock(read as Proposal, { repoId: 'r1', path: '/repos/a' }, false)).toBe(expected);
  });

  it('drops unknown proposal types and reads destructive kinds once each', () => {
    expect(readProposals([{ previewId: 'u', operationType: 'push', ...base }])).toEqual([]);
    const [plan] = readProposals([raw.plan]);
    expect(destructiveKinds(plan.steps)).toEqual(['discard', 'hard reset']);
    const [merges] = readProposals([{ ...raw.plan, steps: [{ operationType: 'merge' }, { operationType: 'reset', mode: 'soft' }] }]);
    expect(destructiveKinds(merges.steps)).toEqual([]);
  });
});

describe('merge preflight', () => {
  it.each([
    [{ status: 'conflicts', conflictingPaths: [] }, 'merge', 'danger', '1 potential conflict detected before running merge.', 0, 0],
    [
      { status: 'conflicts', conflicting_paths: ['1', '2', '3', '4', '5', '6', '7'] },
      'merge',
      'danger',
      '{count} potential conflicts detected before running merge.',
      5,
      2,
    ],
    [{ status: 'conflicts', conflicting_paths: ['a'] }, 'rebase', 'danger', '1 file may conflict while replaying this branch.', 1, 0],
    [{ status: 'fast-forward' }, 'merge', 'info', 'This merge currently looks like a fast-forward.', 0, 0],
    [{ status: 'already-up-to-date' }, 'rebase', 'info', 'The rebase target is already reachable from the current ref.', 0, 0],
    [{ status: 'unrelated-histories' }, 'merge', 'warning', 'These refs do not share a merge base. Ostrel will not treat this as an ordinary merge.', 0, 0],
    [{ status: 'diverged' }, 'merge', 'warning', 'Ostrel could not classify this merge preflight.', 0, 0],
    [{ status: 'clean-merge' }, 'merge', 'branch', 'No conflicting files were detected by the read-only preflight.', 0, 0],
  ] as const)('%j as %s', (reply, operation, tone, text, shown, more) => {
    const summary = preflightSummary(normalizePreflight(reply), operation);
    expect([summary.tone, summary.message.defaultMessage, summary.paths.length, summary.more]).toEqual([tone, text, shown, more]);
  });

  it('reads camel and snake case alike', () => {
    const camel = normalizePreflight({ currentOid: 'c1', targetRef: 't', mergeBaseOid: 'b', status: 'clean-merge' });
    const snake = normalizePreflight({ current_oid: 'c1', target_ref: 't', merge_base_oid: 'b', status: 'clean-merge' });
    expect(camel).toEqual(snake);
    expect(camel.currentRef).toBe('HEAD');
  });

  it('the card lists five paths and the rest as a count; a newer target wins over a late answer', async () => {
    let resolveOld!: (value: unknown) => void;
    bridge.reply('rpc_git_conflict_preflight', (args) =>
      args.targetRef === 'old'
        ? new Promise((resolve) => (resolveOld = resolve))
        : { status: 'conflicts', conflictingPaths: ['a', 'b', 'c', 'd', 'e', 'f', 'g'] },
    );
    const card = (target: string) => (
      <IntlProvider locale="en" messages={{}}>
        <MergePreflightCard repoId="r1" targetRef={target} />
      </IntlProvider>
    );
    const view = render(card('old'));
    view.rerender(card('new'));
    await screen.findByText('7 potential conflicts detected before running merge.');
    resolveOld({ status: 'fast-forward' });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(screen.queryByText('This merge currently looks like a fast-forward.')).toBeNull();
    expect(screen.getAllByRole('listitem').map((item) => item.textContent)).toEqual(['- a', '- b', '- c', '- d', '- e']);
    expect(screen.getByText('2 more files not shown.')).toBeTruthy();
    expect(bridge.calls.find((call) => call.name === 'rpc_git_conflict_preflight')?.args).toEqual({ repoId: 'r1', currentRef: 'HEAD', targetRef: 'old' });
  });

  it('mergeRef routes conflicts to the conflict recovery and the rest to the general one, after the refresh', async () => {
    const order: string[] = [];
    const openRecovery = vi.fn(() => order.push('general'));
    const openConflict = vi.fn(() => order.push('conflict'));
    const refreshAfterFailure = vi.fn(async () => void order.push('refresh'));
    const input = {
      repoId: 'r1',
      sourceRef: 'feature',
      enableHooks: true,
      currentRef: 'refs/heads/main',
      openRecovery,
      refreshAfterFailure,
      openConflict: openConflict as never,
    };
    expect(await mergeRef({ ...input, call: async () => ({}) })).toBe(true);
    expect(
      await mergeRef({ ...input, call: async () => Promise.reject(new CommandError('Internal', 'CONFLICT (content): Merge conflict in a.txt', 'CONFLICT')) }),
    ).toBe(false);
    expect(await mergeRef({ ...input, call: async () => Promise.reject('fatal: refusing to merge unrelated histories') })).toBe(false);
    expect(order).toEqual(['refresh', 'conflict', 'refresh', 'general']);
    expect(openConflict).toHaveBeenCalledWith(expect.objectContaining({ action: 'merge', targetRef: 'feature', currentRef: 'refs/heads/main', repoId: 'r1' }));
  });
});
