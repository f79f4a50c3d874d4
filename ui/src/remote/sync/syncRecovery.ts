// Recoveries of the network operations: retry after a look at credentials or trust settings,
// fetch first when a push was rejected as diverged. Pure builders; the store supplies the runs.
import { shortRef } from '../../shared/recovery/classify';
import type { RecoveryAction } from '../../shared/recovery/types';
import { formatMessage } from '../../shared/messages';

/** The remote a push or fetch target names, if any. */
export function remoteNameOfTarget(target: string | null | undefined): string | undefined {
  if (!target) return undefined;
  if (target.startsWith('refs/remotes/')) return target.slice('refs/remotes/'.length).split('/')[0] || undefined;
  const slash = target.indexOf('/');
  return slash >= 0 ? target.slice(0, slash) || undefined : target;
}

export const SECURITY_SECTIONS = { credentials: 'sec-credentials', trust: 'sec-trust' } as const;

export function securityShortcuts(scenario: string, open: (section: string) => Promise<void>): RecoveryAction[] {
  const trust: RecoveryAction = {
    id: 'open-security-trust',
    label: formatMessage({ id: 'syncRecovery.reviewTrust', defaultMessage: 'Review trust and proxy' }),
    tone: 'secondary',
    run: () => open(SECURITY_SECTIONS.trust),
  };
  if (scenario !== 'auth') return [trust];
  return [
    {
      id: 'open-security-credentials',
      label: formatMessage({ id: 'syncRecovery.openCredentials', defaultMessage: 'Open credentials' }),
      tone: 'secondary',
      run: () => open(SECURITY_SECTIONS.credentials),
    },
    trust,
  ];
}

const currentRefRow = (head: string | null | undefined) => ({
  label: formatMessage({ id: 'checkoutRecovery.detail.currentRef', defaultMessage: 'Current ref' }),
  value: shortRef(head) ?? 'HEAD',
});

export function fetchRetryAction(head: string | null | undefined, target: string | undefined, run: () => Promise<unknown>): RecoveryAction {
  const remote = remoteNameOfTarget(target);
  const label = remote
    ? formatMessage({ id: 'syncRecovery.retryFetchRemote', defaultMessage: 'Retry fetch {remote}' }, { remote })
    : formatMessage({ id: 'syncRecovery.retryFetch', defaultMessage: 'Retry fetch' });
  const details = [currentRefRow(head)];
  if (target) details.push({ label: formatMessage({ id: 'syncRecovery.fetchTarget', defaultMessage: 'Fetch target' }), value: shortRef(target) ?? target });
  return {
    id: 'retry-fetch',
    label,
    tone: 'primary',
    confirm: {
      title: label,
      description: formatMessage({
        id: 'syncRecovery.retrySameFetchOperation',
        defaultMessage: 'Retry the same fetch operation now that you have reviewed the connection and credential state.',
      }),
      confirmLabel: remote
        ? formatMessage({ id: 'syncRecovery.fetch', defaultMessage: 'Fetch {remote}' }, { remote })
        : formatMessage({ id: 'syncRecovery.fetchAgain', defaultMessage: 'Fetch again' }),
      cancelLabel: formatMessage({ id: 'syncRecovery.reviewManually', defaultMessage: 'Review manually' }),
      riskLevel: 'low',
      maxWidthClass: 'max-w-2xl',
      details,
      infoBoxes: [
        {
          title: formatMessage({ id: 'repoActionRecovery.box.whatOstrelWillDo', defaultMessage: 'What Ostrel will do' }),
          tone: 'info',
          items: [
            remote
              ? formatMessage({ id: 'syncRecovery.retryFetchAgainst', defaultMessage: 'Retry the fetch against {remote}.' }, { remote })
              : formatMessage({ id: 'syncRecovery.retryRepositoryFetchUsing', defaultMessage: 'Retry the repository fetch using the configured remotes.' }),
            formatMessage({ id: 'syncRecovery.refreshSyncBranchesTags', defaultMessage: 'Refresh sync, branches, tags and history if the fetch succeeds.' }),
            formatMessage({
              id: 'syncRecovery.leaveRepositoryUntouchedIf',
              defaultMessage: 'Leave the repository untouched if the remote still refuses the request.',
            }),
          ],
        },
      ],
      note: formatMessage({
        id: 'syncRecovery.onlyRetriesNetworkOperation',
        defaultMessage: 'This only retries the network operation. It does not merge, pull or rewrite local history.',
      }),
    },
    run,
  };
}

