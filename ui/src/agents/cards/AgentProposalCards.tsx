// The user's side of an agent's write proposal: the oldest undismissed proposal as a modal card
// with the agent's reason, the operation's facts, a preflight where one exists and warnings for
// destructive steps; approve, reject, or cancel to decide later.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Bot, Check, Loader2 } from 'lucide-react';
import { useIntl } from 'react-intl';
import { useAgentProposals } from '../agentProposalsStore';
import type { Proposal, ProposalBody } from '../../session/agents/proposals';
import { MergePreflightCard } from '../../rewrite';
import { openRepositoryPath } from '../../session/openRepositoryPath';
import { shortRefName } from '../../session/refs/refNames';
import { useRepo } from '../../session/pageSession';
import { approveBlock, destructiveKind, destructiveKinds, destructiveKindsText, patchLineCount, patchStepMessage, resetModeText } from './cardModel';

type Intl = ReturnType<typeof useIntl>;

function Detail({ label, value }: { label: string; value: ReactNode }) {
  return (
    <div className="flex gap-2 text-sm">
      <span className="shrink-0 text-text-muted">{label}:</span>
      <span className="min-w-0 break-all font-mono text-text">{value}</span>
    </div>
  );
}

function Box({ tone, children }: { tone: 'danger' | 'medium' | 'info'; children: ReactNode }) {
  const classes = {
    danger: 'border-danger/30 bg-danger/10 text-danger',
    medium: 'border-[var(--color-risk-medium-border)] bg-[var(--color-risk-medium-bg)] text-[var(--color-risk-medium)]',
    info: 'border-[var(--color-info-box-border)] bg-[var(--color-info-box-bg)] text-[var(--color-info-box)]',
  }[tone];
  return <div className={`rounded-lg border p-3 text-sm ${classes}`}>{children}</div>;
}

function stepText(intl: Intl, step: ProposalBody): string {
  switch (step.operationType) {
    case 'merge':
      return intl.formatMessage(
        { id: 'agentProposal.plan.step.merge', defaultMessage: 'Merge {sourceRef} into {targetRef}' },
        { sourceRef: step.sourceRef ?? '', targetRef: step.targetRef ?? '' },
      );
    case 'rebase':
      return intl.formatMessage(
        { id: 'agentProposal.plan.step.rebase', defaultMessage: 'Rebase {currentRef} onto {ontoRef}' },
        { currentRef: step.currentRef || 'HEAD', ontoRef: step.ontoRef ?? '' },
      );
    case 'discard':
      return intl.formatMessage(
        { id: 'agentProposal.plan.step.discard', defaultMessage: 'Discard changes in {count} path(s)' },
        { count: (step.paths ?? []).length },
      );
    case 'reset':
      return intl.formatMessage(
        { id: 'agentProposal.plan.step.reset', defaultMessage: 'Reset to {targetRef} ({mode} mode)' },
        { targetRef: step.targetRef ?? '', mode: resetModeText(step.mode, (descriptor) => intl.formatMessage(descriptor)) },
      );
    case 'patch':
      return intl.formatMessage(patchStepMessage(step.applyToIndex));
    default:
      return String(step.operationType);
  }
}

function successText(intl: Intl, proposal: Proposal): string {
  if (proposal.simulated) return intl.formatMessage({ id: 'agentProposal.flash.success.demo', defaultMessage: 'Demo completed · nothing was executed' });
  switch (proposal.operationType) {
    case 'merge':
      return intl.formatMessage({ id: 'agentProposal.flash.success.merge', defaultMessage: 'Merged · restore point captured' });
    case 'rebase':
      return intl.formatMessage({ id: 'agentProposal.flash.success.rebase', defaultMessage: 'Rebased · restore point captured' });
    case 'discard':
      return intl.formatMessage({ id: 'agentProposal.flash.success.discard', defaultMessage: 'Discarded · restore point captured' });
    case 'reset':
      return intl.formatMessage({ id: 'agentProposal.flash.success.reset', defaultMessage: 'Reset · restore point captured' });
    case 'patch':
      return intl.formatMessage({ id: 'agentProposal.flash.success.patch', defaultMessage: 'Patch applied · restore point captured' });
    case 'plan':
      return intl.formatMessage({ id: 'agentProposal.flash.success.plan', defaultMessage: 'Plan completed · restore points captured' });
    default:
      return intl.formatMessage({ id: 'agentProposal.flash.success.default', defaultMessage: 'Done' });
  }
}

