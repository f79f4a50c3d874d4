// Recoveries of the network operations: retry after a look at credentials or trust settings,
// fetch first when a push was rejected as diverged. Pure builders; the store supplies the runs.
import { shortRef } from '../recovery/classify';
import type { RecoveryAction } from '../recovery/types';
import { formatMessage } from '../shared/messages';

/** The remote a push or fetch target names, if any. */
export function remoteNameOfTarget(target: string | null | undefined): string | undefined {
  if (!target) return undefined;
  if (target.startsWith('refs/remotes/')) return target.slice('refs/remotes/'.length).split('/')[0] || undefined;
  const slash = target.indexOf('/');
  return slash >= 0 ? target.slice(0, slash) || undefined : target;
}

export const SECURITY_SECTIONS = { credentials: 'sec-credentials', trust: 'sec-trust' } as const;

export function securityShortcuts(scenario: string, open: (section: string) => Promise<void>): RecoveryAction[] {
  const trust: RecoveryAction = { id: 'open-security-trust', label: formatMessage({ id: 'syncRecovery.reviewTrust', defaultMessage: 'Review trust and proxy' }), tone: 'secondary', run: () => open(SECURITY_SECTIONS.trust) };
  if (scenario !== 'auth') return [trust];
  return [{ id: 'open-security-credentials', label: formatMessage({ id: 'syncRecovery.openCredentials', defaultMessage: 'Open credentials' }), tone: 'secondary', run: () => open(SECURITY_SECTIONS.credentials) }, trust];
}

const currentRefRow = (head: string | null | undefined) => ({ label: formatMessage({ id: 'checkoutRecovery.detail.currentRef', defaultMessage: 'Current ref' }), value: shortRef(head) ?? 'HEAD' });

export function fetchRetryAction(head: string | null | undefined, target: string | undefined, run: () => Promise<unknown>): RecoveryAction {
  const remote = remoteNameOfTarget(target);
  const label = remote
    ? formatMessage({ id: 'syncRecovery.retryFetchRemote', defaultMessage: 'Retry fetch {remote}' }, { remote })
    : formatMessage({ id: 'syncRecovery.retryFetch', defaultMessage: 'Retry fetch' });
  const details = [currentRefRow(head)];
  if (target) details.push({ label: 'Fetch target', value: shortRef(target) ?? target });
  return {
    id: 'retry-fetch',
    label,
    tone: 'primary',
    confirm: {
      title: label,
      description: 'Retry the same fetch operation now that you have reviewed the connection and credential state.',
      confirmLabel: remote ? `Fetch ${remote}` : 'Fetch again',
      cancelLabel: 'Review manually',
      riskLevel: 'low',
      maxWidthClass: 'max-w-2xl',
      details,
      infoBoxes: [
        {
          title: 'What Ostrel will do',
          tone: 'info',
          items: [
            remote ? `Retry the fetch against ${remote}.` : 'Retry the repository fetch using the configured remotes.',
            'Refresh sync, branches, tags and history if the fetch succeeds.',
            'Leave the repository untouched if the remote still refuses the request.',
          ],
        },
      ],
      note: 'This only retries the network operation. It does not merge, pull or rewrite local history.',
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
      title: `Fetch ${remote} and refresh branch state`,
      description: 'Update local refs from the remote so Ostrel can recalculate ahead/behind before you decide whether to pull, rebase or force push.',
      confirmLabel: `Fetch ${remote}`,
      cancelLabel: 'Review manually',
      riskLevel: 'low',
      maxWidthClass: 'max-w-2xl',
      details: [currentRefRow(head), { label: 'Remote target', value: (target && shortRef(target)) || 'remote' }],
      infoBoxes: [
        {
          title: 'What Ostrel will do',
          tone: 'info',
          items: [`Fetch the latest refs from ${remote}.`, 'Refresh sync, branches, tags and history views.', 'Leave the final decision to you once divergence is up to date.'],
        },
      ],
      note: 'This does not rewrite local history and does not retry the push automatically.',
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
  const shown = (target && shortRef(target)) || 'remote';
  const onOff = (value: boolean | undefined) => (value ? 'Enabled' : 'Disabled');
  return {
    id: 'retry-push',
    label: formatMessage({ id: 'syncRecovery.retryPush', defaultMessage: 'Retry push {target}' }, { target: shown }),
    tone: 'primary',
    confirm: {
      title: `Retry push to ${shown}`,
      description: 'Retry the same push now that you have reviewed credentials, trust and connection settings.',
      confirmLabel: 'Retry push',
      cancelLabel: 'Review manually',
      riskLevel: 'medium',
      maxWidthClass: 'max-w-2xl',
      details: [
        currentRefRow(head),
        { label: 'Push target', value: shown },
        { label: 'Force push', value: onOff(flags.force) },
        { label: 'Set upstream', value: onOff(flags.setUpstream) },
      ],
      infoBoxes: [
        {
          title: 'What Ostrel will do',
          tone: 'info',
          items: [
            'Retry the same push with the current remote, branch and force/upstream flags.',
            'Refresh sync, branches, tags and history if the push succeeds.',
            'Leave the repository unchanged if the remote still rejects the request.',
          ],
        },
      ],
      note: 'This retries the exact push intent. It does not change merge history or silently enable force push.',
      loadingMessage: `Ostrel is retrying the push to ${shown}.`,
      loadingLabel: 'Pushing...',
    },
    run,
  };
}
