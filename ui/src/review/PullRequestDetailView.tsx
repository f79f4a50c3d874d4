// The selected pull request: why it cannot be reviewed yet, its header with the review actions,
// policy, CI checks, description, threads and files, and the questions before anything is sent.
import { useEffect, useState } from 'react';
import { useIntl } from 'react-intl';
import { sendCommand } from '../bridge/commands';
import { useCredentials } from '../session/credentials/credentialsStore';
import { useRemoteAccounts } from '../security';
import { useToastStore } from '../shared/notices/toastStore';
import { policyBadges, policyEnforcementWarnings } from '../security';
import { usePolicy } from '../security';
import { useCiChecks } from '../remote';
import { openPullRequestRecovery } from '../remote';
import { isActionHandled } from '../shared/recovery/handled';
import { useRepo } from '../session/pageSession';
import { ReviewChecksCard, ReviewPolicyCard } from './ReviewDetailCards';
import { DecisionDialog, MergeDialog, type MergeChoice } from './ReviewDetailDialogs';
import { ReviewDetailHeader, ReviewReadiness } from './ReviewDetailHeader';
import { ReviewDetailTabs } from './ReviewDetailTabs';
import { shownSummary, toggled, type ReviewDialog } from './reviewDetailModel';
import { useReviewList } from './reviewListStore';
import { reviewReadiness } from './reviewModel';
import { DetailHint, type OpenMenuAt } from './reviewParts';

/** Loads what the detail needs beside the pull request: forge accounts, credentials, and the head's checks. */
function useDetailSources(repoId: string, selectedPrKey: string | null, headSha: string) {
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
  useEffect(() => {
    if (headSha) void useCiChecks.getState().load(repoId, headSha);
    else useCiChecks.getState().clear();
  }, [repoId, headSha]);
}

export function PullRequestDetailView({ repoId, openMenuAt }: { repoId: string; openMenuAt: OpenMenuAt }) {
  const intl = useIntl();
  const { detail, detailLoading, items, selectedPrKey, selectedPrId } = useReviewList();
  const remotes = useRepo((state) => state.remotes);
  const accounts = useRemoteAccounts();
  const credentials = useCredentials();
  const policy = usePolicy();
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const [dialog, setDialog] = useState<ReviewDialog>(null);
  const [merging, setMerging] = useState(false);

  // Another pull request starts with every file collapsed.
  useEffect(() => setExpanded(new Set()), [repoId, selectedPrKey]);
  const headSha = typeof detail?.head_sha === 'string' ? detail.head_sha : '';
  useDetailSources(repoId, selectedPrKey, headSha);

  if (detailLoading && !detail)
    return <p className="text-sm text-text-muted">{intl.formatMessage({ id: 'review.detail.loading', defaultMessage: 'Loading pull request details...' })}</p>;
  if (!detail || selectedPrId === null) return <DetailHint />;
  const summary = shownSummary(items, selectedPrKey, selectedPrId, detail.summary);
  const target = { repoId, prId: String(selectedPrId), forgeHint: summary.forge_hint ?? 0, remote: summary.remote || 'origin' };
  const readiness = reviewReadiness({ repoId, remotes, forgeHint: summary.forge_hint, remote: summary.remote, accounts, credentials });
  const blockedTitle = readiness.ready ? undefined : readiness.message;
  const notes = {
    badges: policyBadges(policy.config),
    warnings: policyEnforcementWarnings(policy.config, policy.enforcement),
    violations: policy.validation?.violations ?? [],
  };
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

  async function merge({ method, deleteBranch, allowUnsafe }: MergeChoice) {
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

  return (
    <div className="space-y-3" data-testid="review-detail">
      {!readiness.ready ? <ReviewReadiness message={readiness.message} /> : null}
      <ReviewDetailHeader
        summary={summary}
        prId={selectedPrId}
        baseSha={detail.base_sha}
        headSha={detail.head_sha}
        ready={readiness.ready}
        blockedTitle={blockedTitle}
        merging={merging}
        onDecision={setDialog}
        onMerge={() => setDialog('merge')}
      />
      <ReviewPolicyCard {...notes} />
      <ReviewChecksCard repoId={repoId} ready={readiness.ready} blockedTitle={blockedTitle} openMenuAt={openMenuAt} />
      <ReviewDetailTabs
        repoId={repoId}
        body={detail.body}
        baseSha={detail.base_sha}
        headSha={detail.head_sha}
        threads={threads}
        files={files}
        expanded={expanded}
        onToggle={(path) => setExpanded((current) => toggled(current, path))}
        openMenuAt={openMenuAt}
      />
      {dialog === 'comment' || dialog === 'approve' || dialog === 'request' ? (
        <DecisionDialog
          kind={dialog}
          pr={{ prId: selectedPrId, title: summary.title ?? '', baseSha: detail.base_sha, target, act }}
          onClose={() => setDialog(null)}
        />
      ) : null}
      {dialog === 'merge' ? (
        <MergeDialog prId={selectedPrId} title={summary.title ?? ''} baseSha={detail.base_sha} policy={notes} onClose={() => setDialog(null)} onMerge={merge} />
      ) : null}
    </div>
  );
}