function cardTitle(intl: Intl, proposal: Proposal, head: string | null): string {
  switch (proposal.operationType) {
    case 'merge':
      return intl.formatMessage(
        { id: 'agentProposal.merge.title', defaultMessage: 'An agent is asking Ostrel to merge {sourceRef} into {targetRef}.' },
        { sourceRef: proposal.sourceRef ?? '', targetRef: proposal.targetRef ?? '' },
      );
    case 'rebase':
      return intl.formatMessage(
        { id: 'agentProposal.rebase.title', defaultMessage: 'An agent is asking Ostrel to rebase {currentRef} onto {ontoRef}. This rewrites history.' },
        { currentRef: proposal.currentRef ?? 'HEAD', ontoRef: proposal.ontoRef ?? '' },
      );
    case 'discard': {
      const count = (proposal.paths ?? []).length;
      return count === 1
        ? intl.formatMessage({
            id: 'agentProposal.discard.title.one',
            defaultMessage: 'An agent is asking Ostrel to discard 1 file of working-tree changes. This cannot be undone unless a restore point is captured.',
          })
        : intl.formatMessage(
            {
              id: 'agentProposal.discard.title.many',
              defaultMessage:
                'An agent is asking Ostrel to discard {count} files of working-tree changes. This cannot be undone unless a restore point is captured.',
            },
            { count },
          );
    }
    case 'reset':
      return intl.formatMessage(
        {
          id: 'agentProposal.reset.title',
          defaultMessage: 'An agent is asking Ostrel to reset {currentBranch} to {targetRef} ({mode} mode). Hard mode discards uncommitted changes.',
        },
        {
          currentBranch: head ? shortRefName(head) || head : 'HEAD',
          targetRef: proposal.targetRef ?? '',
          mode: resetModeText(proposal.mode, (descriptor) => intl.formatMessage(descriptor)),
        },
      );
    case 'patch':
      return intl.formatMessage(
        { id: 'agentProposal.patch.title', defaultMessage: 'An agent is asking Ostrel to apply a patch ({lines} lines) to the working tree.' },
        { lines: patchLineCount(proposal.patchContent) },
      );
    case 'plan':
      return intl.formatMessage(
        {
          id: 'agentProposal.plan.title',
          defaultMessage:
            'An agent is asking Ostrel to run a {count}-step plan. You approve once; Ostrel executes the steps in order and stops at the first failure.',
        },
        { count: (proposal.steps ?? []).length },
      );
  }
}

function approveLabel(intl: Intl, proposal: Proposal): string {
  switch (proposal.operationType) {
    case 'merge':
      return intl.formatMessage({ id: 'agentProposal.merge.approve', defaultMessage: 'Approve and merge' });
    case 'rebase':
      return intl.formatMessage({ id: 'agentProposal.rebase.approve', defaultMessage: 'Approve and rebase' });
    case 'discard':
      return intl.formatMessage({ id: 'agentProposal.discard.approve', defaultMessage: 'Approve and discard' });
    case 'reset':
      return proposal.mode === 'hard'
        ? intl.formatMessage({ id: 'agentProposal.reset.approveHard', defaultMessage: 'Approve hard reset' })
        : intl.formatMessage({ id: 'agentProposal.reset.approve', defaultMessage: 'Approve and reset' });
    case 'patch':
      return intl.formatMessage({ id: 'agentProposal.patch.approve', defaultMessage: 'Approve and apply patch' });
    case 'plan':
      return intl.formatMessage({ id: 'agentProposal.plan.approve', defaultMessage: 'Approve plan ({count} steps)' }, { count: (proposal.steps ?? []).length });
  }
}

