// The conflict list's formatter, which takes a text as its id and English default, and the badge a
// resolved file carries.
import type { IntlShape } from 'react-intl';
import type { Resolution } from '../../session/mergeWorkspace/conflictModel';

export type ListText = (id: string, defaultMessage: string, values?: Record<string, unknown>) => string;

export const listText =
  (intl: IntlShape): ListText =>
  (id, defaultMessage, values) =>
    intl.formatMessage({ id, defaultMessage }, values as Record<string, string>);

export const LIST_BUTTON =
  'w-full rounded border border-border px-2 py-1.5 text-xs font-medium hover:bg-surface-hover disabled:cursor-not-allowed disabled:opacity-50';

/** The short badge of a resolved file: the side taken, or a hand merge. */
export function resolutionBadge(resolution: Exclude<Resolution, null>): readonly [id: string, defaultMessage: string] {
  if (resolution === 'ours') return ['conflictList.resolution.ours', 'OURS'];
  return resolution === 'theirs' ? ['conflictList.resolution.theirs', 'THEIRS'] : ['conflictList.resolution.manual', 'MANUAL'];
}
