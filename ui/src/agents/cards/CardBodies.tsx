// The facts of one proposal, per operation: what it touches, its preflight where one exists, and the
// warnings (with the acknowledgement they need) for destructive steps.
import { useIntl } from 'react-intl';
import { MergePreflightCard } from '../../rewrite';
import type { Proposal } from '../../session/agents/proposals';
import { destructiveKind, destructiveKinds, destructiveKindsText } from './cardModel';
import { Acknowledgement, Box, Detail } from './cardParts';
import { stepText } from './cardTexts';

interface BodyProps {
  proposal: Proposal;
  repoOpen: boolean;
  repoId: string | null;
  head: string | null;
  acknowledged: boolean;
  setAcknowledged(value: boolean): void;
  busy: boolean;
}

function RepoPath({ proposal }: { proposal: Proposal }) {
  const intl = useIntl();
  return <Detail label={intl.formatMessage({ id: 'agentProposal.detail.repoPath', defaultMessage: 'Repository path' })} value={proposal.repoPath} />;
}

function useYesNo() {
  const intl = useIntl();
  return (value: boolean | undefined) =>
    value
      ? intl.formatMessage({ id: 'agentProposal.detail.yes', defaultMessage: 'Yes' })
      : intl.formatMessage({ id: 'agentProposal.detail.no', defaultMessage: 'No' });
}

function MergeBody({ proposal, repoOpen, repoId, head }: BodyProps) {
  const intl = useIntl();
  return (
    <>
      <RepoPath proposal={proposal} />
      {proposal.strategy ? (
        <Detail label={intl.formatMessage({ id: 'agentProposal.detail.strategy', defaultMessage: 'Strategy' })} value={proposal.strategy} />
      ) : null}
      <p className="pt-1 text-xs font-semibold text-text-muted">
        {intl.formatMessage({ id: 'agentProposal.merge.preflightLabel', defaultMessage: 'Preflight for this merge' })}
      </p>
      <MergePreflightCard repoId={repoId} currentRef={head ?? proposal.targetRef} targetRef={proposal.sourceRef} enabled={repoOpen} operation="merge" />
    </>
  );
}

function RebaseBody({ proposal, repoOpen, repoId, head }: BodyProps) {
  const intl = useIntl();
  const yesNo = useYesNo();
  return (
    <>
      <RepoPath proposal={proposal} />
      <Detail label={intl.formatMessage({ id: 'agentProposal.detail.branchToRebase', defaultMessage: 'Branch to rebase' })} value={proposal.currentRef ?? ''} />
      <Detail label={intl.formatMessage({ id: 'agentProposal.detail.rebaseOnto', defaultMessage: 'Rebase onto' })} value={proposal.ontoRef ?? ''} />
      <Detail label={intl.formatMessage({ id: 'agentProposal.detail.interactive', defaultMessage: 'Interactive' })} value={yesNo(proposal.interactive)} />
      <Box tone="medium">
        {intl.formatMessage(
          {
            id: 'agentProposal.rebase.warning',
            defaultMessage: 'Rebase rewrites the commit history of {currentRef}. Anyone else who has pulled this branch will need to force-update their copy.',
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
}

function DiscardBody({ proposal }: BodyProps) {
  const intl = useIntl();
  const paths = proposal.paths ?? [];
  return (
    <>
      <RepoPath proposal={proposal} />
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

function ResetBody({ proposal, acknowledged, setAcknowledged, busy }: BodyProps) {
  const intl = useIntl();
  return (
    <>
      <RepoPath proposal={proposal} />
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
          <Acknowledgement
            text={intl.formatMessage({
              id: 'agentProposal.reset.acknowledge',
              defaultMessage: 'I understand that approving this hard reset will discard uncommitted changes.',
            })}
            acknowledged={acknowledged}
            setAcknowledged={setAcknowledged}
            busy={busy}
          />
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
}

function PatchBody({ proposal }: BodyProps) {
  const intl = useIntl();
  const yesNo = useYesNo();
  return (
    <>
      <RepoPath proposal={proposal} />
      <Detail label={intl.formatMessage({ id: 'agentProposal.detail.applyToIndex', defaultMessage: 'Apply to index' })} value={yesNo(proposal.applyToIndex)} />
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
}

function PlanBody({ proposal, acknowledged, setAcknowledged, busy }: BodyProps) {
  const intl = useIntl();
  const steps = proposal.steps ?? [];
  const kinds = destructiveKinds(steps);
  return (
    <>
      <RepoPath proposal={proposal} />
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
          <Acknowledgement
            text={intl.formatMessage({
              id: 'agentProposal.plan.acknowledge',
              defaultMessage: 'I understand this plan can discard uncommitted changes in the listed steps.',
            })}
            acknowledged={acknowledged}
            setAcknowledged={setAcknowledged}
            busy={busy}
          />
        </>
      ) : null}
    </>
  );
}

export function CardBody(props: BodyProps) {
  switch (props.proposal.operationType) {
    case 'merge':
      return <MergeBody {...props} />;
    case 'rebase':
      return <RebaseBody {...props} />;
    case 'discard':
      return <DiscardBody {...props} />;
    case 'reset':
      return <ResetBody {...props} />;
    case 'patch':
      return <PatchBody {...props} />;
    case 'plan':
      return <PlanBody {...props} />;
  }
}
