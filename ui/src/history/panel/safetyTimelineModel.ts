// The safety timeline's decisions: which events a filter shows, and what a copied diff says.
import type { MessageDescriptor } from 'react-intl';
import type { SafetyEvent } from '../../rewrite';

export type SafetyFilter = 'all' | 'care' | 'restore' | 'reflog';

export const SEVERITY_TONE = {
  warning: 'border-danger/40 text-danger',
  attention: 'border-warning/40 text-warning',
  info: 'border-border text-text-muted',
} as const;

export const SAFETY_FILTERS: readonly [SafetyFilter, MessageDescriptor][] = [
  ['all', { id: 'safetyTimeline.filter.all', defaultMessage: 'All' }],
  ['care', { id: 'safetyTimeline.filter.needsCare', defaultMessage: 'Needs care' }],
  ['restore', { id: 'safetyTimeline.filter.restorePoints', defaultMessage: 'Restore points' }],
  ['reflog', { id: 'safetyTimeline.filter.reflog', defaultMessage: 'Reflog' }],
];

export function filterSafetyEvents(events: readonly SafetyEvent[], filter: SafetyFilter): SafetyEvent[] {
  return events.filter((event) =>
    filter === 'care'
      ? event.severity === 'warning'
      : filter === 'restore'
        ? event.source === 'restore_point'
        : filter === 'reflog'
          ? event.source === 'reflog'
          : true,
  );
}

/** Whether an event spans two different commits, so that there is a diff to compare or copy. */
export const hasRange = (event: SafetyEvent) => Boolean(event.beforeCommit && event.afterCommit && event.beforeCommit !== event.afterCommit);

/** The notice after a copied diff: a semantic copy says how many files fell back to the standard diff. */
export function copiedDiffMessage(mode: string, fallbackFiles: number): MessageDescriptor {
  if (mode === 'semantic' && fallbackFiles > 0)
    return {
      id: 'safetyTimeline.toast.diffCopiedMixed',
      defaultMessage: 'Safety diff copied. {semantic} semantic file(s), {fallback} standard fallback file(s).',
    };
  return mode === 'semantic'
    ? { id: 'safetyTimeline.toast.semanticDiffCopied', defaultMessage: 'Semantic safety diff copied.' }
    : { id: 'safetyTimeline.toast.diffCopied', defaultMessage: 'Safety diff copied.' };
}
