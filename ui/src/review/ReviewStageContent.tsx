// The review mode: the open repository's pull requests on the left; on the right the review inbox,
// or the selected pull request with its policy, CI checks, threads and files and the review
// actions. Every forge-supplied text is shown as text; forge links open only as http or https.
import { useEffect, useMemo, useState } from 'react';
import { useIntl } from 'react-intl';
import { Bot } from 'lucide-react';
import { useAgentProposals } from '../agents';
import { Avatar } from '../shared/avatars/Avatar';
import { suppressPageMenu } from '../shared/pageMenu';
import { useHistory } from '../session/history/historyStore';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { useBridgeAvailable } from '../shared/contexts';
import { useRepo } from '../session/pageSession';
import { LtrData } from '../shared/DataText';
import { PullRequestDetailView } from './PullRequestDetailView';
import { ReviewContextMenu, useReviewMenu } from './ReviewContextMenu';
import { CARD, DetailHint, SMALL, type OpenMenuAt } from './reviewParts';
import { useReviewList, type ReviewFilter } from './reviewListStore';
import { inboxProposals, machineCommits } from './reviewModel';

function PullRequestList({ repoId, openMenuAt }: { repoId: string; openMenuAt: OpenMenuAt }) {
  const intl = useIntl();
  const { items, loading, filter, selectedPrKey, error } = useReviewList();
  const [guide, setGuide] = useState(true);
  const filterButton = (value: ReviewFilter, label: string) => (
    <button
      type="button"
      aria-pressed={filter === value}
      data-filter={value}
      onClick={() => void useReviewList.getState().setFilter(value)}
      className={`rounded-full border px-2 py-0.5 text-xs ${filter === value ? 'border-accent bg-accent/10 text-accent' : 'border-border text-text-muted'}`}
    >
      {label}
    </button>
  );
  return (
    <div className="space-y-3">
      {guide ? (
        <section className={`${CARD} text-sm`}>
          <h3 className="font-semibold">{intl.formatMessage({ id: 'review.guide.title', defaultMessage: 'Review guide' })}</h3>
          <ul className="mt-1 list-disc space-y-0.5 ps-5 text-xs text-text-muted">
            <li>{intl.formatMessage({ id: 'review.guide.select', defaultMessage: 'Select a pull request to see its checks, threads and files.' })}</li>
            <li>{intl.formatMessage({ id: 'review.guide.inbox', defaultMessage: 'Without a selection, the inbox lists what needs your eyes first.' })}</li>
            <li>{intl.formatMessage({ id: 'review.guide.policy', defaultMessage: 'Merges check the repository policy unless you allow an unsafe merge.' })}</li>
          </ul>
          <button type="button" className="mt-1 text-xs text-accent underline" onClick={() => setGuide(false)}>
            {intl.formatMessage({ id: 'review.guide.hide', defaultMessage: 'Hide review guide' })}
          </button>
        </section>
      ) : (
        <button type="button" className="text-xs text-accent underline" onClick={() => setGuide(true)}>
          {intl.formatMessage({ id: 'review.guide.show', defaultMessage: 'Show review guide' })}
        </button>
      )}
      <div className="flex items-center gap-2">
        <h2 className="flex-1 font-semibold">{intl.formatMessage({ id: 'review.list.title', defaultMessage: 'Pull Requests' })}</h2>
        {filterButton('open', intl.formatMessage({ id: 'review.list.open', defaultMessage: 'Open' }))}
        {filterButton('closed', intl.formatMessage({ id: 'review.list.closed', defaultMessage: 'Closed' }))}
      </div>
      {error ? <p className="text-sm text-danger [overflow-wrap:anywhere]">{error}</p> : null}
      {loading && items.length === 0 ? (
        <p className="text-sm text-text-muted">{intl.formatMessage({ id: 'review.list.loading', defaultMessage: 'Loading pull requests...' })}</p>
      ) : items.length === 0 ? (
        <div className="text-sm text-text-muted">
          <p>{intl.formatMessage({ id: 'review.list.empty', defaultMessage: 'No pull requests in this view.' })}</p>
          <ul className="list-disc ps-5 text-xs">
            <li>{intl.formatMessage({ id: 'review.list.emptyFilter', defaultMessage: 'Switch between Open and Closed.' })}</li>
            <li>{intl.formatMessage({ id: 'review.list.emptyRemote', defaultMessage: 'Check that the remote points to a supported forge.' })}</li>
            <li>{intl.formatMessage({ id: 'review.list.emptyAccount', defaultMessage: 'Link a saved forge account to the remote.' })}</li>
          </ul>
        </div>
      ) : (
        <ul className="space-y-1" data-testid="review-list">
          {items.map((item) => {
            const key = `${item.forge_hint ?? 0}:${item.remote || 'origin'}:${item.id}`;
            return (
              <li key={key}>
                <button
                  type="button"
                  data-pr={key}
                  aria-current={selectedPrKey === key ? 'true' : undefined}
                  onClick={() => void useReviewList.getState().selectPr(repoId, item.id, item.forge_hint ?? 0, item.remote || 'origin')}
                  onContextMenu={openMenuAt({ kind: 'pr', id: item.id, title: item.title ?? '' })}
                  className={`w-full rounded-lg border px-2.5 py-1.5 text-start ${selectedPrKey === key ? 'border-accent bg-accent/10' : 'border-border hover:bg-surface-hover'}`}
                >
                  <bdi className="block text-sm font-medium [overflow-wrap:anywhere]">{item.title ?? ''}</bdi>
                  <span className="mt-0.5 flex items-center gap-1.5 text-xs text-text-muted">
                    <LtrData>#{item.id}</LtrData>
                    {item.author ? <Avatar name={item.author} /> : null}
                    <bdi>{item.author ?? ''}</bdi>
                  </span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

export function ReviewInbox() {
  const intl = useIntl();
  const proposals = useAgentProposals((state) => state.proposals);
  const busy = useAgentProposals((state) => state.busyPreviewId);
  const entries = useHistory((state) => state.entries);
  const pending = useMemo(() => inboxProposals(proposals), [proposals]);
  // The loaded history may hold 100,000 entries: filtered again only when it changes.
  const { shown, more } = useMemo(() => machineCommits(entries), [entries]);
  const riskText = { high: 'high risk', medium: 'medium', low: 'low' } as const;
  return (
    <div className="space-y-3" data-testid="review-inbox">
      <div>
        <h2 className="text-lg font-semibold">{intl.formatMessage({ id: 'review.inbox.title', defaultMessage: 'Review inbox' })}</h2>
        <p className="text-sm text-text-muted">
          {intl.formatMessage({
            id: 'review.inbox.subtitle',
            defaultMessage: 'What needs your eyes, ordered by risk — pending agent proposals first, then machine-authored commits in the loaded history.',
          })}
        </p>
      </div>
      <section className={CARD}>
        <h3 className="mb-1 font-semibold">
          {intl.formatMessage({ id: 'review.inbox.proposals', defaultMessage: 'Pending agent proposals ({count})' }, { count: pending.length })}
        </h3>
        {pending.length === 0 ? (
          <p className="text-sm text-text-muted">
            {intl.formatMessage({ id: 'review.inbox.noProposals', defaultMessage: 'No agent proposals are waiting for you.' })}
          </p>
        ) : (
          <ul className="divide-y divide-border">
            {pending.map(({ proposal, risk }) => (
              <li key={proposal.previewId} data-proposal={proposal.previewId} data-risk={risk} className="flex items-center gap-2 py-1.5 text-sm">
                <span
                  className={`rounded-full px-2 text-xs ${risk === 'high' ? 'bg-danger/10 text-danger' : risk === 'medium' ? 'bg-risk-medium-bg text-risk-medium' : 'bg-branch-bg text-branch'}`}
                >
                  {riskText[risk]}
                </span>
                <LtrData className="font-mono text-xs">{proposal.operationType}</LtrData>
                <bdi className="min-w-0 flex-1 [overflow-wrap:anywhere]">{proposal.reason}</bdi>
                <button
                  type="button"
                  className={SMALL}
                  disabled={busy === proposal.previewId}
                  onClick={() =>
                    void useAgentProposals
                      .getState()
                      .reject(proposal.previewId, 'rejected_from_review_inbox')
                      // The store shows a failed rejection itself.
                      .catch(() => undefined)
                  }
                >
                  {intl.formatMessage({ id: 'review.inbox.reject', defaultMessage: 'Reject' })}
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
      <section className={CARD}>
        <h3 className="mb-1 font-semibold">
          {intl.formatMessage(
            { id: 'review.inbox.aiCommits', defaultMessage: 'Machine-authored commits in the loaded history ({count})' },
            { count: shown.length + more },
          )}
        </h3>
        {shown.length === 0 ? (
          <p className="text-sm text-text-muted">
            {intl.formatMessage({ id: 'review.inbox.noAiCommits', defaultMessage: 'No machine-authored commits detected in the loaded history.' })}
          </p>
        ) : (
          <ul className="divide-y divide-border" data-testid="review-ai-commits">
            {shown.map((entry) => (
              <li key={entry.id} className="flex items-center gap-2 py-1.5 text-sm">
                <span className="flex items-center gap-0.5 rounded bg-accent/15 px-1 text-[10px] font-semibold text-accent">
                  <Bot size={10} aria-hidden="true" />
                  AI
                </span>
                <LtrData className="font-mono text-xs">{entry.id.slice(0, 7)}</LtrData>
                <bdi className="min-w-0 flex-1 truncate" title={entry.aiSignature ?? entry.summary}>
                  {entry.summary}
                </bdi>
                <button
                  type="button"
                  className={SMALL}
                  onClick={() => {
                    useHistory.getState().requestRevealCommit(entry.id);
                    useLayoutStore.getState().actions.setActiveMode('code');
                  }}
                >
                  {intl.formatMessage({ id: 'review.inbox.reveal', defaultMessage: 'Reveal in graph' })}
                </button>
              </li>
            ))}
          </ul>
        )}
        {more > 0 ? (
          <p className="mt-1 text-xs text-text-muted" data-testid="review-ai-more">
            {intl.formatMessage(
              { id: 'review.inbox.more', defaultMessage: '{count} more in the history — the AI badges mark them in the graph.' },
              { count: more },
            )}
          </p>
        ) : null}
      </section>
      <DetailHint />
    </div>
  );
}

export function ReviewStageContent() {
  const intl = useIntl();
  const bridge = useBridgeAvailable();
  const repoId = useRepo((state) => state.repoId);
  const selected = useReviewList((state) => state.selectedPrId);
  const { menu, openAt, close } = useReviewMenu();
  useEffect(() => {
    if (!repoId) useReviewList.getState().clear();
    else if (bridge) void useReviewList.getState().load(repoId);
  }, [repoId, bridge]);

  return (
    <div
      className="grid h-full min-h-0 gap-4 overflow-auto p-4 text-text md:grid-cols-[minmax(16rem,1fr)_2fr]"
      data-testid="review-stage"
      onContextMenu={suppressPageMenu}
    >
      <div>
        {repoId ? (
          <PullRequestList repoId={repoId} openMenuAt={openAt} />
        ) : (
          <p className="text-sm text-text-muted">{intl.formatMessage({ id: 'review.noRepo', defaultMessage: 'Open a repo first.' })}</p>
        )}
      </div>
      <div>{repoId && selected !== null ? <PullRequestDetailView repoId={repoId} openMenuAt={openAt} /> : <ReviewInbox />}</div>
      <ReviewContextMenu menu={menu} onClose={close} />
    </div>
  );
}
