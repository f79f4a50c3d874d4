// The ways out offered when git refuses a worktree's path or finds it busy: the same request
// again with force, after a warning.
import type { RecoveryAction, RecoverySpec } from '../../shared/recovery/types';

export function forceCreateWorktreeOffer(input: { path: string; branch: string; startPoint: string }, retry: () => Promise<void>) {
  return (spec: RecoverySpec): RecoveryAction[] =>
    spec.scenario === 'worktree-busy' || spec.scenario === 'already-exists'
      ? [
          {
            id: 'force-create-worktree',
            label: 'Force create worktree',
            tone: 'danger',
            confirm: {
              title: 'Force create worktree?',
              description: 'Retry the worktree creation with force enabled. Use this only when you understand why Git rejected the target path.',
              confirmLabel: 'Force create',
              cancelLabel: 'Keep current state',
              riskLevel: 'high',
              maxWidthClass: 'max-w-2xl',
              details: [
                { label: 'Path', value: input.path },
                { label: 'Branch', value: input.branch || input.startPoint || 'Selected target' },
                { label: 'Force flag', value: 'Enabled' },
              ],
              infoBoxes: [
                {
                  title: 'Before you continue',
                  tone: 'danger',
                  items: [
                    'Force can reuse a path or ref that Git originally considered unsafe.',
                    'Cancel and choose a different path or branch if you are not sure why Git blocked it.',
                    'Ostrel will refresh worktrees and branch/history state after the retry succeeds.',
                  ],
                },
              ],
              note: 'The safer alternative is to cancel, pick an empty folder, or choose a branch that is not already checked out.',
              loadingMessage: 'Ostrel is retrying worktree creation with force enabled and will refresh worktree state afterwards.',
              loadingLabel: 'Force creating...',
            },
            run: retry,
          },
        ]
      : [];
}

export function forceDeleteWorktreeOffer(path: string, retry: () => Promise<void>) {
  return (spec: RecoverySpec): RecoveryAction[] =>
    spec.scenario === 'worktree-busy'
      ? [
          {
            id: 'force-delete-worktree',
            label: 'Force delete worktree',
            tone: 'danger',
            confirm: {
              title: 'Force delete worktree?',
              description: 'Retry the delete with force enabled. This removes the worktree even though Git still considers it busy or unsafe.',
              confirmLabel: 'Force delete',
              cancelLabel: 'Keep worktree',
              riskLevel: 'high',
              maxWidthClass: 'max-w-2xl',
              details: [
                { label: 'Path', value: path },
                { label: 'Force flag', value: 'Enabled' },
              ],
              infoBoxes: [
                {
                  title: 'Before you continue',
                  tone: 'danger',
                  items: [
                    'Force delete can remove local files from a worktree Git considered busy, dirty or locked.',
                    'Cancel and open the worktree first if you may need to commit, stash or copy local work.',
                    'The branch or commit reference is not deleted automatically, but disk contents can be removed.',
                  ],
                },
              ],
              note: 'The safer alternative is to cancel, open the worktree, stash or commit local work, then retry the normal delete.',
              loadingMessage: 'Ostrel is force deleting the linked worktree and refreshing the worktree list.',
              loadingLabel: 'Force deleting...',
            },
            run: retry,
          },
        ]
      : [];
}
