// The top of a pull request: why reviewing is not possible yet, and its title, state, author,
// branches and the review and merge actions.
import { useIntl } from 'react-intl';
import { GitPullRequest } from 'lucide-react';
import { Avatar } from '../shared/avatars/Avatar';
import { BUTTON_ACCENT, BUTTON_NEUTRAL } from '../shared/dialogs/DialogSections';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { LtrData } from '../shared/DataText';
import type { PullRequestSummary } from '../remote';
import { CARD } from './reviewParts';
import { DECISIONS, shortSha, type DecisionKind } from './reviewDetailModel';
import { stateLabel } from './reviewModel';

export function ReviewReadiness({ message }: { message: string }) {
  const intl = useIntl();
  return (
    <section className="rounded-xl border border-risk-medium-border bg-risk-medium-bg px-3 py-2 text-sm text-risk-medium" data-testid="review-readiness">
      <p className="font-semibold">PR review beta / provider setup required</p>
      <p className="[overflow-wrap:anywhere]">{message}</p>
      <button
        type="button"
        className="mt-1 text-xs underline"
        onClick={() => {
          const layout = useLayoutStore.getState().actions;
          layout.setActiveSettingsTab('integrations');
          layout.setActiveMode('settings');
        }}
      >
        {intl.formatMessage({ id: 'review.readiness.openAccounts', defaultMessage: 'Open forge accounts' })}
      </button>
    </section>
  );
}

export function ReviewDetailHeader({
  summary,
  prId,
  baseSha,
  headSha,
  ready,
  blockedTitle,
  merging,
  onDecision,
  onMerge,
}: {
  summary: PullRequestSummary;
  prId: unknown;
  baseSha: unknown;
  headSha: unknown;
  ready: boolean;
  blockedTitle: string | undefined;
  merging: boolean;
  onDecision(kind: DecisionKind): void;
  onMerge(): void;
}) {
  const intl = useIntl();
  return (
    <header className={CARD}>
      <div className="flex flex-wrap items-start gap-2">
        <GitPullRequest size={18} aria-hidden="true" className="mt-1 text-accent" />
        <h2 className="min-w-0 flex-1 text-lg font-semibold [overflow-wrap:anywhere]">
          <bdi>{summary.title ?? ''}</bdi> <LtrData className="text-text-muted">#{String(prId)}</LtrData>
        </h2>
        <span className="rounded-full border border-border px-2 text-xs" data-testid="review-state">
          {stateLabel(summary.state, summary.draft)}
        </span>
      </div>
      <p className="mt-1 flex flex-wrap items-center gap-1.5 text-sm text-text-muted">
        {summary.author ? <Avatar name={summary.author} /> : null}
        <bdi>{summary.author ?? ''}</bdi>
        {intl.formatMessage(
          { id: 'review.detail.wantsMerge', defaultMessage: 'wants to merge into {base} from {head}' },
          { base: shortSha(baseSha), head: shortSha(headSha) },
        )}
      </p>
      <div className="mt-2 flex flex-wrap gap-2">
        {DECISIONS.map((kind) => (
          <button
            key={kind}
            type="button"
            className={BUTTON_NEUTRAL}
            disabled={!ready}
            title={blockedTitle}
            onClick={() => onDecision(kind)}
            data-action={kind}
          >
            {kind === 'comment'
              ? intl.formatMessage({ id: 'review.action.comment', defaultMessage: 'Comment' })
              : kind === 'approve'
                ? intl.formatMessage({ id: 'review.action.approve', defaultMessage: 'Approve' })
                : intl.formatMessage({ id: 'review.action.requestChanges', defaultMessage: 'Request Changes' })}
          </button>
        ))}
        <button type="button" className={BUTTON_ACCENT} disabled={!ready || merging} title={blockedTitle} data-action="merge" onClick={onMerge}>
          {merging
            ? intl.formatMessage({ id: 'review.action.merging', defaultMessage: 'Merging...' })
            : intl.formatMessage({ id: 'review.action.merge', defaultMessage: 'Merge Pull Request' })}
        </button>
      </div>
    </header>
  );
}
