// The frame of a proposal card: the banner with the agent and its request, the warning when the
// proposal's repository is not the open one, the failure of the last attempt, the decision buttons
// and the success flash.
import type { RefObject } from 'react';
import { Bot, Check, Loader2 } from 'lucide-react';
import { useIntl } from 'react-intl';
import { useAgentProposals } from '../agentProposalsStore';
import type { Proposal } from '../../session/agents/proposals';
import { openRepositoryPath } from '../../session/openRepositoryPath';
import { useRepo } from '../../session/pageSession';
import type { approveBlock } from './cardModel';
import { Box } from './cardParts';
import { approveLabel, successText } from './cardTexts';

export function CardHeader({ proposal, title, titleId }: { proposal: Proposal; title: string; titleId: string }) {
  const intl = useIntl();
  return (
    <header className="bg-accent px-5 py-4 text-accent-contrast">
      <div className="flex items-center gap-2 text-xs font-semibold uppercase tracking-wide">
        <Bot size={16} className="agent-proposal-icon-glow" aria-hidden="true" />
        <span>{intl.formatMessage({ id: 'agentProposal.banner.eyebrow', defaultMessage: 'Requested by AI agent' })}</span>
        {proposal.simulated ? (
          <span className="rounded-full bg-white/20 px-2 py-0.5 normal-case">
            {intl.formatMessage({ id: 'agentProposal.banner.demoTag', defaultMessage: 'Demo · nothing will execute' })}
          </span>
        ) : null}
        <span
          className="agent-proposal-pulse-dot ms-auto h-2 w-2 rounded-full bg-white"
          role="img"
          aria-label={intl.formatMessage({ id: 'agentProposal.banner.liveDot', defaultMessage: 'Live agent attention' })}
        />
      </div>
      <h2 id={titleId} className="mt-2 text-base font-semibold break-words">
        {title}
      </h2>
      <p className="mt-1 text-xs opacity-90 break-all">
        {intl.formatMessage({ id: 'agentProposal.banner.agentLine', defaultMessage: 'Agent ID: {agentId}' }, { agentId: proposal.agentId })}
      </p>
    </header>
  );
}

export function RepositoryWarning({ proposal, block }: { proposal: Proposal; block: ReturnType<typeof approveBlock> }) {
  const intl = useIntl();
  if (block === 'no-repository')
    return (
      <Box tone="medium">
        {intl.formatMessage({
          id: 'agentProposal.warning.noRepoOpen',
          defaultMessage: 'No repository is currently open in Ostrel. Open the requested repository before approving.',
        })}
      </Box>
    );
  if (block !== 'other-repository') return null;
  return (
    <Box tone="medium">
      <p>
        {intl.formatMessage(
          {
            id: 'agentProposal.warning.otherRepo',
            defaultMessage: 'This proposal is for {path}, which is not the repository open in Ostrel. Open the requested repository before approving.',
          },
          { path: proposal.repoPath },
        )}
      </p>
      <button
        type="button"
        className="mt-2 rounded-md border border-current px-2 py-1 text-xs font-semibold"
        onClick={() => void openRepositoryPath({ path: proposal.repoPath, openRepo: (target) => useRepo.getState().open(target) })}
      >
        {intl.formatMessage({ id: 'agentProposal.action.openRequested', defaultMessage: 'Open requested repository' })}
      </button>
    </Box>
  );
}

export function FailureBox({ failureId, message }: { failureId: string; message: string | undefined }) {
  const intl = useIntl();
  return (
    <div
      id={failureId}
      className="rounded-lg border border-[var(--color-risk-medium-border)] bg-[var(--color-risk-medium-bg)] p-3 text-sm text-[var(--color-risk-medium)]"
    >
      <p className="font-semibold">
        {intl.formatMessage({ id: 'agentProposal.failure.heading', defaultMessage: 'Ostrel could not complete this operation.' })}
      </p>
      <pre className="mt-1 whitespace-pre-wrap break-words font-mono text-xs text-text">{message ?? ''}</pre>
      <p className="mt-1">
        {intl.formatMessage({
          id: 'agentProposal.failure.retryHint',
          defaultMessage: 'You can retry the same operation, or cancel to dismiss this proposal.',
        })}
      </p>
    </div>
  );
}

export function CardFooter({
  proposal,
  busy,
  flashing,
  approveDisabled,
  onCancel,
  approveRef,
  cancelRef,
}: {
  proposal: Proposal;
  busy: boolean;
  flashing: boolean;
  approveDisabled: boolean;
  onCancel(): void;
  approveRef: RefObject<HTMLButtonElement | null>;
  cancelRef: RefObject<HTMLButtonElement | null>;
}) {
  const intl = useIntl();
  return (
    <footer className="flex items-center justify-end gap-2 border-t border-border px-5 py-3">
      <button
        ref={cancelRef}
        type="button"
        disabled={busy}
        onClick={onCancel}
        className="rounded-lg border border-border px-3 py-1.5 text-sm text-text hover:bg-surface-hover"
      >
        {intl.formatMessage({ id: 'agentProposal.action.cancel', defaultMessage: 'Cancel' })}
      </button>
      <button
        type="button"
        disabled={busy || flashing}
        onClick={() => void useAgentProposals.getState().reject(proposal.previewId)}
        className="agent-proposal-reject-btn rounded-lg border border-danger/40 px-3 py-1.5 text-sm text-danger hover:bg-danger/10"
      >
        {intl.formatMessage({ id: 'agentProposal.action.reject', defaultMessage: 'Reject' })}
      </button>
      <button
        ref={approveRef}
        type="button"
        disabled={approveDisabled}
        data-testid="agent-approve"
        onClick={() => void useAgentProposals.getState().approve(proposal.previewId)}
        className="agent-proposal-approve-btn flex items-center gap-1.5 rounded-lg bg-accent px-3 py-1.5 text-sm font-semibold text-accent-contrast"
      >
        {busy ? (
          <>
            <Loader2 size={14} className="animate-spin" aria-label="Working" />
            {intl.formatMessage({ id: 'agentProposal.action.approve.busy', defaultMessage: 'Approving...' })}
          </>
        ) : (
          approveLabel(intl, proposal)
        )}
      </button>
    </footer>
  );
}

export function SuccessFlash({ proposal }: { proposal: Proposal }) {
  const intl = useIntl();
  return (
    <div
      className="agent-proposal-success-flash absolute inset-0 flex flex-col items-center justify-center gap-2 bg-surface/95 text-success"
      data-testid="agent-success"
    >
      <Check size={36} aria-hidden="true" />
      <p className="text-base font-semibold">{successText(intl, proposal)}</p>
    </div>
  );
}