function CardBody({
  proposal,
  repoOpen,
  repoId,
  head,
  acknowledged,
  setAcknowledged,
  busy,
}: {
  proposal: Proposal;
  repoOpen: boolean;
  repoId: string | null;
  head: string | null;
  acknowledged: boolean;
  setAcknowledged(value: boolean): void;
  busy: boolean;
}) {
  const intl = useIntl();
  const repoPath = <Detail label={intl.formatMessage({ id: 'agentProposal.detail.repoPath', defaultMessage: 'Repository path' })} value={proposal.repoPath} />;
  const yesNo = (value: boolean | undefined) =>
    value
      ? intl.formatMessage({ id: 'agentProposal.detail.yes', defaultMessage: 'Yes' })
      : intl.formatMessage({ id: 'agentProposal.detail.no', defaultMessage: 'No' });
  const acknowledgement = (text: string) => (
    <label className="flex items-start gap-2 text-sm text-text">
      <input
        type="checkbox"
        data-testid="agent-acknowledge"
        checked={acknowledged}
        disabled={busy}
        onChange={(event) => setAcknowledged(event.target.checked)}
        className="mt-0.5"
      />
      <span>{text}</span>
    </label>
  );
  switch (proposal.operationType) {
    case 'merge':
      return (
        <>
          {repoPath}
          {proposal.strategy ? (
            <Detail label={intl.formatMessage({ id: 'agentProposal.detail.strategy', defaultMessage: 'Strategy' })} value={proposal.strategy} />
          ) : null}
          <p className="pt-1 text-xs font-semibold text-text-muted">
            {intl.formatMessage({ id: 'agentProposal.merge.preflightLabel', defaultMessage: 'Preflight for this merge' })}
          </p>
          <MergePreflightCard repoId={repoId} currentRef={head ?? proposal.targetRef} targetRef={proposal.sourceRef} enabled={repoOpen} operation="merge" />
        </>
      );
    case 'rebase':
      return (
        <>
          {repoPath}
          <Detail
            label={intl.formatMessage({ id: 'agentProposal.detail.branchToRebase', defaultMessage: 'Branch to rebase' })}
            value={proposal.currentRef ?? ''}
          />
          <Detail label={intl.formatMessage({ id: 'agentProposal.detail.rebaseOnto', defaultMessage: 'Rebase onto' })} value={proposal.ontoRef ?? ''} />
          <Detail label={intl.formatMessage({ id: 'agentProposal.detail.interactive', defaultMessage: 'Interactive' })} value={yesNo(proposal.interactive)} />
          <Box tone="medium">
            {intl.formatMessage(
              {
                id: 'agentProposal.rebase.warning',
                defaultMessage:
                  'Rebase rewrites the commit history of {currentRef}. Anyone else who has pulled this branch will need to force-update their copy.',
              },
              { currentRef: proposal.currentRef ?? 'HEAD' },
            )}
          </Box>
          {proposal.interactive ? (
            <Box tone="medium">
              {intl.formatMessage({
                id: 'agentProposal.rebase.interactiveWarning',
                defaultMessage:
                  'The agent requested an interactive rebase. Ostrel cannot approve interactive rebases automatically — open the interactive rebase view to pick the step actions yourself.',
              })}
            </Box>
          ) : null}
          <p className="pt-1 text-xs font-semibold text-text-muted">
            {intl.formatMessage({ id: 'agentProposal.rebase.preflightLabel', defaultMessage: 'Preflight for this rebase' })}
          </p>
          <MergePreflightCard repoId={repoId} currentRef={head ?? proposal.currentRef} targetRef={proposal.ontoRef} enabled={repoOpen} operation="rebase" />
        </>
      );
    case 'discard': {
      const paths = proposal.paths ?? [];
      return (
        <>
          {repoPath}
          <p className="pt-1 text-xs font-semibold text-text-muted">
            {intl.formatMessage({ id: 'agentProposal.discard.pathsLabel', defaultMessage: 'Paths the agent wants to discard' })}
          </p>
          {paths.length ? (
            <ul className="max-h-40 overflow-auto rounded-lg border border-border bg-surface-muted p-2 font-mono text-xs text-text">
              {paths.map((path, index) => (
                <li key={`${index}:${path}`} className="whitespace-pre-wrap break-all">
                  {path}
                </li>
              ))}
            </ul>
          ) : (
            <p className="text-sm text-text-muted">
              {intl.formatMessage({ id: 'agentProposal.discard.noPaths', defaultMessage: 'The agent did not list any paths.' })}
            </p>
          )}
          <Box tone="danger">
            {intl.formatMessage({
              id: 'agentProposal.discard.warning',
              defaultMessage:
                'Discarding working-tree changes cannot be undone unless Ostrel captures a restore point. Make sure these changes are not needed before you approve.',
            })}
          </Box>
        </>
      );
    }
    case 'reset':
      return (
        <>
          {repoPath}
          <Detail label={intl.formatMessage({ id: 'agentProposal.detail.resetTarget', defaultMessage: 'Reset target' })} value={proposal.targetRef ?? ''} />
          <Detail label={intl.formatMessage({ id: 'agentProposal.detail.mode', defaultMessage: 'Mode' })} value={proposal.mode ?? 'mixed'} />
          {proposal.mode === 'hard' ? (
            <>
              <Box tone="danger">
                {intl.formatMessage({
                  id: 'agentProposal.reset.hardWarning',
                  defaultMessage:
                    'Hard reset discards all uncommitted changes in your working tree and index. Ostrel will capture a safety stash, but this action cannot be reversed by undo alone.',
                })}
              </Box>
              {acknowledgement(
                intl.formatMessage({
                  id: 'agentProposal.reset.acknowledge',
                  defaultMessage: 'I understand that approving this hard reset will discard uncommitted changes.',
                }),
              )}
            </>
          ) : proposal.mode === 'soft' ? (
            <Box tone="info">
              {intl.formatMessage({
                id: 'agentProposal.reset.softNote',
                defaultMessage: 'Soft reset moves HEAD only; your working tree and index are preserved.',
              })}
            </Box>
          ) : (
            <Box tone="info">
              {intl.formatMessage({
                id: 'agentProposal.reset.mixedNote',
                defaultMessage: 'Mixed reset moves HEAD and resets the index; your working-tree files are preserved.',
              })}
            </Box>
          )}
        </>
      );
    case 'patch':
      return (
        <>
          {repoPath}
          <Detail
            label={intl.formatMessage({ id: 'agentProposal.detail.applyToIndex', defaultMessage: 'Apply to index' })}
            value={yesNo(proposal.applyToIndex)}
          />
          <p className="text-sm text-text-muted">
            {proposal.applyToIndex
              ? intl.formatMessage({ id: 'agentProposal.patch.staged', defaultMessage: 'Patch will be staged to the index after applying.' })
              : intl.formatMessage({ id: 'agentProposal.patch.unstaged', defaultMessage: 'Patch will be left in the working tree, not staged.' })}
          </p>
          <p className="pt-1 text-xs font-semibold text-text-muted">
            {intl.formatMessage({ id: 'agentProposal.patch.contentLabel', defaultMessage: 'Patch content' })}
          </p>
          <pre className="max-h-[18rem] overflow-auto rounded-lg border border-border bg-surface-muted p-2 font-mono text-xs text-text">
            {proposal.patchContent ?? ''}
          </pre>
        </>
      );
    case 'plan': {
      const steps = proposal.steps ?? [];
      const kinds = destructiveKinds(steps);
      return (
        <>
          {repoPath}
          <p className="pt-1 text-xs font-semibold text-text-muted">
            {intl.formatMessage({ id: 'agentProposal.plan.stepsLabel', defaultMessage: 'Steps, in execution order' })}
          </p>
          <ol className="space-y-1">
            {steps.map((step, index) => {
              const destructive = destructiveKind(step) !== undefined;
              return (
                <li
                  key={index}
                  data-destructive={destructive}
                  className={`flex items-center gap-2 rounded-lg border px-2 py-1.5 text-sm ${destructive ? 'border-danger/30 bg-danger/10 text-danger' : 'border-border text-text'}`}
                >
                  <span className="w-5 shrink-0 text-end font-mono text-xs">{index + 1}.</span>
                  <span className="min-w-0 flex-1 break-words">{stepText(intl, step)}</span>
                  <span className="shrink-0 text-[10px] uppercase tracking-wide opacity-70">{String(step.operationType)}</span>
                </li>
              );
            })}
          </ol>
          {kinds.length ? (
            <>
              <Box tone="danger">
                {intl.formatMessage(
                  {
                    id: 'agentProposal.plan.destructiveWarning',
                    defaultMessage:
                      'This plan contains destructive steps ({kinds}). Ostrel captures restore points where possible, but a hard reset or discard can lose uncommitted work.',
                  },
                  { kinds: destructiveKindsText(kinds, (descriptor, values) => intl.formatMessage(descriptor, values)) },
                )}
              </Box>
              {acknowledgement(
                intl.formatMessage({
                  id: 'agentProposal.plan.acknowledge',
                  defaultMessage: 'I understand this plan can discard uncommitted changes in the listed steps.',
                }),
              )}
            </>
          ) : null}
        </>
      );
    }
  }
}

