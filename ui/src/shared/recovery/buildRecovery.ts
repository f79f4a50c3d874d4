// Builds the recovery specification of a failed repository action from its failure.
import { actionLabel } from './actions';
import { failureParts } from '../../bridge/bridge';
import { classifyFailure, shortRef } from './classify';
import { cleanErrorMessage } from './handled';
import { formatMessage } from '../messages';
import { scenarioTexts } from './texts';
import type { DetailRow, FailureInput, RecoveryAction, RecoverySpec } from './types';

function actionDetail(input: FailureInput): string {
  if (input.action !== 'reset') return actionLabel(input.action);
  if (input.resetMode === 'hard') return formatMessage({ id: 'repoActionRecovery.action.hardReset', defaultMessage: 'hard reset' });
  if (input.resetMode === 'soft') return formatMessage({ id: 'repoActionRecovery.action.softReset', defaultMessage: 'soft reset' });
  return actionLabel('reset');
}

// Opening or cloning acts on a folder, not on the open repository: its reference (or "Detached
// HEAD" when none is open) would say something false about the folder.
const FOLDER_ACTIONS: ReadonlySet<FailureInput['action']> = new Set(['repo-open', 'repo-clone']);

export function buildActionRecovery(input: FailureInput): RecoverySpec {
  const message = cleanErrorMessage(input.error);
  const scenario = classifyFailure(input.action, { ...failureParts(input.error), message });
  const current = shortRef(input.currentRef) ?? formatMessage({ id: 'commitContext.detachedHead', defaultMessage: 'Detached HEAD' });
  const details: DetailRow[] = [{ label: formatMessage({ id: 'commitPanel.dialog.action', defaultMessage: 'Action' }), value: actionDetail(input) }];
  if (!FOLDER_ACTIONS.has(input.action))
    details.push({ label: formatMessage({ id: 'checkoutRecovery.detail.currentRef', defaultMessage: 'Current ref' }), value: current });
  const target = shortRef(input.targetRef);
  if (target) {
    // A summary that only names the target again (a branch merged by its name) adds nothing.
    const summary = input.targetSummary?.trim();
    const repeats = summary === target || summary === input.targetRef?.trim();
    const value = summary && !repeats ? `${target} ${input.targetSummary}` : target;
    details.push({ label: formatMessage({ id: 'tagContext.detail.target', defaultMessage: 'Target' }), value });
  }
  details.push({ label: formatMessage({ id: 'repoActionRecovery.detail.gitSays', defaultMessage: 'Git says' }), value: message });
  const texts = scenarioTexts(scenario, input.action, current);
  return {
    action: input.action,
    scenario,
    title: texts.title,
    description: texts.description,
    dismissLabel: texts.dismissLabel,
    riskLevel: texts.riskLevel,
    details,
    infoBoxes: texts.infoBoxes,
    note: texts.note,
    errorMessage: message,
    ...(texts.actions ? { actions: texts.actions } : {}),
  };
}

/** The offer to initialise a repository in the folder that failed to open. */
export function withInitRepositoryAction(spec: RecoverySpec, run: () => Promise<unknown>): RecoverySpec {
  const action: RecoveryAction = {
    id: 'init-repository',
    label: formatMessage({ id: 'repoActionRecovery.init.initializeRepositoryHere', defaultMessage: 'Initialize repository here' }),
    tone: 'primary',
    run,
  };
  return {
    ...spec,
    actions: [action],
    infoBoxes: [
      ...spec.infoBoxes,
      {
        title: formatMessage({ id: 'repoActionRecovery.box.whatOstrelWillDo', defaultMessage: 'What Ostrel will do' }),
        tone: 'info',
        items: [
          formatMessage({
            id: 'repoActionRecovery.init.createNewGitRepository',
            defaultMessage: 'Create a new Git repository in this folder with a default main branch.',
          }),
          formatMessage({
            id: 'repoActionRecovery.init.openRepositoryImmediatelyAfter',
            defaultMessage: 'Open the repository immediately after initialization so the workspace can hydrate normally.',
          }),
          formatMessage({
            id: 'repoActionRecovery.init.keepYourCurrentFiles',
            defaultMessage: 'Keep your current files on disk; Git only adds repository metadata and initial refs.',
          }),
        ],
      },
    ],
    note: `${spec.note} ${formatMessage({ id: 'repoActionRecovery.init.initializeOnlyWhen', defaultMessage: 'Initialize only when this folder should become the repository root.' })}`.trim(),
  };
}
