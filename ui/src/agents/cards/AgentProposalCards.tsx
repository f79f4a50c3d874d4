// The user's side of an agent's write proposal: the oldest undismissed proposal as a modal card
// with the agent's reason, the operation's facts, a preflight where one exists and warnings for
// destructive steps; approve, reject, or cancel to decide later.
import { useEffect, useState } from 'react';
import { useAgentProposals } from '../agentProposalsStore';
import { ProposalCard } from './ProposalCard';

export function AgentProposalCards() {
  const proposals = useAgentProposals((state) => state.proposals);
  const [dismissed, setDismissed] = useState<ReadonlySet<string>>(new Set());

  useEffect(() => {
    useAgentProposals.getState().startPolling();
    return () => useAgentProposals.getState().stopPolling();
  }, []);

  // Forget dismissals of proposals that are no longer pending.
  useEffect(() => {
    setDismissed((previous) => {
      const pending = new Set(proposals.map((proposal) => proposal.previewId));
      const kept = [...previous].filter((id) => pending.has(id));
      return kept.length === previous.size ? previous : new Set(kept);
    });
  }, [proposals]);

  const shown = proposals.find((proposal) => !dismissed.has(proposal.previewId));
  const busy = useAgentProposals((state) => state.busyPreviewId);
  const cancel = () => {
    if (shown) setDismissed((previous) => new Set([...previous, shown.previewId]));
  };

  useEffect(() => {
    if (!shown) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || busy === shown.previewId) return;
      event.preventDefault();
      setDismissed((previous) => new Set([...previous, shown.previewId]));
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [shown, busy]);

  if (!shown) return null;
  return (
    <div className="agent-proposal-overlay-anim fixed inset-0 z-[80] flex items-start justify-center overflow-y-auto bg-black/50 p-6 backdrop-blur-sm">
      <ProposalCard key={shown.previewId} proposal={shown} onCancel={cancel} />
    </div>
  );
}

export default AgentProposalCards;
