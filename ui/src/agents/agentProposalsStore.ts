// Pending agent write proposals, polled from the proposal bridge through the application. An
// approval is recorded and carried out only for the repository the user is looking at: executors
// act on the shown repository, so a proposal meant for another one is refused before anything runs.
import { create } from 'zustand';
import { formatMessage } from '../shared/messages';
import { sendCommand } from '../bridge/commands';
import { shownRepositoryLinks } from '../shared/featureLinks/shownRepository';
import { useToastStore } from '../shared/notices/toastStore';
import { errorText } from '../shared/recovery/handled';
import { agentRepositoryOperations, executeProposal, type ExecutionResult } from '../session/agents/executors';
import { readProposals, type Proposal } from '../session/agents/proposals';

export const POLL_INTERVAL_MS = 1500;
const DEMO_WAIT_MS = 600;

export interface ProposalFeedback {
  previewId: string;
  status: 'completed' | 'failed';
  message?: string;
}

export interface AgentProposalsState {
  proposals: Proposal[];
  loading: boolean;
  busyPreviewId: string | null;
  error: string | null;
  lastFetchedAt: number | null;
  lastFeedback: ProposalFeedback | null;
  startPolling(): void;
  stopPolling(): void;
  poll(): Promise<void>;
  approve(previewId: string): Promise<void>;
  reject(previewId: string, reason?: string): Promise<void>;
  clearFeedback(previewId: string): void;
  simulateDemoProposal(): void;
  reset(): void;
}

/** Why an approval for this proposal may not go ahead here, or undefined when it may. */
export function foreignRepositoryRefusal(proposal: Proposal): string | undefined {
  const links = shownRepositoryLinks();
  const shown = links.shownRepository();
  if (!proposal.repoPath.trim()) return 'The agent proposal names no repository path, so nothing was approved or run.';
  if (!shown.repoId || !shown.path) {
    return `The agent proposal is for ${proposal.repoPath}, but no repository is open in Ostrel; open it to approve the proposal.`;
  }
  if (links.pathKeyOf(proposal.repoPath) !== links.pathKeyOf(shown.path)) {
    return `The agent proposal is for ${proposal.repoPath}, but ${shown.path} is open in Ostrel; open ${proposal.repoPath} to approve it.`;
  }
  return undefined;
}

export const useAgentProposals = create<AgentProposalsState>()((set, get) => {
  let timer: ReturnType<typeof setInterval> | undefined;
  let polling: Promise<void> | undefined;

  const simulated = () => get().proposals.filter((proposal) => proposal.simulated === true);
  const finish = (feedback: ProposalFeedback) => set({ lastFeedback: feedback, busyPreviewId: null });

  return {
    proposals: [],
    loading: false,
    busyPreviewId: null,
    error: null,
    lastFetchedAt: null,
    lastFeedback: null,

    startPolling() {
      if (timer !== undefined) return;
      void get().poll();
      timer = setInterval(() => void get().poll(), POLL_INTERVAL_MS);
    },

    stopPolling() {
      if (timer !== undefined) clearInterval(timer);
      timer = undefined;
    },

    poll() {
      if (polling) return polling;
      polling = (async () => {
        set({ loading: true });
        let fetched: Proposal[] = [];
        let error: string | null = null;
        try {
          fetched = readProposals(await sendCommand('mcp_pending_agent_proposals'));
        } catch (failure) {
          error = errorText(failure);
        }
        set({ proposals: [...simulated(), ...fetched], loading: false, error, lastFetchedAt: Date.now() });
      })().finally(() => {
        polling = undefined;
      });
      return polling;
    },

    async approve(previewId) {
      const proposal = get().proposals.find((entry) => entry.previewId === previewId);
      if (!proposal) return;
      if (proposal.simulated) {
        set({ busyPreviewId: previewId, error: null });
        await new Promise((resolve) => setTimeout(resolve, DEMO_WAIT_MS));
        finish({ previewId, status: 'completed' });
        return;
      }
      const refusal = foreignRepositoryRefusal(proposal);
      if (refusal) {
        set({ error: refusal });
        return;
      }
      set({ busyPreviewId: previewId, error: null });
      try {
        await sendCommand('mcp_approve_agent_proposal', { previewId });
      } catch (failure) {
        const reason = errorText(failure);
        set({ busyPreviewId: null, error: reason });
        useToastStore
          .getState()
          .error(formatMessage({ id: 'agentProposal.toast.approvalNotRecorded', defaultMessage: 'Could not record agent approval: {reason}' }, { reason }));
        return;
      }
      const result: ExecutionResult = await executeProposal(agentRepositoryOperations(), proposal);
      try {
        await sendCommand('mcp_complete_agent_proposal', {
          previewId,
          result: { status: result.status, message: result.message, restorePoint: result.restorePoint },
        });
      } catch (failure) {
        set({ error: errorText(failure) });
      }
      finish({ previewId, status: result.status, message: result.message });
    },

    async reject(previewId, reason) {
      const proposal = get().proposals.find((entry) => entry.previewId === previewId);
      if (proposal?.simulated) {
        set((state) => ({ proposals: state.proposals.filter((entry) => entry.previewId !== previewId) }));
        return;
      }
      set({ busyPreviewId: previewId, error: null });
      try {
        await sendCommand('mcp_reject_agent_proposal', { previewId, reason: reason ?? '' });
      } catch (failure) {
        const text = errorText(failure);
        set({ busyPreviewId: null, error: text });
        useToastStore
          .getState()
          .error(
            formatMessage({ id: 'agentProposal.toast.rejectionNotRecorded', defaultMessage: 'Could not record agent rejection: {reason}' }, { reason: text }),
          );
        return;
      }
      set((state) => ({
        proposals: state.proposals.filter((entry) => entry.previewId !== previewId),
        busyPreviewId: null,
        lastFeedback: state.lastFeedback?.previewId === previewId ? null : state.lastFeedback,
      }));
    },

    clearFeedback(previewId) {
      set((state) => ({
        proposals: state.proposals.filter((entry) => entry.previewId !== previewId),
        lastFeedback: state.lastFeedback?.previewId === previewId ? null : state.lastFeedback,
      }));
    },

    simulateDemoProposal() {
      const demo: Proposal = {
        previewId: `demo-${Date.now().toString(36)}`,
        operationType: 'merge',
        agentId: 'ostrel-demo-agent',
        repoPath: shownRepositoryLinks().shownRepository().path || '/your/repository',
        sourceRef: 'agent/improve-error-handling',
        targetRef: 'main',
        strategy: 'merge',
        reason:
          'DEMO — this is a simulated proposal so you can feel the approval flow. A real agent would explain here why it wants to merge. Nothing will execute: approving or rejecting this card touches no repository.',
        requestedAt: Date.now(),
        status: 'pending',
        simulated: true,
      };
      set((state) => ({ proposals: [demo, ...state.proposals.filter((entry) => !entry.simulated)] }));
    },

    reset() {
      get().stopPolling();
      set({ proposals: [], loading: false, busyPreviewId: null, error: null, lastFetchedAt: null, lastFeedback: null });
    },
  };
});
