// The way out offered when a branch is not fully merged: deleting it anyway, after a warning.
import { cleanErrorMessage } from '../../shared/recovery/handled';
import type { RecoveryAction, RecoverySpec } from '../../shared/recovery/types';

export function forceDeleteOffer(repoId: string, name: string, forceDelete: () => Promise<void>): (spec: RecoverySpec) => RecoveryAction[] {
  return (spec) => {
    if (spec.scenario !== 'not-merged' || !repoId) return [];
    const message = cleanErrorMessage(spec.errorMessage);
    return [
      {
        id: 'force-delete-branch',
        label: 'Force delete branch',
        tone: 'danger',
        confirm: {
          title: 'Force delete branch?',
          description: 'This removes the branch even though Git says it is not fully merged.',
          confirmLabel: 'Force delete',
          cancelLabel: 'Keep branch',
          riskLevel: 'high',
          maxWidthClass: 'max-w-2xl',
          details: [
            { label: 'Branch', value: name },
            { label: 'Safe delete result', value: message },
            { label: 'Force flag', value: 'Enabled' },
          ],
          infoBoxes: [
            {
              title: 'Before you continue',
              tone: 'danger',
              items: [
                'Unique commits can become hard to find if no other branch, tag or remote points to them.',
                'Cancel and inspect the branch history if you are not certain it is disposable.',
                'This only deletes the local branch reference; it does not delete a remote branch.',
              ],
            },
          ],
          note: 'The safer alternative is to cancel, compare the branch, then merge, cherry-pick or tag anything you still need.',
          loadingMessage: `Ostrel is force deleting local branch ${name} and refreshing branch/history state.`,
          loadingLabel: 'Force deleting...',
        },
        run: forceDelete,
      },
    ];
  };
}
