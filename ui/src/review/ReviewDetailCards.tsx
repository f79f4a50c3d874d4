// The pull request's policy card and its CI checks, each check with its run link and re-run.
import { useIntl } from 'react-intl';
import { useToastStore } from '../shared/notices/toastStore';
import { useCiChecks, type CiCheck } from '../remote';
import type { policyBadges, policyEnforcementWarnings } from '../security';
import { CARD, ForgeLink, SMALL, useCheckTime, type OpenMenuAt } from './reviewParts';
import { checkStateLabel } from './reviewModel';

export interface PolicyNotes {
  badges: ReturnType<typeof policyBadges>;
  warnings: ReturnType<typeof policyEnforcementWarnings>;
  violations: { code: string; message: string }[];
}

export function ReviewPolicyCard({ badges, warnings, violations }: PolicyNotes) {
  const intl = useIntl();
  return (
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
  );
}

export function ReviewChecksCard({
  repoId,
  ready,
  blockedTitle,
  openMenuAt,
}: {
  repoId: string;
  ready: boolean;
  blockedTitle: string | undefined;
  openMenuAt: OpenMenuAt;
}) {
  const intl = useIntl();
  const checks = useCiChecks();
  const checkTime = useCheckTime();
  return (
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
              disabled={!ready || checks.rerunningId === check.id}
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
  );
}