function ProposalCard({ proposal, onCancel }: { proposal: Proposal; onCancel(): void }) {
  const intl = useIntl();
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
  const approveDisabled = busy || flashing || block !== undefined;
  const titleId = `agent-card-title-${proposal.previewId}`;
  const failureId = `agent-card-failure-${proposal.previewId}`;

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

  const title = cardTitle(intl, proposal, head);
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
      <div className="space-y-3 px-5 py-4">
        <div>
          <p className="text-xs font-semibold text-text-muted">
            {intl.formatMessage({ id: 'agentProposal.banner.reasonLabel', defaultMessage: 'Why the agent is asking' })}
          </p>
          <p className="mt-1 whitespace-pre-wrap break-words text-sm" data-testid="agent-reason">
            {proposal.reason}
          </p>
        </div>
        {block === 'no-repository' ? (
          <Box tone="medium">
            {intl.formatMessage({
              id: 'agentProposal.warning.noRepoOpen',
              defaultMessage: 'No repository is currently open in Ostrel. Open the requested repository before approving.',
            })}
          </Box>
        ) : null}
        {block === 'other-repository' ? (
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
        ) : null}
        <CardBody
          proposal={proposal}
          repoOpen={!!repoId}
          repoId={repoId}
          head={head}
          acknowledged={acknowledged}
          setAcknowledged={setAcknowledged}
          busy={busy}
        />
        {failed ? (
          <div
            id={failureId}
            className="rounded-lg border border-[var(--color-risk-medium-border)] bg-[var(--color-risk-medium-bg)] p-3 text-sm text-[var(--color-risk-medium)]"
          >
            <p className="font-semibold">
              {intl.formatMessage({ id: 'agentProposal.failure.heading', defaultMessage: 'Ostrel could not complete this operation.' })}
            </p>
            <pre className="mt-1 whitespace-pre-wrap break-words font-mono text-xs text-text">{failed.message ?? ''}</pre>
            <p className="mt-1">
              {intl.formatMessage({
                id: 'agentProposal.failure.retryHint',
                defaultMessage: 'You can retry the same operation, or cancel to dismiss this proposal.',
              })}
            </p>
          </div>
        ) : null}
      </div>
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
      {flashing ? (
        <div
          className="agent-proposal-success-flash absolute inset-0 flex flex-col items-center justify-center gap-2 bg-surface/95 text-success"
          data-testid="agent-success"
        >
          <Check size={36} aria-hidden="true" />
          <p className="text-base font-semibold">{successText(intl, proposal)}</p>
        </div>
      ) : null}
    </div>
  );
}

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