export function divergedPushAction(head: string | null | undefined, target: string | undefined, run: () => Promise<unknown>): RecoveryAction | undefined {
  const remote = remoteNameOfTarget(target);
  if (!remote) return undefined;
  return {
    id: 'fetch-and-refresh-push',
    label: formatMessage({ id: 'syncRecovery.fetchAndRefresh', defaultMessage: 'Fetch {remote} and refresh' }, { remote }),
    tone: 'primary',
    confirm: {
      title: formatMessage({ id: 'syncRecovery.fetchRefreshBranchState', defaultMessage: 'Fetch {remote} and refresh branch state' }, { remote }),
      description: formatMessage({
        id: 'syncRecovery.updateLocalRefsFrom',
        defaultMessage: 'Update local refs from the remote so Ostrel can recalculate ahead/behind before you decide whether to pull, rebase or force push.',
      }),
      confirmLabel: formatMessage({ id: 'syncRecovery.fetch', defaultMessage: 'Fetch {remote}' }, { remote }),
      cancelLabel: formatMessage({ id: 'syncRecovery.reviewManually', defaultMessage: 'Review manually' }),
      riskLevel: 'low',
      maxWidthClass: 'max-w-2xl',
      details: [
        currentRefRow(head),
        {
          label: formatMessage({ id: 'syncRecovery.remoteTarget', defaultMessage: 'Remote target' }),
          value: (target && shortRef(target)) || formatMessage({ id: 'branchContext.remoteFallback', defaultMessage: 'remote' }),
        },
      ],
      infoBoxes: [
        {
          title: formatMessage({ id: 'repoActionRecovery.box.whatOstrelWillDo', defaultMessage: 'What Ostrel will do' }),
          tone: 'info',
          items: [
            formatMessage({ id: 'syncRecovery.fetchLatestRefsFrom', defaultMessage: 'Fetch the latest refs from {remote}.' }, { remote }),
            formatMessage({ id: 'syncRecovery.refreshSyncBranchesTags2', defaultMessage: 'Refresh sync, branches, tags and history views.' }),
            formatMessage({ id: 'syncRecovery.leaveFinalDecisionYou', defaultMessage: 'Leave the final decision to you once divergence is up to date.' }),
          ],
        },
      ],
      note: formatMessage({
        id: 'syncRecovery.doesRewriteLocalHistory',
        defaultMessage: 'This does not rewrite local history and does not retry the push automatically.',
      }),
    },
    run,
  };
}

export function pushRetryAction(
  head: string | null | undefined,
  target: string | undefined,
  flags: { force?: boolean; setUpstream?: boolean },
  run: () => Promise<unknown>,
): RecoveryAction {
  const shown = (target && shortRef(target)) || formatMessage({ id: 'branchContext.remoteFallback', defaultMessage: 'remote' });
  const onOff = (value: boolean | undefined) =>
    value
      ? formatMessage({ id: 'branchContext.detail.enabled', defaultMessage: 'Enabled' })
      : formatMessage({ id: 'branchContext.detail.disabled', defaultMessage: 'Disabled' });
  return {
    id: 'retry-push',
    label: formatMessage({ id: 'syncRecovery.retryPush', defaultMessage: 'Retry push {target}' }, { target: shown }),
    tone: 'primary',
    confirm: {
      title: formatMessage({ id: 'syncRecovery.retryPushTitle', defaultMessage: 'Retry push to {target}' }, { target: shown }),
      description: formatMessage({
        id: 'syncRecovery.retrySamePushNow',
        defaultMessage: 'Retry the same push now that you have reviewed credentials, trust and connection settings.',
      }),
      confirmLabel: formatMessage({ id: 'syncRecovery.retryPush2', defaultMessage: 'Retry push' }),
      cancelLabel: formatMessage({ id: 'syncRecovery.reviewManually', defaultMessage: 'Review manually' }),
      riskLevel: 'medium',
      maxWidthClass: 'max-w-2xl',
      details: [
        currentRefRow(head),
        { label: formatMessage({ id: 'syncRecovery.pushTarget', defaultMessage: 'Push target' }), value: shown },
        { label: formatMessage({ id: 'syncRecovery.forcePush', defaultMessage: 'Force push' }), value: onOff(flags.force) },
        { label: formatMessage({ id: 'syncRecovery.setUpstream', defaultMessage: 'Set upstream' }), value: onOff(flags.setUpstream) },
      ],
      infoBoxes: [
        {
          title: formatMessage({ id: 'repoActionRecovery.box.whatOstrelWillDo', defaultMessage: 'What Ostrel will do' }),
          tone: 'info',
          items: [
            formatMessage({
              id: 'syncRecovery.retrySamePushCurrent',
              defaultMessage: 'Retry the same push with the current remote, branch and force/upstream flags.',
            }),
            formatMessage({ id: 'syncRecovery.refreshSyncBranchesTags3', defaultMessage: 'Refresh sync, branches, tags and history if the push succeeds.' }),
            formatMessage({
              id: 'syncRecovery.leaveRepositoryUnchangedIf',
              defaultMessage: 'Leave the repository unchanged if the remote still rejects the request.',
            }),
          ],
        },
      ],
      note: formatMessage({
        id: 'syncRecovery.retriesExactPushIntent',
        defaultMessage: 'This retries the exact push intent. It does not change merge history or silently enable force push.',
      }),
      loadingMessage: formatMessage({ id: 'syncRecovery.ostrelRetryingPush', defaultMessage: 'Ostrel is retrying the push to {target}.' }, { target: shown }),
      loadingLabel: formatMessage({ id: 'branchContext.loading.pushing', defaultMessage: 'Pushing...' }),
    },
    run,
  };
}
