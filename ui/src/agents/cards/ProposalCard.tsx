// One pending proposal as a modal card: the agent's reason, the operation's facts and the decision.
// Focus starts on approve when it is possible and on cancel otherwise; a success flashes briefly.
import { useEffect, useRef, useState } from 'react';
import { useIntl } from 'react-intl';
import { useAgentProposals } from '../agentProposalsStore';
import type { Proposal } from '../../session/agents/proposals';
import { useRepo } from '../../session/pageSession';
import { CardBody } from './CardBodies';
import { approveBlock } from './cardModel';
import { cardTitle } from './cardTexts';
import { CardFooter, CardHeader, FailureBox, RepositoryWarning, SuccessFlash } from './ProposalCardParts';

function useProposalCard(proposal: Proposal) {
  const repoId = useRepo((state) => state.repoId);
  const path = useRepo((state) => state.path);
  const head = useRepo((state) => state.head);
  const busyId = useAgentProposals((state) => state.busyPreviewId);
  const feedback = useAgentProposals((state) => state.lastFeedback);
  const [acknowledged, setAcknowledged] = useState(false);
  const approveRef = useRef<HTMLButtonElement>(null);
  const cancelRef = useRef<HTMLButtonElement>(null);
  const busy = busyId === proposal.previewId;
  const mine = feedback?.previewId === proposal.previewId ? feedback : null;
  const flashing = mine?.status === 'completed';
  const failed = mine?.status === 'failed' ? mine : null;
  const block = approveBlock(proposal, { repoId, path }, acknowledged);

  useEffect(() => {
    const frame = requestAnimationFrame(() => (approveRef.current && !approveRef.current.disabled ? approveRef.current : cancelRef.current)?.focus());
    return () => cancelAnimationFrame(frame);
    // Only when the card first shows.
  }, []);

  useEffect(() => {
    if (!flashing) return;
    const timer = setTimeout(() => useAgentProposals.getState().clearFeedback(proposal.previewId), 600);
    return () => clearTimeout(timer);
  }, [flashing, proposal.previewId]);

  return { repoId, head, acknowledged, setAcknowledged, approveRef, cancelRef, busy, flashing, failed, block };
}

export function ProposalCard({ proposal, onCancel }: { proposal: Proposal; onCancel(): void }) {
  const intl = useIntl();
  const { repoId, head, acknowledged, setAcknowledged, approveRef, cancelRef, busy, flashing, failed, block } = useProposalCard(proposal);
  const titleId = `agent-card-title-${proposal.previewId}`;
  const failureId = `agent-card-failure-${proposal.previewId}`;
  return (
    <div
      role="dialog"
      aria-modal="true"
      aria-labelledby={titleId}
      aria-describedby={failed ? failureId : undefined}
      data-testid="agent-proposal-card"
      data-operation={proposal.operationType}
      className="agent-proposal-card-anim-in relative w-full max-w-[48rem] overflow-hidden rounded-2xl border-2 border-accent bg-surface text-text shadow-[var(--shadow-surface-strong)]"
    >
      <CardHeader proposal={proposal} title={cardTitle(intl, proposal, head)} titleId={titleId} />
      <div className="space-y-3 px-5 py-4">
        <div>
          <p className="text-xs font-semibold text-text-muted">
            {intl.formatMessage({ id: 'agentProposal.banner.reasonLabel', defaultMessage: 'Why the agent is asking' })}
          </p>
          <p className="mt-1 whitespace-pre-wrap break-words text-sm" data-testid="agent-reason">
            {proposal.reason}
          </p>
        </div>
        <RepositoryWarning proposal={proposal} block={block} />
        <CardBody
          proposal={proposal}
          repoOpen={!!repoId}
          repoId={repoId}
          head={head}
          acknowledged={acknowledged}
          setAcknowledged={setAcknowledged}
          busy={busy}
        />
        {failed ? <FailureBox failureId={failureId} message={failed.message} /> : null}
      </div>
      <CardFooter
        proposal={proposal}
        busy={busy}
        flashing={flashing}
        approveDisabled={busy || flashing || block !== undefined}
        onCancel={onCancel}
        approveRef={approveRef}
        cancelRef={cancelRef}
      />
      {flashing ? <SuccessFlash proposal={proposal} /> : null}
    </div>
  );
}
