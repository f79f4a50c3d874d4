// The predicted outcome of a merge or rebase, asked of the backend without touching the tree.
import { useEffect, useState } from 'react';
import { useIntl } from 'react-intl';
import { errorText } from '../../shared/recovery/handled';
import { fetchConflictPreflight, PREFLIGHT_MESSAGES, preflightSummary, type PreflightOperation, type PreflightResult, type PreflightTone } from './preflight';

const TONE: Record<PreflightTone, string> = {
  danger: 'border-danger/30 bg-danger/10 text-danger',
  branch: 'border-[var(--color-branch-border)] bg-[var(--color-branch-bg)] text-branch',
  info: 'border-[var(--color-info-box-border)] bg-[var(--color-info-box-bg)] text-[var(--color-info-box)]',
  warning: 'border-[var(--color-risk-medium-border)] bg-[var(--color-risk-medium-bg)] text-[var(--color-risk-medium)]',
};

export interface MergePreflightCardProps {
  repoId: string | null | undefined;
  currentRef?: string | null;
  targetRef: string | null | undefined;
  enabled?: boolean;
  operation?: PreflightOperation;
}

export function MergePreflightCard({ repoId, currentRef, targetRef, enabled = true, operation = 'merge' }: MergePreflightCardProps) {
  const intl = useIntl();
  const current = currentRef || 'HEAD';
  const [state, setState] = useState<{ loading: boolean; result: PreflightResult | null; error: string | null }>({ loading: false, result: null, error: null });
  const active = enabled && !!repoId && !!targetRef;

  useEffect(() => {
    if (!active) {
      setState({ loading: false, result: null, error: null });
      return;
    }
    let stale = false;
    setState({ loading: true, result: null, error: null });
    fetchConflictPreflight({ repoId: repoId as string, currentRef: current, targetRef: targetRef as string }).then(
      (result) => !stale && setState({ loading: false, result, error: null }),
      (error) => !stale && setState({ loading: false, result: null, error: errorText(error) }),
    );
    return () => {
      stale = true;
    };
  }, [active, repoId, current, targetRef]);

  if (!active) return null;
  const merge = operation === 'merge';
  const title = merge
    ? intl.formatMessage({ id: 'mergePreflight.title.merge', defaultMessage: 'Predictive conflict check' })
    : intl.formatMessage({ id: 'mergePreflight.title.rebase', defaultMessage: 'Rebase conflict estimate' });
  const frame = (tone: PreflightTone, heading: string, body: React.ReactNode) => (
    <section data-testid="merge-preflight" data-tone={tone} className={`rounded-xl border p-3 text-xs ${TONE[tone]}`}>
      <p className="font-semibold">{heading}</p>
      <div className="mt-1 space-y-1 text-text">{body}</div>
    </section>
  );
  if (state.loading) {
    return frame(
      'info',
      title,
      merge
        ? intl.formatMessage({ id: 'mergePreflight.loading.merge', defaultMessage: 'Checking this merge without touching the working tree...' })
        : intl.formatMessage({ id: 'mergePreflight.loading.rebase', defaultMessage: 'Checking this rebase target without touching the working tree...' }),
    );
  }
  if (state.error) {
    return frame(
      'warning',
      merge
        ? intl.formatMessage({ id: 'mergePreflight.title.unavailable.merge', defaultMessage: 'Predictive conflict check unavailable' })
        : intl.formatMessage({ id: 'mergePreflight.title.unavailable.rebase', defaultMessage: 'Rebase conflict estimate unavailable' }),
      intl.formatMessage(
        {
          id: 'mergePreflight.unavailable.summary',
          defaultMessage: 'Ostrel could not run the read-only preflight. You can still continue through the guarded {operation} flow.',
        },
        { operation },
      ),
    );
  }
  if (!state.result) return null;
  const summary = preflightSummary(state.result, operation);
  return frame(
    summary.tone,
    title,
    <>
      <p>{intl.formatMessage(summary.message, summary.values)}</p>
      {summary.paths.length > 0 ? (
        <ul className="font-mono">
          {summary.paths.map((path) => (
            <li key={path} className="break-all">
              - {path}
            </li>
          ))}
        </ul>
      ) : null}
      {summary.more > 0 ? (
        <p>{intl.formatMessage(summary.more === 1 ? PREFLIGHT_MESSAGES.moreOne : PREFLIGHT_MESSAGES.moreMany, { count: summary.more })}</p>
      ) : null}
      {merge ? null : (
        <p className="text-text-muted">
          {intl.formatMessage({
            id: 'mergePreflight.rebaseNote',
            defaultMessage:
              'Rebase preflight is read-only and endpoint-based. If a middle commit conflicts, Ostrel still routes you to the guarded conflict workflow.',
          })}
        </p>
      )}
    </>,
  );
}
