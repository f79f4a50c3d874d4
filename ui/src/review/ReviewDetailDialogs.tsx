// The questions before a review decision or a merge is sent to the forge.
import { useState } from 'react';
import { useIntl } from 'react-intl';
import { sendCommand } from '../bridge/commands';
import { ActionDialog } from '../shared/dialogs/ActionDialog';
import type { PolicyNotes } from './ReviewDetailCards';
import { decisionTexts, mergeRisk, METHOD_LINES, reviewActionOf, shortSha, type DecisionKind } from './reviewDetailModel';

/** Where a decision goes, and how a sent one is followed up (refresh, notice or recovery). */
export interface DecisionTarget {
  prId: unknown;
  title: string;
  baseSha: unknown;
  target: { repoId: string; prId: string; forgeHint: number; remote: string };
  act(action: 'pr-comment' | 'pr-review', run: () => Promise<unknown>, notice: string): Promise<void>;
}

export function DecisionDialog({ kind, pr, onClose }: { kind: DecisionKind; pr: DecisionTarget; onClose(): void }) {
  const intl = useIntl();
  const { prId, baseSha, target, act } = pr;
  const texts = decisionTexts(kind, prId);
  return (
    <ActionDialog
      isOpen
      title={texts.title}
      description={texts.description}
      confirmLabel={texts.confirm}
      badge={texts.badge}
      riskLevel={texts.risk}
      input={kind === 'comment' ? { label: texts.label, required: true, emptyMessage: 'A comment is required.' } : { label: texts.label, required: false }}
      details={[
        { label: 'Pull request', value: `#${String(prId)}` },
        { label: 'Title', value: pr.title },
        { label: 'Target branch', value: shortSha(baseSha) },
      ]}
      infoBoxes={[
        {
          title: 'After this action',
          tone: 'info',
          items: [kind === 'comment' ? 'The comment is posted on the forge as you.' : 'The review decision is recorded on the forge as you.'],
        },
      ]}
      note="The forge may refuse the action when your account lacks permission."
      onClose={onClose}
      onConfirm={async (value) => {
        onClose();
        if (kind === 'comment')
          await act(
            'pr-comment',
            () => sendCommand('rpc_pr_comment', { ...target, body: value ?? '' }),
            intl.formatMessage({ id: 'review.toast.commented', defaultMessage: 'Comment submitted.' }),
          );
        else
          await act(
            'pr-review',
            () => sendCommand('rpc_pr_review', { ...target, action: reviewActionOf(kind), body: value ?? '' }),
            kind === 'approve'
              ? intl.formatMessage({ id: 'review.toast.approved', defaultMessage: 'Approved successfully.' })
              : intl.formatMessage({ id: 'review.toast.requested', defaultMessage: 'Requested changes successfully.' }),
          );
      }}
    />
  );
}

export interface MergeChoice {
  method: number;
  deleteBranch: boolean;
  allowUnsafe: boolean;
}

export function MergeDialog({
  prId,
  title,
  baseSha,
  policy,
  onClose,
  onMerge,
}: {
  prId: unknown;
  title: string;
  baseSha: unknown;
  policy: PolicyNotes;
  onClose(): void;
  onMerge(choice: MergeChoice): Promise<void>;
}) {
  const intl = useIntl();
  // Every opening starts from a merge commit that keeps the branch and respects the checks.
  const [method, setMethod] = useState(1);
  const [deleteBranch, setDeleteBranch] = useState(false);
  const [allowUnsafe, setAllowUnsafe] = useState(false);
  const { badges, warnings, violations } = policy;
  return (
    <ActionDialog
      isOpen
      title="Merge pull request"
      badge="Pull Request Merge"
      confirmLabel={intl.formatMessage({ id: 'review.action.merge', defaultMessage: 'Merge Pull Request' })}
      danger={allowUnsafe}
      riskLevel={mergeRisk(allowUnsafe, violations.length, warnings.length)}
      details={[
        { label: 'Pull request', value: `#${String(prId)}` },
        { label: 'Title', value: title },
        { label: 'Target branch', value: shortSha(baseSha) },
      ]}
      extraContent={
        <div className="space-y-2 text-sm" data-testid="review-merge-options">
          <label className="flex items-center gap-2">
            <span>Method</span>
            <select
              value={method}
              onChange={(event) => setMethod(Number(event.target.value))}
              className="rounded border border-border bg-surface px-1 py-0.5"
              data-testid="review-merge-method"
            >
              <option value={1}>Merge commit</option>
              <option value={2}>Squash</option>
              <option value={3}>Rebase</option>
            </select>
          </label>
          <label className="flex items-center gap-2">
            <input type="checkbox" checked={deleteBranch} onChange={(event) => setDeleteBranch(event.target.checked)} data-testid="review-merge-delete" />
            Delete source branch after merge
          </label>
          <label className="flex items-center gap-2">
            <input type="checkbox" checked={allowUnsafe} onChange={(event) => setAllowUnsafe(event.target.checked)} />
            Allow merge even if checks fail
          </label>
          <div>
            <p className="font-semibold">What happens next</p>
            <ul className="list-disc ps-5 text-xs">
              {METHOD_LINES[method].map((line) => (
                <li key={line}>{line}</li>
              ))}
              {deleteBranch ? <li>The source branch will be deleted after a successful merge.</li> : null}
              {allowUnsafe ? <li>Policy or CI blockers may still be bypassed depending on forge capabilities.</li> : null}
            </ul>
          </div>
          {badges.length + warnings.length + violations.length > 0 ? (
            <div className="rounded-lg border border-risk-medium-border bg-risk-medium-bg p-2 text-xs text-risk-medium">
              <p className="font-semibold">Repository policy</p>
              {badges.map((badge) => (
                <p key={badge.key}>{intl.formatMessage({ id: badge.id, defaultMessage: badge.defaultMessage }, badge.values)}</p>
              ))}
              {warnings.map((warning) => (
                <p key={warning.key}>{intl.formatMessage({ id: warning.id, defaultMessage: warning.defaultMessage })}</p>
              ))}
              {violations.map((violation) => (
                <p key={violation.code + violation.message}>{violation.message}</p>
              ))}
            </div>
          ) : null}
        </div>
      }
      onClose={onClose}
      onConfirm={async () => {
        await onMerge({ method, deleteBranch, allowUnsafe });
        onClose();
      }}
    />
  );
}
