// The review mode: the open repository's pull requests on the left; on the right the review inbox,
// or the selected pull request with its policy, CI checks, threads and files and the review
// actions. Every forge-supplied text is shown as text; forge links open only as http or https.
import { useEffect, useMemo, useState, type MouseEvent, type ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { Bot, ChevronDown, ChevronRight, GitPullRequest } from 'lucide-react';
import { useAgentProposals } from '../agents';
import { Avatar } from '../shared/avatars/Avatar';
import { sendCommand } from '../bridge/commands';
import { useCredentials } from '../session/credentials/credentialsStore';
import { useRemoteAccounts } from '../security';
import { ActionDialog } from '../shared/dialogs/ActionDialog';
import { BUTTON_ACCENT, BUTTON_NEUTRAL } from '../shared/dialogs/DialogSections';
import { suppressPageMenu } from '../shared/pageMenu';
import { useHistory } from '../session/history/historyStore';
import { InlineDiff } from '../diff';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { useToastStore } from '../shared/notices/toastStore';
import { policyBadges, policyEnforcementWarnings } from '../security';
import { usePolicy } from '../security';
import { useCiChecks, type CiCheck } from '../remote';
import { openPullRequestRecovery, type PullRequestSummary } from '../remote';
import { isActionHandled } from '../shared/recovery/handled';
import { useBridgeAvailable } from '../shared/contexts';
import { useRepo } from '../session/pageSession';
import { LtrData } from '../shared/DataText';
import { ReviewContextMenu, useReviewMenu } from './ReviewContextMenu';
import { useReviewList, type ReviewFilter } from './reviewListStore';
import type { ReviewMenuTarget } from './reviewMenus';
import { checkStateLabel, inboxProposals, machineCommits, openableLink, reviewReadiness, stateLabel } from './reviewModel';
import { showFailure } from '../shared/notices/failures';

const CARD = 'rounded-xl border border-border bg-surface p-3';
const SMALL = 'rounded border border-border px-2 py-0.5 text-xs hover:bg-surface-hover disabled:opacity-50';

const short = (sha: unknown) => (typeof sha === 'string' && sha ? sha.slice(0, 7) : 'Unknown');

function useCheckTime() {
  const intl = useIntl();
  return (seconds: unknown) =>
    typeof seconds === 'number' && seconds > 0 ? intl.formatDate(seconds * 1000, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' }) : null;
}

/** A forge link: opened through the desktop's opener when it is http or https, else plain text. */
export function ForgeLink({ url, children }: { url: unknown; children: ReactNode }) {
  const href = openableLink(url);
  if (!href)
    return typeof url === 'string' && url ? (
      <LtrData className="text-xs text-text-muted [overflow-wrap:anywhere]" data-testid="forge-link-text">
        {url}
      </LtrData>
    ) : null;
  return (
    <a
      href={href}
      target="_blank"
      rel="noreferrer noopener"
      data-testid="forge-link"
      className="text-xs text-accent underline"
      onClick={(event) => {
        event.preventDefault();
        void sendCommand('shell:open_url', { url: href }).catch(showFailure('Could not open the link'));
      }}
    >
      {children}
    </a>
  );
}

type OpenMenuAt = (target: ReviewMenuTarget) => (event: MouseEvent) => void;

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

function DetailHint() {
  const intl = useIntl();
  return (
    <section className={`${CARD} text-sm text-text-muted`}>
      <h3 className="font-semibold text-text">{intl.formatMessage({ id: 'review.detail.hintTitle', defaultMessage: 'Review detail' })}</h3>
      <p>{intl.formatMessage({ id: 'review.detail.hint', defaultMessage: 'Select a pull request on the left to review its checks, threads and files.' })}</p>
    </section>
  );
}

type Dialog = null | 'comment' | 'approve' | 'request' | 'merge';

const METHOD_LINES: Record<number, [string, string]> = {
  1: [
    'The branch will merge with a merge commit that preserves the existing branch structure.',
    'This is the safest option when you want to keep the review branch history intact.',
  ],
  2: [
    'The pull request history will collapse into a single commit on the target branch.',
    'This keeps the base branch linear but loses the individual branch commit boundaries.',
  ],
  3: [
    'The branch commits will be replayed onto the target branch before merge.',
    'This keeps a linear history but can make commit SHAs differ from the source branch.',
  ],
};

function PullRequestDetailView({ repoId, openMenuAt }: { repoId: string; openMenuAt: OpenMenuAt }) {
  const intl = useIntl();
  const { detail, detailLoading, items, selectedPrKey, selectedPrId } = useReviewList();
  const remotes = useRepo((state) => state.remotes);
  const accounts = useRemoteAccounts();
  const credentials = useCredentials();
  const checks = useCiChecks();
  const policy = usePolicy();
  const tab = useLayoutStore((state) => state.reviewDetailActiveTab);
  const diffViewMode = useLayoutStore((state) => state.textDiffViewMode);
  const diffKind = useLayoutStore((state) => state.defaultDiffMode);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const [dialog, setDialog] = useState<Dialog>(null);
  const [merging, setMerging] = useState(false);
  const [method, setMethod] = useState(1);
  const [deleteBranch, setDeleteBranch] = useState(false);
  const [allowUnsafe, setAllowUnsafe] = useState(false);
  const checkTime = useCheckTime();

  // Another pull request starts with every file collapsed.
  useEffect(() => setExpanded(new Set()), [repoId, selectedPrKey]);
  useEffect(() => {
    void useRemoteAccounts
      .getState()
      .load(repoId)
      // The store keeps its failure as its error, which the accounts view shows.
      .catch(() => undefined);
    void useCredentials
      .getState()
      .load()
      // The store keeps its failure as its error, which the credentials view shows.
      .catch(() => undefined);
  }, [repoId, selectedPrKey]);
  const headSha = typeof detail?.head_sha === 'string' ? detail.head_sha : '';
  useEffect(() => {
    if (headSha) void useCiChecks.getState().load(repoId, headSha);
    else useCiChecks.getState().clear();
  }, [repoId, headSha]);

  if (detailLoading && !detail)
    return <p className="text-sm text-text-muted">{intl.formatMessage({ id: 'review.detail.loading', defaultMessage: 'Loading pull request details...' })}</p>;
  if (!detail || selectedPrId === null) return <DetailHint />;
  const summary: PullRequestSummary = {
    ...(items.find((item) => `${item.forge_hint ?? 0}:${item.remote || 'origin'}:${item.id}` === selectedPrKey) ?? { id: selectedPrId }),
    ...(detail.summary ?? {}),
  };
  const target = { repoId, prId: String(selectedPrId), forgeHint: summary.forge_hint ?? 0, remote: summary.remote || 'origin' };
  const readiness = reviewReadiness({ repoId, remotes, forgeHint: summary.forge_hint, remote: summary.remote, accounts, credentials });
  const blockedTitle = readiness.ready ? undefined : readiness.message;
  const badges = policyBadges(policy.config);
  const warnings = policyEnforcementWarnings(policy.config, policy.enforcement);
  const violations = policy.validation?.violations ?? [];
  const threads = (Array.isArray(detail.threads) ? detail.threads : []) as Array<Record<string, unknown>>;
  const files = (Array.isArray(detail.files) ? detail.files : []) as Array<Record<string, unknown>>;

  async function act(action: 'pr-comment' | 'pr-review' | 'pr-merge', run: () => Promise<unknown>, notice: string) {
    try {
      await run();
      await useReviewList.getState().refreshSelected();
      useToastStore.getState().success(notice);
    } catch (error) {
      if (!isActionHandled(error)) openPullRequestRecovery({ action, error, repoId, prId: selectedPrId!, prTitle: summary.title });
    }
  }

  async function merge() {
    setMerging(true);
    try {
      await act(
        'pr-merge',
        async () => {
          if (!allowUnsafe)
            await usePolicy
              .getState()
              .enforceCommitPolicy({ repoId, context: 'merge', branch: '', message: summary.title ?? '', signer: '', isSigned: false, hasSignoff: false });
          await sendCommand('rpc_pr_merge', { ...target, method, deleteBranch, allowUnsafe });
        },
        intl.formatMessage({ id: 'review.toast.merged', defaultMessage: 'Merged successfully.' }),
      );
    } finally {
      setMerging(false);
    }
  }

  const reviewDialog = (kind: 'comment' | 'approve' | 'request') => {
    const texts = {
      comment: {
        title: 'Comment on pull request',
        description: `Send a comment on pull request #${selectedPrId} without changing the review decision.`,
        confirm: 'Submit comment',
        badge: 'Pull Request Comment',
        risk: 'low' as const,
        label: 'Comment body',
      },
      approve: {
        title: 'Approve pull request',
        description: `Record an approval for pull request #${selectedPrId} and keep the merge flow moving.`,
        confirm: 'Submit approval',
        badge: 'Pull Request Review',
        risk: 'low' as const,
        label: 'Approval note (optional)',
      },
      request: {
        title: 'Request changes',
        description: `Send a review decision that blocks merge until feedback on #${selectedPrId} is addressed.`,
        confirm: 'Submit request',
        badge: 'Pull Request Review',
        risk: 'medium' as const,
        label: 'Review note (optional)',
      },
    }[kind];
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
          { label: 'Pull request', value: `#${selectedPrId}` },
          { label: 'Title', value: summary.title ?? '' },
          { label: 'Target branch', value: short(detail.base_sha) },
        ]}
        infoBoxes={[
          {
            title: 'After this action',
            tone: 'info',
            items: [kind === 'comment' ? 'The comment is posted on the forge as you.' : 'The review decision is recorded on the forge as you.'],
          },
        ]}
        note="The forge may refuse the action when your account lacks permission."
        onClose={() => setDialog(null)}
        onConfirm={async (value) => {
          setDialog(null);
          if (kind === 'comment')
            await act(
              'pr-comment',
              () => sendCommand('rpc_pr_comment', { ...target, body: value ?? '' }),
              intl.formatMessage({ id: 'review.toast.commented', defaultMessage: 'Comment submitted.' }),
            );
          else
            await act(
              'pr-review',
              () => sendCommand('rpc_pr_review', { ...target, action: kind === 'approve' ? 2 : 3, body: value ?? '' }),
              kind === 'approve'
                ? intl.formatMessage({ id: 'review.toast.approved', defaultMessage: 'Approved successfully.' })
                : intl.formatMessage({ id: 'review.toast.requested', defaultMessage: 'Requested changes successfully.' }),
            );
        }}
      />
    );
  };

  return (
    <div className="space-y-3" data-testid="review-detail">
      {!readiness.ready ? (
        <section className="rounded-xl border border-risk-medium-border bg-risk-medium-bg px-3 py-2 text-sm text-risk-medium" data-testid="review-readiness">
          <p className="font-semibold">PR review beta / provider setup required</p>
          <p className="[overflow-wrap:anywhere]">{readiness.message}</p>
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
      ) : null}
      <header className={CARD}>
        <div className="flex flex-wrap items-start gap-2">
          <GitPullRequest size={18} aria-hidden="true" className="mt-1 text-accent" />
          <h2 className="min-w-0 flex-1 text-lg font-semibold [overflow-wrap:anywhere]">
            <bdi>{summary.title ?? ''}</bdi> <LtrData className="text-text-muted">#{selectedPrId}</LtrData>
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
            { base: short(detail.base_sha), head: short(detail.head_sha) },
          )}
        </p>
        <div className="mt-2 flex flex-wrap gap-2">
          {(['comment', 'approve', 'request'] as const).map((kind) => (
            <button
              key={kind}
              type="button"
              className={BUTTON_NEUTRAL}
              disabled={!readiness.ready}
              title={blockedTitle}
              onClick={() => setDialog(kind)}
              data-action={kind}
            >
              {kind === 'comment'
                ? intl.formatMessage({ id: 'review.action.comment', defaultMessage: 'Comment' })
                : kind === 'approve'
                  ? intl.formatMessage({ id: 'review.action.approve', defaultMessage: 'Approve' })
                  : intl.formatMessage({ id: 'review.action.requestChanges', defaultMessage: 'Request Changes' })}
            </button>
          ))}
          <button
            type="button"
            className={BUTTON_ACCENT}
            disabled={!readiness.ready || merging}
            title={blockedTitle}
            data-action="merge"
            onClick={() => {
              setMethod(1);
              setDeleteBranch(false);
              setAllowUnsafe(false);
              setDialog('merge');
            }}
          >
            {merging
              ? intl.formatMessage({ id: 'review.action.merging', defaultMessage: 'Merging...' })
              : intl.formatMessage({ id: 'review.action.merge', defaultMessage: 'Merge Pull Request' })}
          </button>
        </div>
      </header>

      <section className={CARD} data-testid="review-policy">
        <h3 className="mb-1 font-semibold">{intl.formatMessage({ id: 'review.policy.title', defaultMessage: 'Policy' })}</h3>
        <div className="flex flex-wrap gap-1 text-xs">
          {badges.length === 0
            ? intl.formatMessage({ id: 'review.policy.none', defaultMessage: 'No active policy requirements.' })
            : badges.map((badge) => (
                <span key={badge.key} className="rounded-full border border-border px-2">
                  {intl.formatMessage({ id: badge.id, defaultMessage: badge.defaultMessage }, badge.values)}
                </span>
              ))}
        </div>
        <p className="mt-1 text-xs text-text-muted">
          {warnings.length === 0
            ? intl.formatMessage({ id: 'review.policy.aligned', defaultMessage: 'Hooks look aligned.' })
            : warnings.map((warning) => intl.formatMessage({ id: warning.id, defaultMessage: warning.defaultMessage })).join(' ')}
        </p>
        {violations.map((violation) => (
          <p key={violation.code + violation.message} className="text-xs text-danger">
            {violation.message}
          </p>
        ))}
      </section>

      <section className={CARD} data-testid="review-checks">
        <h3 className="font-semibold">{intl.formatMessage({ id: 'review.checks.title', defaultMessage: 'Checks' })}</h3>
        <p className="mb-1 text-xs text-text-muted">
          {intl.formatMessage({
            id: 'review.checks.help',
            defaultMessage:
              'Re-run individual checks from here. If the forge blocks the rerun because of permissions, policy or auth, Ostrel will open contextual guidance automatically.',
          })}
        </p>
        {checks.error ? (
          <p className="text-sm text-danger">
            {intl.formatMessage({ id: 'review.checks.error', defaultMessage: 'Unable to load checks: {error}' }, { error: checks.error })}
          </p>
        ) : null}
        {checks.loading && checks.checks.length === 0 ? (
          <p className="text-sm text-text-muted">{intl.formatMessage({ id: 'review.checks.loading', defaultMessage: 'Loading checks...' })}</p>
        ) : null}
        {!checks.loading && checks.checks.length === 0 ? (
          <p className="text-sm text-text-muted">{intl.formatMessage({ id: 'review.checks.none', defaultMessage: 'No CI checks reported.' })}</p>
        ) : null}
        <ul className="divide-y divide-border">
          {checks.checks.map((check: CiCheck) => (
            <li
              key={check.id}
              data-check={check.id}
              className="flex flex-wrap items-center gap-2 py-1.5 text-sm"
              onContextMenu={openMenuAt({ kind: 'check', name: String(check.name ?? ''), url: check.target_url })}
            >
              <bdi className="font-medium">{check.name}</bdi>
              <span className="rounded-full border border-border px-1.5 text-xs">{checkStateLabel(check.state)}</span>
              {check.provider ? <span className="text-xs text-text-muted">{check.provider}</span> : null}
              <bdi className="min-w-[8rem] flex-1 text-xs text-text-muted [overflow-wrap:anywhere]">{check.summary ?? ''}</bdi>
              {checkTime(check.started_unix) ? <span className="text-xs text-text-muted">Started {checkTime(check.started_unix)}</span> : null}
              {checkTime(check.completed_unix) ? <span className="text-xs text-text-muted">Finished {checkTime(check.completed_unix)}</span> : null}
              <ForgeLink url={check.target_url}>{intl.formatMessage({ id: 'review.checks.openRun', defaultMessage: 'Open run details' })}</ForgeLink>
              <button
                type="button"
                className={SMALL}
                disabled={!readiness.ready || checks.rerunningId === check.id}
                title={blockedTitle}
                onClick={() =>
                  void useCiChecks
                    .getState()
                    .rerun(repoId, check.id)
                    .then(
                      () =>
                        useToastStore
                          .getState()
                          .success(
                            intl.formatMessage({ id: 'review.checks.rerunRequested', defaultMessage: 'Requested a new run for {name}.' }, { name: check.name }),
                          ),
                      () => undefined,
                    )
                }
              >
                {checks.rerunningId === check.id
                  ? intl.formatMessage({ id: 'review.checks.rerunning', defaultMessage: 'Re-running...' })
                  : intl.formatMessage({ id: 'review.checks.rerun', defaultMessage: 'Re-run' })}
              </button>
            </li>
          ))}
        </ul>
      </section>

      <section className={CARD}>
        <div role="tablist" className="mb-2 flex gap-1">
          {(['overview', 'files'] as const).map((value) => (
            <button
              key={value}
              type="button"
              role="tab"
              aria-selected={tab === value}
              onClick={() => useLayoutStore.getState().actions.setReviewDetailActiveTab(value)}
              className={`rounded-lg px-2.5 py-1 text-sm ${tab === value ? 'bg-accent text-accent-contrast' : 'text-text-muted hover:bg-surface-hover'}`}
            >
              {value === 'overview'
                ? intl.formatMessage({ id: 'review.tab.overview', defaultMessage: 'Overview' })
                : intl.formatMessage({ id: 'review.tab.files', defaultMessage: 'Files ({count})' }, { count: files.length })}
            </button>
          ))}
        </div>
        {tab === 'files' ? (
          <ul className="divide-y divide-border" data-testid="review-files">
            {files.map((file, index) => {
              const path = String(file.path ?? '');
              const open = expanded.has(path);
              return (
                <li key={`${path}-${index}`} data-file={path} className="py-1 text-sm">
                  <button
                    type="button"
                    aria-expanded={open}
                    className="flex w-full items-center gap-2 rounded px-1 text-start hover:bg-surface-hover"
                    onClick={() =>
                      setExpanded((current) => {
                        const next = new Set(current);
                        if (next.has(path)) next.delete(path);
                        else next.add(path);
                        return next;
                      })
                    }
                    onContextMenu={openMenuAt({ kind: 'file', path, additions: Number(file.additions) || 0, deletions: Number(file.deletions) || 0 })}
                  >
                    {open ? <ChevronDown size={14} aria-hidden="true" /> : <ChevronRight size={14} aria-hidden="true" className="rtl:-scale-x-100" />}
                    <LtrData className="min-w-0 flex-1 truncate font-mono text-xs">{path}</LtrData>
                    <LtrData className="text-xs" data-testid="review-file-stats">
                      <span className="text-branch">+{Number(file.additions) || 0}</span> <span className="text-danger">-{Number(file.deletions) || 0}</span>
                    </LtrData>
                  </button>
                  {open && path ? (
                    <div className="mt-1">
                      <InlineDiff
                        repoId={repoId}
                        path={path}
                        oldSha={detail.base_sha || null}
                        newSha={detail.head_sha || null}
                        mode={diffViewMode}
                        diffKind={diffKind}
                      />
                    </div>
                  ) : null}
                </li>
              );
            })}
          </ul>
        ) : (
          <div className="space-y-2 text-sm" data-testid="review-overview">
            <p className="whitespace-pre-wrap [overflow-wrap:anywhere]">
              <bdi>{detail.body || intl.formatMessage({ id: 'review.detail.noBody', defaultMessage: 'No description provided.' })}</bdi>
            </p>
            <h3 className="font-semibold">
              {intl.formatMessage({ id: 'review.threads.title', defaultMessage: 'Review threads' })}{' '}
              <span className="text-xs text-text-muted">
                {intl.formatMessage(
                  { id: 'review.threads.count', defaultMessage: '{count, plural, one {# thread} other {# threads}}' },
                  { count: threads.length },
                )}
              </span>
            </h3>
            {threads.length === 0 ? (
              <p className="text-text-muted">{intl.formatMessage({ id: 'review.threads.none', defaultMessage: 'No review threads yet.' })}</p>
            ) : null}
            {threads.map((thread, index) => (
              <article key={String(thread.id ?? index)} className="rounded-lg border border-border p-2">
                <p className="text-xs text-text-muted">
                  {thread.resolved === true ? 'Resolved' : 'Open'}{' '}
                  <LtrData>
                    {String(thread.path ?? '')}
                    {thread.line ? `:${String(thread.line)}` : ''}
                  </LtrData>
                </p>
                {(Array.isArray(thread.comments) ? (thread.comments as Array<Record<string, unknown>>) : []).map((comment, commentIndex) => (
                  <div
                    key={String(comment.id ?? commentIndex)}
                    className="mt-1"
                    data-comment={String(comment.id ?? commentIndex)}
                    onContextMenu={openMenuAt({ kind: 'comment', body: String(comment.body ?? ''), author: String(comment.author ?? '') })}
                  >
                    <p className="flex items-center gap-1.5 text-xs">
                      {typeof comment.author === 'string' ? <Avatar name={comment.author} /> : null}
                      <bdi className="font-medium">{String(comment.author ?? '')}</bdi>
                      {checkTime(comment.created_unix) ? <span className="text-text-muted">{checkTime(comment.created_unix)}</span> : null}
                      {comment.pending === true ? <span className="rounded bg-risk-medium-bg px-1 text-risk-medium">Pending</span> : null}
                    </p>
                    <p className="whitespace-pre-wrap [overflow-wrap:anywhere]">
                      <bdi>{String(comment.body ?? '')}</bdi>
                    </p>
                  </div>
                ))}
              </article>
            ))}
          </div>
        )}
      </section>

      {dialog === 'comment' || dialog === 'approve' || dialog === 'request' ? reviewDialog(dialog) : null}
      {dialog === 'merge' ? (
        <ActionDialog
          isOpen
          title="Merge pull request"
          badge="Pull Request Merge"
          confirmLabel={intl.formatMessage({ id: 'review.action.merge', defaultMessage: 'Merge Pull Request' })}
          danger={allowUnsafe}
          riskLevel={allowUnsafe ? 'high' : violations.length > 0 || warnings.length > 0 ? 'medium' : 'low'}
          details={[
            { label: 'Pull request', value: `#${selectedPrId}` },
            { label: 'Title', value: summary.title ?? '' },
            { label: 'Target branch', value: short(detail.base_sha) },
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
          onClose={() => setDialog(null)}
          onConfirm={async () => {
            await merge();
            setDialog(null);
          }}
        />
      ) : null}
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
