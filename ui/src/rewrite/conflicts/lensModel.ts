// The three-way lens's decisions: what a whole-side button and the selection line say.
import type { MessageDescriptor } from '../../shared/messages';
import type { Resolution } from '../../session/mergeWorkspace/conflictModel';
import type { Side } from './useConflictResolver';

/** A message with its English default, as the resolver's `t` takes it. */
export type LensText = Required<MessageDescriptor>;

export const withLineFeed = (text: string) => (text.endsWith('\n') ? text : `${text}\n`);

const WHOLE_SIDE_LABELS: Record<Side, Record<'staging' | 'chosen' | 'offered', LensText>> = {
  ours: {
    staging: { id: 'semanticMerge.stagingCurrent', defaultMessage: 'Staging current...' },
    chosen: { id: 'semanticMerge.currentSelected', defaultMessage: 'Current selected' },
    offered: { id: 'semanticMerge.useCurrentVersion', defaultMessage: 'Use current version' },
  },
  theirs: {
    staging: { id: 'semanticMerge.stagingIncoming', defaultMessage: 'Staging incoming...' },
    chosen: { id: 'semanticMerge.incomingSelected', defaultMessage: 'Incoming selected' },
    offered: { id: 'semanticMerge.useIncomingVersion', defaultMessage: 'Use incoming version' },
  },
};

/** A whole-side button's label: staging while any side is being written, else chosen or on offer. */
export const wholeSideLabel = (side: Side, staging: boolean, chosen: boolean): LensText =>
  WHOLE_SIDE_LABELS[side][staging ? 'staging' : chosen ? 'chosen' : 'offered'];

const SELECTION_TEXTS: Record<'ours' | 'theirs' | 'manual' | 'none', LensText> = {
  ours: { id: 'semanticMerge.selection.ours', defaultMessage: 'Current (HEAD) is selected for this file.' },
  theirs: { id: 'semanticMerge.selection.theirs', defaultMessage: 'Incoming (MERGE_HEAD) is selected for this file.' },
  manual: { id: 'semanticMerge.selection.manual', defaultMessage: 'Manual merge result is selected for this file.' },
  none: { id: 'semanticMerge.selection.none', defaultMessage: 'Choose Current, Incoming, Manual, or AI to stage the resolution.' },
};

/** The line saying which resolution the file has. */
export const selectionText = (resolution: Resolution): LensText => SELECTION_TEXTS[resolution ?? 'none'];
