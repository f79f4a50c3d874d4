// The confirmation of one commit-menu action (rebase, merge, reset, cherry-pick, revert): explains
// what moves, offers the mainline parent of a merge commit and the safety stash of a reset, and
// runs the action while staying open so a failure shows inside.
import { useState } from 'react';
import { useIntl } from 'react-intl';
import { ActionDialog } from '../shared/dialogs/ActionDialog';
import { useHistory } from '../session/history/historyStore';
import { MergePreflightCard } from './preflight/MergePreflightCard';
import { useRepo } from '../session/pageSession';
import { useStatus } from '../session/status/statusStore';
import type { HistoryActionSummary } from './actionSummary';
import { isResetKind, offersSafetyStash, type PendingAction } from './pendingAction';
import { historyActionCopy, shortHead } from './historyActionCopy';
import { confirmHistoryAction, pendingOperations } from './historyActionRun';
import { MainlineChoice, SafetyStashOption } from './HistoryActionOptions';

export interface HistoryActionDialogProps {
  action: PendingAction;
  onClose(): void;
  /** A rebase reported a restore point. */
  onRestorePoint?(point: unknown): void;
  /** A reset, or a pick that moved HEAD, finished. */
  onSummary?(summary: HistoryActionSummary): void;
}

export function HistoryActionDialog({ action, onClose, onRestorePoint, onSummary }: HistoryActionDialogProps) {
  const intl = useIntl();
  const t = intl.formatMessage;
  const repoId = useRepo((s) => s.repoId);
  const head = useRepo((s) => s.head);
  const hasLocalChanges = useStatus((s) => s.repoId === repoId && s.changeCount > 0);
  const entries = useHistory((s) => s.entries);
  const [mainline, setMainline] = useState(1);
  const [safetyStash, setSafetyStash] = useState(true);
  const { kind, commitId, summary, parents } = action;
  const current = shortHead(head) ?? t({ id: 'commitContext.detachedHead', defaultMessage: 'Detached HEAD' });
  const copy = historyActionCopy(t, { kind, current, sha: commitId.slice(0, 7), summary, hasLocalChanges });
  const stashOffered = offersSafetyStash(kind, hasLocalChanges);

  let extra: React.ReactNode = null;
  if (kind === 'rebase' || kind === 'merge') extra = <MergePreflightCard repoId={repoId} currentRef="HEAD" targetRef={commitId} operation={kind} />;
  else if (stashOffered) extra = <SafetyStashOption checked={safetyStash} onChange={setSafetyStash} />;
  else if (!isResetKind(kind) && parents.length > 1) extra = <MainlineChoice parents={parents} entries={entries} mainline={mainline} onChange={setMainline} />;

  return (
    <ActionDialog
      isOpen
      title={copy.title}
      description={copy.description}
      confirmLabel={copy.confirm}
      badge={copy.badge}
      danger={isResetKind(kind)}
      riskLevel={copy.risk}
      details={copy.details}
      infoBoxes={copy.boxes}
      extraContent={extra}
      loadingLabel={copy.loading}
      onClose={onClose}
      onConfirm={() =>
        confirmHistoryAction({
          t,
          action,
          choice: { mainline, safetyStash: stashOffered && safetyStash },
          ops: pendingOperations(repoId, head),
          onClose,
          onRestorePoint,
          onSummary,
        })
      }
    />
  );
}
