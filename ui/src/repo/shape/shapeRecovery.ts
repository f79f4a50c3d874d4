// The one recovery that sparse checkout, partial clone and maintenance failures open.
import { cleanErrorMessage, markActionHandled, type HandledError } from '../../shared/recovery/handled';
import { guardBridgeFailure, useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import type { RecoverySpec } from '../../shared/recovery/types';

export type ShapeAction = 'sparse-apply' | 'partial-configure' | 'maintenance-run';

const TEXTS: Record<ShapeAction, { bridgeLabel: string; label: string; title: string; description: string; verify: string[]; after: string[] }> = {
  'sparse-apply': {
    bridgeLabel: 'Apply sparse checkout',
    label: 'apply sparse profile',
    title: 'Sparse checkout needs attention',
    description: 'Ostrel could not apply the requested sparse checkout profile to this repository.',
    verify: [
      'Check that the include/exclude patterns are valid for the paths you want in the working copy.',
      'Confirm that this repository and branch should use the sparse selection you are applying.',
      'Retry only after reviewing whether the current tree state should be narrowed or expanded.',
    ],
    after: [
      'The previous sparse checkout state stays in place.',
      'Ostrel does not partially rewrite sparse patterns after a rejected update.',
      'No repository history or remote data was changed by this failure.',
    ],
  },
  'partial-configure': {
    bridgeLabel: 'Configure partial clone',
    label: 'configure partial clone',
    title: 'Partial clone settings could not be applied',
    description: 'Ostrel could not apply the requested partial-clone configuration.',
    verify: [
      'Check that the remote exists and the filter syntax is valid for this repository.',
      'If fetch-now is enabled, confirm the remote and network are available before retrying.',
      'Retry only after verifying that the current repo should use this partial-clone filter.',
    ],
    after: [
      'The previous partial-clone configuration stays in place.',
      'Ostrel does not partially persist a filter when Git rejects the update.',
      'No repository history was rewritten by this failure.',
    ],
  },
  'maintenance-run': {
    bridgeLabel: 'Run maintenance',
    label: 'run maintenance',
    title: 'Maintenance could not start',
    description: 'Ostrel could not start the requested repository maintenance operation.',
    verify: [
      'Check that the repository is not in the middle of another Git operation before retrying maintenance.',
      'If a specific maintenance task was selected, confirm that it matches the repository state you want to optimize.',
      'Retry only when the repository is reachable and not blocked by another process or lock.',
    ],
    after: [
      'No maintenance task was partially confirmed through this recovery path.',
      'Repository history and working tree content stay unchanged.',
      'Ostrel does not guess whether to continue background maintenance after a failed start.',
    ],
  },
};

export function shapeRecoverySpec(action: ShapeAction, error: unknown, target?: string, summary?: string): RecoverySpec {
  const texts = TEXTS[action];
  const details = [{ label: 'Action', value: texts.label }];
  if (target) details.push({ label: 'Target', value: summary ? `${target} ${summary}` : target });
  return {
    action: action as RecoverySpec['action'],
    scenario: 'generic',
    title: texts.title,
    description: texts.description,
    dismissLabel: 'Review settings',
    riskLevel: action === 'maintenance-run' ? 'low' : 'medium',
    details,
    infoBoxes: [
      { title: 'What to verify', tone: 'warning', items: texts.verify },
      { title: 'After this attempt', tone: 'info', items: texts.after },
    ],
    note: 'Ostrel keeps repository shape and maintenance changes explicit instead of partially mutating checkout, fetch or optimization settings after a failed attempt.',
    errorMessage: cleanErrorMessage(error),
  };
}

/** Shows the failure (a missing bridge as a notice, anything else as the recovery) and returns it marked handled. */
export function openShapeRecovery(action: ShapeAction, error: unknown, target?: string, summary?: string): HandledError {
  const guarded = guardBridgeFailure(error, TEXTS[action].bridgeLabel);
  if (guarded) return guarded;
  useRecoveryDialog.getState().open(shapeRecoverySpec(action, error, target, summary));
  return markActionHandled(error);
}
