// The simple resolver's texts that follow from a conflict's state: the empty view's wording and
// the line that says how the selected file is resolved.
import type { Resolution } from '../../session/mergeWorkspace/conflictModel';

/** A text as its id and English default, the form the resolver's formatter takes. */
export type Text = readonly [id: string, defaultMessage: string];

export const EMPTY_STEPS: readonly (readonly [title: Text, body: Text])[] = [
  [
    ['mergeFlow.empty.step.review.title', '1. Review'],
    ['mergeFlow.empty.step.review.body', 'Compare current, incoming, and base before choosing a side.'],
  ],
  [
    ['mergeFlow.empty.step.resolve.title', '2. Resolve'],
    ['mergeFlow.empty.step.resolve.body', 'Use ours, theirs, manual edit, or the 3-way lens for every file.'],
  ],
  [
    ['mergeFlow.empty.step.continue.title', '3. Continue'],
    ['mergeFlow.empty.step.continue.body', 'Continue unlocks when every conflict is resolved, or abort to abandon the operation.'],
  ],
];

/** The empty view: a file still to pick, or nothing in conflict at all. */
export function emptyTexts(someConflicts: boolean): { title: Text; subtitle: Text; body: Text } {
  return someConflicts
    ? {
        title: ['mergeFlow.empty.pickFile.title', 'No file selected'],
        subtitle: ['mergeFlow.empty.pickFile.subtitle', 'Pick a conflicted file from the sidebar'],
        body: [
          'mergeFlow.empty.pickFile.body',
          'Use the sidebar to compare current, incoming, and base for each file. Continue stays disabled until every conflict has a resolution.',
        ],
      }
    : {
        title: ['mergeFlow.empty.noConflicts.title', 'No conflicts to resolve'],
        subtitle: ['mergeFlow.empty.noConflicts.subtitle', 'There are no conflict files right now'],
        body: [
          'mergeFlow.empty.noConflicts.body',
          'This view appears only while Git is paused on a merge, rebase, cherry-pick, or revert conflict. Once the operation is clean, Ostrel returns to the normal repository flow.',
        ],
      };
}

/** What the status line says for the selected file's resolution. */
export function resolutionStatus(resolution: Resolution): Text {
  switch (resolution) {
    case 'ours':
      return ['mergeFlow.resolution.ours', 'Selected the current branch for this file.'];
    case 'theirs':
      return ['mergeFlow.resolution.theirs', 'Selected the incoming branch for this file.'];
    case 'manual':
      return ['mergeFlow.resolution.manual', 'Applied a manual resolution and staged it for this file.'];
    default:
      return ['mergeFlow.resolution.none', 'Choose which side should be staged for this file, or ask AI to prepare a merged version.'];
  }
}
