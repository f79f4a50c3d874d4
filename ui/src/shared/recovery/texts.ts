// The texts of each recovery scenario: title, description, closing label, risk, boxes, note and
// the scenario's own actions. <label> is the action's label, <ref> the current reference.
import { useLayoutStore } from '../layout/layoutStore';
import { actionLabel, isBranchAction, isPathAction, isPullRequestAction, isTagAction, type RepoActionId } from './actions';
import type { RecoveryScenario } from './classify';
import type { InfoBox, InfoTone, RecoveryAction, RiskLevel } from './types';
import { formatMessage } from '../messages';

export interface ScenarioTexts {
  title: string;
  description: string;
  dismissLabel: string;
  riskLevel: RiskLevel;
  infoBoxes: InfoBox[];
  note: string;
  actions?: RecoveryAction[];
}

const box = (title: string, tone: InfoTone, ...items: string[]): InfoBox => ({ title, tone, items });

function openSettingsTab(tab: string): Promise<void> {
  const { actions } = useLayoutStore.getState();
  actions.setActiveSettingsTab(tab);
  actions.setActiveMode('settings');
  return Promise.resolve();
}

function openSecurityMode(): Promise<void> {
  useLayoutStore.getState().actions.setActiveMode('security');
  return Promise.resolve();
}

function conflictTexts(action: RepoActionId, label: string, ref: string): ScenarioTexts {
  if (isPullRequestAction(action)) {
    const merge = action === 'pr-merge';
    return {
      title: merge
        ? formatMessage({ id: 'repoActionRecovery.conflict.pullRequestCannotMerge', defaultMessage: 'Pull request cannot merge automatically' })
        : formatMessage({ id: 'repoActionRecovery.conflict.pullRequestActionNeeds', defaultMessage: 'Pull request action needs manual follow-up' }),
      description: merge
        ? formatMessage({
            id: 'repoActionRecovery.conflict.sourceBranchLongerMerges',
            defaultMessage:
              'The source branch no longer merges cleanly into the target branch, so Ostrel stopped before requesting an unsafe server-side merge.',
          })
        : formatMessage({
            id: 'repoActionRecovery.conflict.forgeReportedConflictLike',
            defaultMessage: 'The forge reported a conflict-like state and Ostrel stopped before guessing how to proceed.',
          }),
      dismissLabel: formatMessage({ id: 'repoActionRecovery.conflict.reviewPullRequest', defaultMessage: 'Review pull request' }),
      riskLevel: 'medium',
      infoBoxes: [
        box(
          formatMessage({ id: 'repoActionRecovery.box.whatToVerify', defaultMessage: 'What to verify' }),
          'warning',
          formatMessage({
            id: 'repoActionRecovery.conflict.refreshPullRequestConfirm',
            defaultMessage: 'Refresh the pull request to confirm the latest base and head commits.',
          }),
          formatMessage({
            id: 'repoActionRecovery.conflict.updateMergeRebaseSource',
            defaultMessage: 'Update, merge or rebase the source branch until the pull request becomes mergeable again.',
          }),
          formatMessage({
            id: 'repoActionRecovery.conflict.retryOnlyAfterForge',
            defaultMessage: 'Retry only after the forge reports the branch can be merged safely.',
          }),
        ),
      ],
      note: formatMessage({
        id: 'repoActionRecovery.conflict.ostrelDoesTryResolve',
        defaultMessage: 'Ostrel does not try to resolve pull request conflicts locally from this flow.',
      }),
    };
  }
  const titles: Partial<Record<RepoActionId, string>> = {
    merge: formatMessage({ id: 'repoActionRecovery.conflict.resolveMergeConflicts', defaultMessage: 'Resolve merge conflicts' }),
    rebase: formatMessage({ id: 'repoActionRecovery.conflict.resolveRebaseConflicts', defaultMessage: 'Resolve rebase conflicts' }),
    'cherry-pick': formatMessage({ id: 'repoActionRecovery.conflict.resolveCherryPickConflicts', defaultMessage: 'Resolve cherry-pick conflicts' }),
    revert: formatMessage({ id: 'repoActionRecovery.conflict.resolveRevertConflicts', defaultMessage: 'Resolve revert conflicts' }),
    stage: formatMessage({ id: 'repoActionRecovery.conflict.resolveConflictsBeforeStaging', defaultMessage: 'Resolve conflicts before staging' }),
    unstage: formatMessage({ id: 'repoActionRecovery.conflict.resolveConflictsBeforeUnstaging', defaultMessage: 'Resolve conflicts before unstaging' }),
    discard: formatMessage({
      id: 'repoActionRecovery.conflict.resolveConflictsBeforeDiscarding',
      defaultMessage: 'Resolve conflicts before discarding changes',
    }),
  };
  const path = isPathAction(action);
  const nextSteps: Partial<Record<RepoActionId, string[]>> = {
    merge: [
      formatMessage(
        {
          id: 'repoActionRecovery.conflict.continueOnlyAfterEvery',
          defaultMessage: 'Continue only after every conflicted file is resolved; the final merge will land on {ref}.',
        },
        { ref },
      ),
      formatMessage({ id: 'repoActionRecovery.conflict.abortIfYouWant', defaultMessage: 'Abort if you want to restore the branch to its pre-merge state.' }),
    ],
    rebase: [
      formatMessage(
        {
          id: 'repoActionRecovery.conflict.continuingWillKeepReplaying',
          defaultMessage: 'Continuing will keep replaying commits onto {ref} and can rewrite commit IDs.',
        },
        { ref },
      ),
      formatMessage({ id: 'repoActionRecovery.conflict.abortIfYouWant2', defaultMessage: 'Abort if you want to keep the original branch history untouched.' }),
    ],
    reset: [
      formatMessage({
        id: 'repoActionRecovery.conflict.resetCanMoveHead',
        defaultMessage: 'Reset can move HEAD and change the index or worktree depending on the selected mode.',
      }),
      formatMessage({
        id: 'repoActionRecovery.conflict.abortIfYouWant3',
        defaultMessage: 'Abort if you want to keep the current branch, index, and working tree untouched.',
      }),
    ],
    'cherry-pick': [
      formatMessage({
        id: 'repoActionRecovery.conflict.continuingCompletesCherryPick',
        defaultMessage: 'Continuing completes the cherry-pick once every conflicted file is resolved.',
      }),
      formatMessage({ id: 'repoActionRecovery.conflict.abortIfYouDo', defaultMessage: 'Abort if you do not want this change copied onto the current branch.' }),
    ],
    revert: [
      formatMessage({
        id: 'repoActionRecovery.conflict.continuingCompletesRevertAfter',
        defaultMessage: 'Continuing completes the revert after the inverse patch is resolved.',
      }),
      formatMessage({
        id: 'repoActionRecovery.conflict.abortIfYouWant4',
        defaultMessage: 'Abort if you want to keep the original commit effect without adding a rollback.',
      }),
    ],
    'stash-branch': [
      formatMessage({
        id: 'repoActionRecovery.conflict.recoveryBranchMayAlready',
        defaultMessage: 'The recovery branch may already exist even if the stash apply stopped on conflicts.',
      }),
      formatMessage({
        id: 'repoActionRecovery.conflict.reviewNewBranchConflict',
        defaultMessage: 'Review the new branch and conflict state before retrying or dropping the stash.',
      }),
    ],
  };
  const stashSteps = [
    formatMessage({
      id: 'repoActionRecovery.conflict.resolveConflictedFilesBefore',
      defaultMessage: 'Resolve the conflicted files before retrying or cleaning the working tree.',
    }),
    formatMessage({
      id: 'repoActionRecovery.conflict.ifStashEntryStill',
      defaultMessage: 'If the stash entry still exists, you can retry later after the current checkout is safe again.',
    }),
  ];
  const pathSteps = [
    formatMessage({
      id: 'repoActionRecovery.conflict.resolveCurrentConflictedFile',
      defaultMessage: 'Resolve the current conflicted file before changing its staged or worktree state again.',
    }),
    action === 'discard'
      ? formatMessage({
          id: 'repoActionRecovery.conflict.discardBlockedUntilRepository',
          defaultMessage: 'Discard is blocked until the repository leaves the conflicted state.',
        })
      : action === 'delete'
        ? formatMessage({
            id: 'repoActionRecovery.conflict.deleteBlockedUntilRepository',
            defaultMessage: 'Delete is blocked until the repository leaves the conflicted state.',
          })
        : formatMessage({ id: 'repoActionRecovery.conflict.retryOnlyAfterFile', defaultMessage: 'Retry only after the file is no longer marked as unmerged.' }),
  ];
  const specific =
    nextSteps[action] ??
    (action === 'stash-apply' || action === 'stash-pop'
      ? stashSteps
      : path
        ? pathSteps
        : [
            formatMessage({
              id: 'repoActionRecovery.conflict.resolveConflictedFilesBefore2',
              defaultMessage: 'Resolve the conflicted files before retrying this operation.',
            }),
          ]);
  return {
    title: titles[action] ?? formatMessage({ id: 'repoActionRecovery.conflict.resolveRepositoryConflicts', defaultMessage: 'Resolve repository conflicts' }),
    description: path
      ? formatMessage({
          id: 'repoActionRecovery.conflict.gitBlockedChangeBecause',
          defaultMessage: 'Git blocked this change because the selected path is still in an unresolved conflict state.',
        })
      : formatMessage({
          id: 'repoActionRecovery.conflict.gitStoppedBeforeFinishing',
          defaultMessage: 'Git stopped before finishing the operation because at least one file needs an explicit resolution.',
        }),
    dismissLabel: formatMessage({ id: 'repoActionRecovery.conflict.openConflictPanel', defaultMessage: 'Open conflict panel' }),
    riskLevel: 'high',
    infoBoxes: [
      box(
        formatMessage({ id: 'repoActionRecovery.box.whatHappened', defaultMessage: 'What happened' }),
        'warning',
        formatMessage(
          { id: 'repoActionRecovery.conflict.gitStoppedInsteadGuessing', defaultMessage: 'Git stopped the {label} instead of guessing a result.' },
          { label },
        ),
        formatMessage({
          id: 'repoActionRecovery.conflict.yourRepositoryNowConflict',
          defaultMessage: 'Your repository is now in a conflict state that requires an explicit decision.',
        }),
      ),
      box(
        formatMessage({ id: 'repoActionRecovery.conflict.nextBestStep', defaultMessage: 'Next best step' }),
        'info',
        formatMessage({
          id: 'repoActionRecovery.conflict.useConflictPanelChoose',
          defaultMessage: 'Use the conflict panel to choose ours, theirs, or edit the file manually.',
        }),
        formatMessage({ id: 'repoActionRecovery.conflict.onlyContinueWhenEvery', defaultMessage: 'Only continue when every file is resolved and staged.' }),
        ...specific,
      ),
    ],
    note: path
      ? formatMessage({
          id: 'repoActionRecovery.conflict.finishAbortActiveConflicted',
          defaultMessage: 'Finish or abort the active conflicted operation first, then retry the staging or discard action.',
        })
      : formatMessage({
          id: 'repoActionRecovery.conflict.ostrelKeepsRepositoryIts',
          defaultMessage: 'Ostrel keeps the repository in its current conflict state until you continue or abort the operation.',
        }),
  };
}

function alreadyExistsTexts(action: RepoActionId): ScenarioTexts {
  const variant = (title: string, description: string, items: [string, string, string], note: string): ScenarioTexts => ({
    title,
    description,
    dismissLabel: formatMessage({ id: 'repoActionRecovery.reviewTarget', defaultMessage: 'Review target' }),
    riskLevel: 'medium',
    infoBoxes: [box(formatMessage({ id: 'repoActionRecovery.box.whatToVerify', defaultMessage: 'What to verify' }), 'warning', ...items)],
    note,
  });
  if (isBranchAction(action)) {
    return variant(
      formatMessage({ id: 'repoActionRecovery.alreadyExists.branchAlreadyExists', defaultMessage: 'Branch already exists' }),
      formatMessage({
        id: 'repoActionRecovery.alreadyExists.gitRefusedCreateRename',
        defaultMessage: 'Git refused to create or rename the branch because another local branch already uses that name.',
      }),
      [
        formatMessage({
          id: 'repoActionRecovery.alreadyExists.chooseDifferentLocalBranch',
          defaultMessage: 'Choose a different local branch name before retrying.',
        }),
        formatMessage({
          id: 'repoActionRecovery.alreadyExists.checkWhetherBranchAlready',
          defaultMessage: 'Check whether the branch already exists in the sidebar or history labels.',
        }),
        formatMessage({
          id: 'repoActionRecovery.alreadyExists.renameDeleteExistingBranch',
          defaultMessage: 'Rename or delete the existing branch first only if that matches your intent.',
        }),
      ],
      formatMessage({
        id: 'repoActionRecovery.alreadyExists.ostrelKeepsExistingBranch',
        defaultMessage: 'Ostrel keeps the existing branch untouched and will not rename over it automatically.',
      }),
    );
  }
  if (isTagAction(action)) {
    return variant(
      formatMessage({ id: 'repoActionRecovery.alreadyExists.targetAlreadyExists', defaultMessage: 'Target already exists' }),
      formatMessage({
        id: 'repoActionRecovery.alreadyExists.gitRefusedCreateTag',
        defaultMessage: 'Git refused to create the tag because another local reference already uses that name.',
      }),
      [
        formatMessage({ id: 'repoActionRecovery.alreadyExists.chooseDifferentTagName', defaultMessage: 'Choose a different tag name before retrying.' }),
        formatMessage({
          id: 'repoActionRecovery.alreadyExists.checkWhetherTagAlready',
          defaultMessage: 'Check whether the tag already exists in the sidebar or history labels.',
        }),
        formatMessage({
          id: 'repoActionRecovery.alreadyExists.deleteRenameExistingTag',
          defaultMessage: 'Delete or rename the existing tag only if that matches your intent.',
        }),
      ],
      formatMessage({
        id: 'repoActionRecovery.alreadyExists.ostrelKeepsExistingTag',
        defaultMessage: 'Ostrel keeps the existing tag untouched and will not replace it automatically.',
      }),
    );
  }
  switch (action) {
    case 'stash-branch':
      return variant(
        formatMessage({ id: 'repoActionRecovery.alreadyExists.stashBranch.recoveryBranchAlreadyExists', defaultMessage: 'Recovery branch already exists' }),
        formatMessage({
          id: 'repoActionRecovery.alreadyExists.stashBranch.gitRefusedCreateRecovery',
          defaultMessage: 'Git refused to create the recovery branch because another local branch already uses that name.',
        }),
        [
          formatMessage({
            id: 'repoActionRecovery.alreadyExists.stashBranch.chooseDifferentRecoveryBranch',
            defaultMessage: 'Choose a different recovery branch name before retrying.',
          }),
          formatMessage({
            id: 'repoActionRecovery.alreadyExists.checkWhetherBranchAlready',
            defaultMessage: 'Check whether the branch already exists in the sidebar or history labels.',
          }),
          formatMessage({
            id: 'repoActionRecovery.alreadyExists.renameDeleteExistingBranch',
            defaultMessage: 'Rename or delete the existing branch first only if that matches your intent.',
          }),
        ],
        formatMessage({
          id: 'repoActionRecovery.alreadyExists.stashBranch.ostrelKeepsExistingRecovery',
          defaultMessage: 'Ostrel keeps the existing recovery branch untouched and will not replace it automatically.',
        }),
      );
    case 'remote-add':
      return variant(
        formatMessage({ id: 'repoActionRecovery.alreadyExists.remoteAdd.remoteAlreadyExists', defaultMessage: 'Remote already exists' }),
        formatMessage({
          id: 'repoActionRecovery.alreadyExists.remoteAdd.gitRefusedAddRemote',
          defaultMessage: 'Git refused to add the remote because another local remote already uses that name.',
        }),
        [
          formatMessage({
            id: 'repoActionRecovery.alreadyExists.remoteAdd.chooseDifferentRemoteName',
            defaultMessage: 'Choose a different remote name before retrying.',
          }),
          formatMessage({
            id: 'repoActionRecovery.alreadyExists.remoteAdd.checkWhetherRemoteAlready',
            defaultMessage: 'Check whether the remote already exists in repository settings.',
          }),
          formatMessage({
            id: 'repoActionRecovery.alreadyExists.remoteAdd.updateExistingRemoteInstead',
            defaultMessage: 'Update the existing remote instead of adding a duplicate if that matches your intent.',
          }),
        ],
        formatMessage({
          id: 'repoActionRecovery.alreadyExists.remoteAdd.ostrelKeepsExistingRemote',
          defaultMessage: 'Ostrel keeps the existing remote untouched and will not overwrite it automatically.',
        }),
      );
    case 'remote-rename':
      return variant(
        formatMessage({ id: 'repoActionRecovery.alreadyExists.remoteRename.remoteNameAlreadyExists', defaultMessage: 'Remote name already exists' }),
        formatMessage({
          id: 'repoActionRecovery.alreadyExists.remoteRename.gitRefusedRenameRemote',
          defaultMessage: 'Git refused to rename the remote because another local remote already uses that name.',
        }),
        [
          formatMessage({
            id: 'repoActionRecovery.alreadyExists.remoteAdd.chooseDifferentRemoteName',
            defaultMessage: 'Choose a different remote name before retrying.',
          }),
          formatMessage({
            id: 'repoActionRecovery.alreadyExists.remoteRename.checkWhetherAnotherRemote',
            defaultMessage: 'Check whether another remote already uses the requested target name.',
          }),
          formatMessage({
            id: 'repoActionRecovery.alreadyExists.remoteRename.renameRemoveExistingRemote',
            defaultMessage: 'Rename or remove the existing remote first only if that matches your intent.',
          }),
        ],
        formatMessage({
          id: 'repoActionRecovery.alreadyExists.remoteRename.ostrelKeepsExistingRemote',
          defaultMessage: 'Ostrel keeps the existing remote untouched and will not rename over it automatically.',
        }),
      );
    case 'repo-clone':
      return variant(
        formatMessage({ id: 'repoActionRecovery.alreadyExists.repoClone.cloneDestinationAlreadyExists', defaultMessage: 'Clone destination already exists' }),
        formatMessage({
          id: 'repoActionRecovery.alreadyExists.repoClone.gitRefusedCloneBecause',
          defaultMessage: 'Git refused to clone because the destination folder already exists or is not empty.',
        }),
        [
          formatMessage({
            id: 'repoActionRecovery.alreadyExists.repoClone.pickNewDestinationFolder',
            defaultMessage: 'Pick a new destination folder or empty the target before retrying.',
          }),
          formatMessage({
            id: 'repoActionRecovery.alreadyExists.repoClone.doCloneIntoFolder',
            defaultMessage: 'Do not clone into a folder that already contains unrelated files.',
          }),
          formatMessage({
            id: 'repoActionRecovery.alreadyExists.repoClone.onlyReuseDestinationIf',
            defaultMessage: 'Only reuse the destination if you are sure the existing contents are disposable.',
          }),
        ],
        formatMessage({
          id: 'repoActionRecovery.alreadyExists.repoClone.ostrelKeepsExistingDestination',
          defaultMessage: 'Ostrel keeps the existing destination untouched and will not clone over it automatically.',
        }),
      );
    default:
      return variant(
        formatMessage({ id: 'repoActionRecovery.alreadyExists.targetAlreadyExists', defaultMessage: 'Target already exists' }),
        formatMessage({
          id: 'repoActionRecovery.alreadyExists.worktree.gitRefusedOperationBecause',
          defaultMessage: 'Git refused the operation because the selected worktree target already exists or is already claimed.',
        }),
        [
          formatMessage({
            id: 'repoActionRecovery.alreadyExists.worktree.chooseDifferentPathBranch',
            defaultMessage: 'Choose a different path or branch for the new worktree.',
          }),
          formatMessage({
            id: 'repoActionRecovery.alreadyExists.worktree.checkWhetherAnotherWorktree',
            defaultMessage: 'Check whether another worktree already uses the selected branch.',
          }),
          formatMessage({
            id: 'repoActionRecovery.alreadyExists.worktree.doForceOperationUnless',
            defaultMessage: 'Do not force the operation unless you understand why Git rejected the target.',
          }),
        ],
        formatMessage({
          id: 'repoActionRecovery.alreadyExists.worktree.ostrelKeepsExistingWorktree',
          defaultMessage: 'Ostrel keeps the existing worktree state untouched and does not force reuse automatically.',
        }),
      );
  }
}

export function scenarioTexts(scenario: RecoveryScenario, action: RepoActionId, ref: string): ScenarioTexts {
  const label = actionLabel(action);
  switch (scenario) {
    case 'bridge':
      return {
        title: formatMessage({ id: 'repoActionRecovery.bridge.desktopBridgeAvailable', defaultMessage: 'Desktop bridge is not available' }),
        description: formatMessage({
          id: 'repoActionRecovery.bridge.actionNeedsOstrelDesktop',
          defaultMessage: 'This action needs the Ostrel desktop shell and backend bridge, but the command never reached Git.',
        }),
        dismissLabel: formatMessage({ id: 'repoActionRecovery.bridge.reviewEnvironment', defaultMessage: 'Review environment' }),
        riskLevel: 'low',
        infoBoxes: [
          box(
            formatMessage({ id: 'repoActionRecovery.box.whatToVerify', defaultMessage: 'What to verify' }),
            'info',
            formatMessage({
              id: 'repoActionRecovery.bridge.openRepositoryActionFrom',
              defaultMessage: 'Open this repository action from the Ostrel desktop app, not just the browser preview.',
            }),
            formatMessage({
              id: 'repoActionRecovery.bridge.ifOstrelDesktopApp',
              defaultMessage: 'If the Ostrel desktop app is already running, wait until its bridge and the backend services have finished starting.',
            }),
            formatMessage({
              id: 'repoActionRecovery.bridge.retryOnlyAfterCommand',
              defaultMessage: 'Retry only after the command surface can talk to the local Ostrel services.',
            }),
          ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.bridge.ostrelDidChangeRepository',
          defaultMessage: 'Ostrel did not change the repository because the command could not leave the UI process.',
        }),
      };
    case 'conflict':
      return conflictTexts(action, label, ref);
    case 'stale-patch':
      return {
        title: formatMessage({ id: 'repoActionRecovery.stalePatch.diffSelectionOutDate', defaultMessage: 'Diff selection is out of date' }),
        description: formatMessage({
          id: 'repoActionRecovery.stalePatch.gitRejectedSelectedHunk',
          defaultMessage: 'Git rejected the selected hunk or change because the file or index moved on after this diff was rendered.',
        }),
        dismissLabel: formatMessage({ id: 'repoActionRecovery.stalePatch.refreshDiff', defaultMessage: 'Refresh diff' }),
        riskLevel: 'medium',
        infoBoxes: [
          box(
            formatMessage({ id: 'repoActionRecovery.box.whatHappened', defaultMessage: 'What happened' }),
            'warning',
            formatMessage({
              id: 'repoActionRecovery.stalePatch.selectedPatchLongerMatches',
              defaultMessage: 'The selected patch no longer matches the current file or index state exactly.',
            }),
            formatMessage({
              id: 'repoActionRecovery.stalePatch.ostrelDidGuessHow',
              defaultMessage: 'Ostrel did not guess how to restage or unstage a stale selection.',
            }),
          ),
          box(
            formatMessage({ id: 'repoActionRecovery.box.bestNextStep', defaultMessage: 'Best next step' }),
            'info',
            formatMessage({
              id: 'repoActionRecovery.stalePatch.refreshStatusReopenDiff',
              defaultMessage: 'Refresh status or reopen the diff so you see the latest hunks.',
            }),
            formatMessage({
              id: 'repoActionRecovery.stalePatch.retryActionAgainstUpdated',
              defaultMessage: 'Retry the action against the updated selection if it still makes sense.',
            }),
            formatMessage({
              id: 'repoActionRecovery.stalePatch.ifAnotherOperationChanged',
              defaultMessage: 'If another operation changed the file, review the current diff before retrying.',
            }),
          ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.stalePatch.usuallyMeansFileChanged',
          defaultMessage: 'This usually means the file changed after the diff was opened, or another Git action updated the index underneath it.',
        }),
      };
    case 'policy': {
      const merge = action === 'pr-merge';
      return {
        title: merge
          ? formatMessage({ id: 'repoActionRecovery.policy.repositoryPolicyBlockedMerge', defaultMessage: 'Repository policy blocked the merge' })
          : action === 'commit'
            ? formatMessage({ id: 'repoActionRecovery.policy.repositoryPolicyBlockedCommit', defaultMessage: 'Repository policy blocked the commit' })
            : formatMessage({ id: 'repoActionRecovery.policy.repositoryPolicyBlockedAction', defaultMessage: 'Repository policy blocked this action' }),
        description: merge
          ? formatMessage({
              id: 'repoActionRecovery.policy.ostrelStoppedMergeBecause',
              defaultMessage: 'Ostrel stopped the merge because the repository policy requirements are not currently satisfied.',
            })
          : formatMessage({
              id: 'repoActionRecovery.policy.ostrelStoppedBeforeContinuing',
              defaultMessage: 'Ostrel stopped before continuing because the current repository policy rules are not satisfied yet.',
            }),
        dismissLabel: formatMessage({ id: 'repoActionRecovery.policy.reviewPolicy', defaultMessage: 'Review policy' }),
        riskLevel: 'medium',
        infoBoxes: [
          merge
            ? box(
                formatMessage({ id: 'repoActionRecovery.box.whatToVerify', defaultMessage: 'What to verify' }),
                'warning',
                formatMessage({
                  id: 'repoActionRecovery.policy.reviewPolicyBadgesWarnings',
                  defaultMessage: 'Review the policy badges, warnings and validation messages shown for this pull request.',
                }),
                formatMessage({
                  id: 'repoActionRecovery.policy.makeSureSigningDco',
                  defaultMessage: 'Make sure signing, DCO and protected-branch requirements are satisfied before retrying.',
                }),
                formatMessage({
                  id: 'repoActionRecovery.policy.onlyBypassPolicyIf',
                  defaultMessage: 'Only bypass policy if the repository explicitly allows an unsafe merge and that matches your intent.',
                }),
              )
            : box(
                formatMessage({ id: 'repoActionRecovery.box.whatToVerify', defaultMessage: 'What to verify' }),
                'warning',
                formatMessage({
                  id: 'repoActionRecovery.policy.reviewRepositoryPolicyPanel',
                  defaultMessage: 'Review the repository policy panel or validation message for the exact rule that failed.',
                }),
                formatMessage({
                  id: 'repoActionRecovery.policy.makeSureSigningDco',
                  defaultMessage: 'Make sure signing, DCO and protected-branch requirements are satisfied before retrying.',
                }),
                formatMessage({
                  id: 'repoActionRecovery.policy.retryOnlyAfterAction',
                  defaultMessage: 'Retry only after the action matches the repository policy for this repo.',
                }),
              ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.policy.ostrelDoesBypassRepository',
          defaultMessage: 'Ostrel does not bypass repository policy automatically.',
        }),
      };
    }
    case 'invalid-repo': {
      const clone = action === 'repo-clone';
      return {
        title: clone
          ? formatMessage({ id: 'repoActionRecovery.invalidRepo.cloneTargetUsable', defaultMessage: 'Clone target is not usable' })
          : formatMessage({ id: 'repoActionRecovery.invalidRepo.folderGitRepository', defaultMessage: 'Folder is not a Git repository' }),
        description: clone
          ? formatMessage({
              id: 'repoActionRecovery.invalidRepo.gitCouldPrepareRecognize',
              defaultMessage: 'Git could not prepare or recognize the target repository state for this clone operation.',
            })
          : formatMessage({
              id: 'repoActionRecovery.invalidRepo.ostrelCouldOpenSelected',
              defaultMessage:
                'Ostrel could not open the selected path because Git does not recognize it as a usable repository. If this folder should become a new repo, initialize it here.',
            }),
        dismissLabel: clone
          ? formatMessage({ id: 'repoActionRecovery.invalidRepo.reviewCloneTarget', defaultMessage: 'Review clone target' })
          : formatMessage({ id: 'repoActionRecovery.invalidRepo.reviewFolder', defaultMessage: 'Review folder' }),
        riskLevel: 'medium',
        infoBoxes: [
          clone
            ? box(
                formatMessage({ id: 'repoActionRecovery.box.whatToVerify', defaultMessage: 'What to verify' }),
                'warning',
                formatMessage({
                  id: 'repoActionRecovery.invalidRepo.makeSureDestinationPath',
                  defaultMessage: 'Make sure the destination path is new or empty before cloning into it.',
                }),
                formatMessage({
                  id: 'repoActionRecovery.invalidRepo.checkRemoteUrlPoints',
                  defaultMessage: 'Check that the remote URL points to a valid Git repository.',
                }),
                formatMessage({
                  id: 'repoActionRecovery.invalidRepo.retryOnlyAfterConfirming',
                  defaultMessage: 'Retry only after confirming the target folder and remote are the intended ones.',
                }),
              )
            : box(
                formatMessage({ id: 'repoActionRecovery.box.whatToVerify', defaultMessage: 'What to verify' }),
                'warning',
                formatMessage({
                  id: 'repoActionRecovery.invalidRepo.confirmSelectedFolderRoot',
                  defaultMessage: 'Confirm that the selected folder is the root of a Git repository, not just a parent directory.',
                }),
                formatMessage({
                  id: 'repoActionRecovery.invalidRepo.ifRepoWasMoved',
                  defaultMessage: 'If the repo was moved or deleted, open the new location instead.',
                }),
                formatMessage({
                  id: 'repoActionRecovery.invalidRepo.ifYouAreStarting',
                  defaultMessage: 'If you are starting from scratch, choose Initialize repository here from the recovery panel.',
                }),
                formatMessage({
                  id: 'repoActionRecovery.invalidRepo.retryOnlyAfterRepository',
                  defaultMessage: 'Retry only after the repository is available locally on disk.',
                }),
              ),
        ],
        note: clone
          ? formatMessage({
              id: 'repoActionRecovery.invalidRepo.ostrelDoesGuessRepository',
              defaultMessage: 'Ostrel does not guess repository roots when Git cannot validate the selected path.',
            })
          : formatMessage({
              id: 'repoActionRecovery.invalidRepo.ostrelWillInventRepository',
              defaultMessage: 'Ostrel will not invent a repository root, but it can initialize one in place if that is the intended folder.',
            }),
      };
    }
    case 'overwritten':
      return {
        title: formatMessage({ id: 'repoActionRecovery.overwritten.localChangesWouldOverwritten', defaultMessage: 'Local changes would be overwritten' }),
        description: formatMessage(
          {
            id: 'repoActionRecovery.overwritten.gitBlockedBecauseLocal',
            defaultMessage: 'Git blocked the {label} because local modifications in the working tree would be replaced on disk.',
          },
          { label },
        ),
        dismissLabel: formatMessage({ id: 'repoActionRecovery.overwritten.reviewLocalChanges', defaultMessage: 'Review local changes' }),
        riskLevel: 'high',
        infoBoxes: [
          box(
            formatMessage({ id: 'repoActionRecovery.overwritten.whyGitStopped', defaultMessage: 'Why Git stopped' }),
            'danger',
            formatMessage({
              id: 'repoActionRecovery.overwritten.yourCurrentWorktreeHas',
              defaultMessage: 'Your current worktree has changes that overlap with the target state.',
            }),
            formatMessage({
              id: 'repoActionRecovery.overwritten.gitRefusedContinueSo',
              defaultMessage: 'Git refused to continue so you do not lose local work by accident.',
            }),
          ),
          box(
            formatMessage({ id: 'repoActionRecovery.overwritten.safestNextSteps', defaultMessage: 'Safest next steps' }),
            'info',
            formatMessage({ id: 'repoActionRecovery.overwritten.commitCurrentWorkIf', defaultMessage: 'Commit the current work if it is ready.' }),
            formatMessage({
              id: 'repoActionRecovery.overwritten.stashCurrentChangesIf',
              defaultMessage: 'Stash the current changes if you want to retry the operation on a clean tree.',
            }),
            formatMessage({
              id: 'repoActionRecovery.overwritten.discardLocalChangesOnly',
              defaultMessage: 'Discard local changes only if you are sure you no longer need them.',
            }),
          ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.overwritten.retryOperationOnlyAfter',
          defaultMessage: 'Retry the operation only after the working tree is clean enough for Git to switch safely.',
        }),
      };
    case 'missing-identity':
      return {
        title: formatMessage({ id: 'repoActionRecovery.missingIdentity.commitIdentityConfigured', defaultMessage: 'Commit identity is not configured' }),
        description: formatMessage({
          id: 'repoActionRecovery.missingIdentity.gitNeedsUserName',
          defaultMessage: 'Git needs a user name and email before it can create a commit object for this repository.',
        }),
        dismissLabel: formatMessage({ id: 'repoActionRecovery.missingIdentity.reviewIdentity', defaultMessage: 'Review identity' }),
        riskLevel: 'medium',
        infoBoxes: [
          box(
            formatMessage({ id: 'repoActionRecovery.box.whatToVerify', defaultMessage: 'What to verify' }),
            'warning',
            formatMessage({
              id: 'repoActionRecovery.missingIdentity.setUserNameUser',
              defaultMessage: 'Set user.name and user.email in the repository or your global Git config.',
            }),
            formatMessage({
              id: 'repoActionRecovery.missingIdentity.makeSureSelectedIdentity',
              defaultMessage: 'Make sure the selected identity matches the account you want to use for this repository.',
            }),
            formatMessage({
              id: 'repoActionRecovery.missingIdentity.retryCommitOnlyAfter',
              defaultMessage: 'Retry the commit only after Git can resolve both values.',
            }),
          ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.missingIdentity.ostrelDoesInventCommit',
          defaultMessage: 'Ostrel does not invent commit identity values when Git has none configured.',
        }),
        actions: [
          {
            id: 'open-identity-settings',
            label: formatMessage({ id: 'repoActionRecovery.missingIdentity.openIdentitySettings', defaultMessage: 'Open identity settings' }),
            tone: 'primary',
            run: () => openSettingsTab('integrations'),
          },
        ],
      };
    case 'signing':
      return {
        title: formatMessage({ id: 'repoActionRecovery.signing.commitSigningFailed', defaultMessage: 'Commit signing failed' }),
        description: formatMessage({
          id: 'repoActionRecovery.signing.gitCouldSignCommit',
          defaultMessage: 'Git could not sign the commit with the currently selected signing configuration.',
        }),
        dismissLabel: formatMessage({ id: 'repoActionRecovery.signing.reviewSigning', defaultMessage: 'Review signing' }),
        riskLevel: 'medium',
        infoBoxes: [
          box(
            formatMessage({ id: 'repoActionRecovery.signing.typicalNextSteps', defaultMessage: 'Typical next steps' }),
            'warning',
            formatMessage({
              id: 'repoActionRecovery.signing.checkRequiredGpgSsh',
              defaultMessage: 'Check that the required GPG or SSH signing key is available on this machine.',
            }),
            formatMessage({
              id: 'repoActionRecovery.signing.verifyConfiguredSignerMatches',
              defaultMessage: 'Verify that the configured signer matches the repository signing settings.',
            }),
            formatMessage({
              id: 'repoActionRecovery.signing.ifSigningOptionalRepo',
              defaultMessage: 'If signing is optional for this repo, disable it temporarily and retry only if that matches policy.',
            }),
          ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.signing.commitWasCreatedOstrel',
          defaultMessage: 'No commit was created. Ostrel leaves the index and worktree untouched until signing is fixed.',
        }),
        actions: [
          {
            id: 'open-signing-settings',
            label: formatMessage({ id: 'repoActionRecovery.signing.openSigningSettings', defaultMessage: 'Open signing settings' }),
            tone: 'primary',
            run: () => openSettingsTab('integrations'),
          },
          {
            id: 'open-key-management',
            label: formatMessage({ id: 'repoActionRecovery.signing.openKeyManagement', defaultMessage: 'Open key management' }),
            tone: 'secondary',
            run: openSecurityMode,
          },
        ],
      };
    case 'nothing-to-commit':
      return {
        title: formatMessage({ id: 'repoActionRecovery.nothingToCommit.nothingCommit', defaultMessage: 'Nothing to commit' }),
        description: formatMessage({
          id: 'repoActionRecovery.nothingToCommit.gitDidCreateCommit',
          defaultMessage: 'Git did not create a commit because there are no effective staged changes for this operation.',
        }),
        dismissLabel: formatMessage({ id: 'repoActionRecovery.nothingToCommit.reviewStagedChanges', defaultMessage: 'Review staged changes' }),
        riskLevel: 'low',
        infoBoxes: [
          box(
            formatMessage({ id: 'repoActionRecovery.nothingToCommit.whatDoNext', defaultMessage: 'What to do next' }),
            'info',
            formatMessage({
              id: 'repoActionRecovery.nothingToCommit.stageFilesYouWant',
              defaultMessage: 'Stage the files you want to include and retry the commit.',
            }),
            formatMessage({
              id: 'repoActionRecovery.nothingToCommit.ifYouAreAmending',
              defaultMessage: 'If you are amending, keep the amend option only when you want to edit the previous commit metadata or message.',
            }),
            formatMessage({
              id: 'repoActionRecovery.nothingToCommit.refreshStatusViewIf',
              defaultMessage: 'Refresh the status view if another action changed the index before you clicked commit.',
            }),
          ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.nothingToCommit.ostrelDidCreateEmpty',
          defaultMessage: 'Ostrel did not create an empty commit from this flow.',
        }),
      };
    case 'hook-failed':
      return {
        title: formatMessage({ id: 'repoActionRecovery.hookFailed.commitHookBlockedCommit', defaultMessage: 'A commit hook blocked this commit' }),
        description: formatMessage({
          id: 'repoActionRecovery.hookFailed.gitStoppedCommitBecause',
          defaultMessage: 'Git stopped the commit because a repository hook rejected the current staged state or commit message.',
        }),
        dismissLabel: formatMessage({ id: 'repoActionRecovery.hookFailed.reviewHookOutput', defaultMessage: 'Review hook output' }),
        riskLevel: 'medium',
        infoBoxes: [
          box(
            formatMessage({ id: 'repoActionRecovery.signing.typicalNextSteps', defaultMessage: 'Typical next steps' }),
            'warning',
            formatMessage({
              id: 'repoActionRecovery.hookFailed.reviewHookOutputSee',
              defaultMessage: 'Review the hook output to see which file, lint rule or message rule failed.',
            }),
            formatMessage({
              id: 'repoActionRecovery.hookFailed.fixStagedChangesCommit',
              defaultMessage: 'Fix the staged changes or commit message and retry the commit.',
            }),
            formatMessage({
              id: 'repoActionRecovery.hookFailed.onlyBypassHooksWhen',
              defaultMessage: 'Only bypass hooks when the repository policy explicitly allows it.',
            }),
          ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.hookFailed.ostrelKeepsStagedState',
          defaultMessage: 'Ostrel keeps the staged state as-is so you can inspect and retry after the hook failure is resolved.',
        }),
      };
    case 'missing-target':
      return {
        title: formatMessage({ id: 'repoActionRecovery.missingTarget.targetAvailableLocally', defaultMessage: 'Target is not available locally' }),
        description: formatMessage({
          id: 'repoActionRecovery.missingTarget.selectedRefCommitCould',
          defaultMessage: 'The selected ref or commit could not be resolved from the current repository state.',
        }),
        dismissLabel: formatMessage({ id: 'repoActionRecovery.reviewTarget', defaultMessage: 'Review target' }),
        riskLevel: 'medium',
        infoBoxes: [
          box(
            formatMessage({ id: 'repoActionRecovery.box.whatToVerify', defaultMessage: 'What to verify' }),
            'warning',
            formatMessage({
              id: 'repoActionRecovery.missingTarget.fetchLatestRefsIf',
              defaultMessage: 'Fetch the latest refs if the target exists on a remote.',
            }),
            formatMessage({
              id: 'repoActionRecovery.missingTarget.checkWhetherBranchTag',
              defaultMessage: 'Check whether the branch, tag or commit still exists in this repository.',
            }),
            formatMessage({
              id: 'repoActionRecovery.missingTarget.confirmActionWasLaunched',
              defaultMessage: 'Confirm that the action was launched against the intended ref.',
            }),
          ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.missingTarget.usuallyMeansSelectionStale',
          defaultMessage: 'This usually means the selection is stale or the target was never fetched locally.',
        }),
      };
    case 'missing-upstream':
      return {
        title: formatMessage({ id: 'repoActionRecovery.missingUpstream.upstreamConfigured', defaultMessage: 'No upstream is configured' }),
        description: formatMessage({
          id: 'repoActionRecovery.missingUpstream.gitNeedsRemoteBranch',
          defaultMessage: 'Git needs a remote branch target before it can complete this sync operation.',
        }),
        dismissLabel: formatMessage({ id: 'repoActionRecovery.missingUpstream.reviewUpstream', defaultMessage: 'Review upstream' }),
        riskLevel: 'medium',
        infoBoxes: [
          box(
            formatMessage({ id: 'repoActionRecovery.signing.typicalNextSteps', defaultMessage: 'Typical next steps' }),
            'info',
            formatMessage({
              id: 'repoActionRecovery.missingUpstream.publishCurrentBranchSo',
              defaultMessage: 'Publish the current branch so it starts tracking a remote branch.',
            }),
            formatMessage({
              id: 'repoActionRecovery.missingUpstream.setUpstreamExplicitlyIf',
              defaultMessage: 'Set the upstream explicitly if the branch already exists on the remote.',
            }),
            formatMessage({
              id: 'repoActionRecovery.missingUpstream.retryOperationOnlyAfter',
              defaultMessage: 'Retry the operation only after the branch has a valid tracking target.',
            }),
          ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.missingUpstream.ostrelWillGuessUpstream',
          defaultMessage: 'Ostrel will not guess an upstream when the repository does not define one clearly.',
        }),
      };
    case 'auth':
      return {
        title: formatMessage({ id: 'repoActionRecovery.auth.authenticationRequired', defaultMessage: 'Authentication is required' }),
        description: formatMessage({
          id: 'repoActionRecovery.auth.remoteRejectedOperationBecause',
          defaultMessage: 'The remote rejected the operation because the current credentials or permissions are not sufficient.',
        }),
        dismissLabel: formatMessage({ id: 'repoActionRecovery.auth.reviewCredentials', defaultMessage: 'Review credentials' }),
        riskLevel: 'medium',
        infoBoxes: [
          box(
            formatMessage({ id: 'repoActionRecovery.box.whatToVerify', defaultMessage: 'What to verify' }),
            'warning',
            formatMessage({
              id: 'repoActionRecovery.auth.checkConfiguredCredentialMatches',
              defaultMessage: 'Check that the configured credential matches the remote host and account.',
            }),
            formatMessage({
              id: 'repoActionRecovery.auth.verifyTokenSshKey',
              defaultMessage: 'Verify that the token, SSH key or password still has access to this repository.',
            }),
            formatMessage({
              id: 'repoActionRecovery.auth.retryOnlyAfterConfirming',
              defaultMessage: 'Retry only after confirming the remote URL points to the expected server.',
            }),
          ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.auth.failureDoesChangeLocal',
          defaultMessage: 'This failure does not change local history; it only means the remote refused the operation.',
        }),
      };
    case 'network':
      return {
        title: formatMessage({ id: 'repoActionRecovery.network.remoteReachable', defaultMessage: 'Remote is not reachable' }),
        description: formatMessage({
          id: 'repoActionRecovery.network.gitCouldCompleteNetwork',
          defaultMessage: 'Git could not complete the network operation because the remote host or connection was unavailable.',
        }),
        dismissLabel: formatMessage({ id: 'repoActionRecovery.network.reviewConnection', defaultMessage: 'Review connection' }),
        riskLevel: 'low',
        infoBoxes: [
          box(
            formatMessage({ id: 'repoActionRecovery.box.whatToVerify', defaultMessage: 'What to verify' }),
            'info',
            formatMessage({ id: 'repoActionRecovery.network.checkRemoteUrlVpn', defaultMessage: 'Check the remote URL, VPN or network connection.' }),
            formatMessage({ id: 'repoActionRecovery.network.ifYouAreOffline', defaultMessage: 'If you are offline, retry once connectivity is restored.' }),
            formatMessage({
              id: 'repoActionRecovery.network.ifHostExistsConfirm',
              defaultMessage: 'If the host exists, confirm that the server is reachable from this machine.',
            }),
          ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.network.localRepositoryDataWas',
          defaultMessage: 'No local repository data was rewritten by this failure.',
        }),
      };
    case 'diverged':
      return {
        title: formatMessage({ id: 'repoActionRecovery.diverged.branchesHaveDiverged', defaultMessage: 'Branches have diverged' }),
        description: formatMessage({
          id: 'repoActionRecovery.diverged.gitCannotApplyChange',
          defaultMessage: 'Git cannot apply this change as a fast-forward because the local and remote histories no longer line up.',
        }),
        dismissLabel: formatMessage({ id: 'repoActionRecovery.diverged.reviewOptions', defaultMessage: 'Review options' }),
        riskLevel: 'medium',
        infoBoxes: [
          box(
            formatMessage({ id: 'repoActionRecovery.signing.typicalNextSteps', defaultMessage: 'Typical next steps' }),
            'info',
            formatMessage({ id: 'repoActionRecovery.diverged.mergeIfYouWant', defaultMessage: 'Merge if you want to preserve both histories.' }),
            formatMessage({
              id: 'repoActionRecovery.diverged.rebaseIfYouWant',
              defaultMessage: 'Rebase if you want to replay local commits on top of the updated target.',
            }),
            formatMessage({
              id: 'repoActionRecovery.diverged.switchBranchWithoutUpdating',
              defaultMessage: 'Switch to the branch without updating it if you only need to inspect its current state.',
            }),
          ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.diverged.ostrelWillRewriteMerge',
          defaultMessage: 'Ostrel will not rewrite or merge history automatically when the branch has diverged.',
        }),
      };
    case 'already-exists':
      return alreadyExistsTexts(action);
    case 'current-branch':
      return {
        title: formatMessage({ id: 'repoActionRecovery.currentBranch.currentBranchStillUse', defaultMessage: 'Current branch is still in use' }),
        description: formatMessage({
          id: 'repoActionRecovery.currentBranch.gitBlockedBranchOperation',
          defaultMessage: 'Git blocked this branch operation because the selected branch is currently checked out or otherwise active.',
        }),
        dismissLabel: formatMessage({ id: 'repoActionRecovery.currentBranch.reviewCheckout', defaultMessage: 'Review checkout' }),
        riskLevel: 'medium',
        infoBoxes: [
          box(
            formatMessage({ id: 'repoActionRecovery.nothingToCommit.whatDoNext', defaultMessage: 'What to do next' }),
            'info',
            formatMessage({
              id: 'repoActionRecovery.currentBranch.switchDifferentBranchWorktree',
              defaultMessage: 'Switch to a different branch or worktree before retrying this operation.',
            }),
            formatMessage({
              id: 'repoActionRecovery.currentBranch.ifAnotherWorktreeHolds',
              defaultMessage: 'If another worktree holds the branch, open that worktree and move it away first.',
            }),
            formatMessage({
              id: 'repoActionRecovery.currentBranch.retryOnlyWhenSelected',
              defaultMessage: 'Retry only when the selected branch is no longer the active checkout target.',
            }),
          ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.currentBranch.gitProtectsActiveBranch',
          defaultMessage: 'Git protects the active branch so Ostrel does not detach, move, or replace it behind your back.',
        }),
      };
    case 'not-merged':
      return {
        title: formatMessage({ id: 'repoActionRecovery.notMerged.branchFullyMerged', defaultMessage: 'Branch is not fully merged' }),
        description: formatMessage({
          id: 'repoActionRecovery.notMerged.gitBlockedSafeDelete',
          defaultMessage:
            'Git blocked the safe delete because the branch still contains commits that are not merged into the current history. Deleting it now would hide those commits unless they are copied elsewhere first.',
        }),
        dismissLabel: formatMessage({ id: 'repoActionRecovery.notMerged.reviewBranchHistory', defaultMessage: 'Review branch history' }),
        riskLevel: 'high',
        infoBoxes: [
          box(
            formatMessage({ id: 'repoActionRecovery.overwritten.safestNextSteps', defaultMessage: 'Safest next steps' }),
            'warning',
            formatMessage({
              id: 'repoActionRecovery.notMerged.inspectBranchHistoryBefore',
              defaultMessage: 'Inspect the branch in history before deleting it.',
            }),
            formatMessage({ id: 'repoActionRecovery.notMerged.mergeCherryPickCommits', defaultMessage: 'Merge or cherry-pick the commits you still need.' }),
            formatMessage({
              id: 'repoActionRecovery.notMerged.useForceDeleteOnly',
              defaultMessage: 'Use force delete only if you are sure the branch is disposable or backed by another ref.',
            }),
          ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.notMerged.ostrelKeepsSafeDelete',
          defaultMessage: 'Ostrel keeps the safe delete semantics by default and will not discard unique commits automatically.',
        }),
      };
    case 'worktree-busy': {
      const remove = action === 'worktree-delete';
      return {
        title: remove
          ? formatMessage({ id: 'repoActionRecovery.worktreeBusy.worktreeCannotRemovedYet', defaultMessage: 'Worktree cannot be removed yet' })
          : formatMessage({ id: 'repoActionRecovery.worktreeBusy.worktreeTargetAvailable', defaultMessage: 'Worktree target is not available' }),
        description: remove
          ? formatMessage({
              id: 'repoActionRecovery.worktreeBusy.gitBlockedDeleteBecause',
              defaultMessage:
                'Git blocked the delete because the selected worktree is still busy, locked, or otherwise unsafe to remove. The working tree state must be settled before deletion.',
            })
          : formatMessage({
              id: 'repoActionRecovery.worktreeBusy.gitBlockedWorktreeCreation',
              defaultMessage: 'Git blocked worktree creation because the path or branch is already in use by another worktree state.',
            }),
        dismissLabel: formatMessage({ id: 'repoActionRecovery.worktreeBusy.reviewWorktreeState', defaultMessage: 'Review worktree state' }),
        riskLevel: 'high',
        infoBoxes: [
          remove
            ? box(
                formatMessage({ id: 'repoActionRecovery.box.whatToVerify', defaultMessage: 'What to verify' }),
                'warning',
                formatMessage({
                  id: 'repoActionRecovery.worktreeBusy.checkWhetherWorktreeStill',
                  defaultMessage: 'Check whether the worktree still has local changes, locks, or another process using it.',
                }),
                formatMessage({
                  id: 'repoActionRecovery.worktreeBusy.makeSureYouAre',
                  defaultMessage: 'Make sure you are not trying to delete the main worktree from this flow.',
                }),
                formatMessage({
                  id: 'repoActionRecovery.worktreeBusy.retryOnlyAfterWorktree',
                  defaultMessage: 'Retry only after the worktree is clean and no longer active elsewhere.',
                }),
              )
            : box(
                formatMessage({ id: 'repoActionRecovery.box.whatToVerify', defaultMessage: 'What to verify' }),
                'warning',
                formatMessage({
                  id: 'repoActionRecovery.worktreeBusy.chooseDifferentDestinationPath',
                  defaultMessage: 'Choose a different destination path if the folder already exists.',
                }),
                formatMessage({
                  id: 'repoActionRecovery.worktreeBusy.pickDifferentBranchIf',
                  defaultMessage: 'Pick a different branch if another worktree already holds the selected ref.',
                }),
                formatMessage({
                  id: 'repoActionRecovery.worktreeBusy.useForceOnlyWhen',
                  defaultMessage: 'Use force only when you understand why Git considers the target busy.',
                }),
              ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.worktreeBusy.ostrelKeepsSafeWorktree',
          defaultMessage: 'Ostrel keeps the safe worktree path by default and lets Git stop before disk state becomes ambiguous.',
        }),
      };
    }
    case 'generic':
    case 'secure-store':
      return {
        title: formatMessage({ id: 'repoActionRecovery.generic.repositoryActionNeedsAttention', defaultMessage: 'Repository action needs attention' }),
        description: formatMessage(
          {
            id: 'repoActionRecovery.generic.ostrelStoppedBeforeMaking',
            defaultMessage: "Ostrel stopped the {label} before making an unsafe guess. Review Git's response and decide the next step explicitly.",
          },
          { label },
        ),
        dismissLabel: formatMessage({ id: 'common.close', defaultMessage: 'Close' }),
        riskLevel: 'medium',
        infoBoxes: [
          box(
            formatMessage({ id: 'repoActionRecovery.nothingToCommit.whatDoNext', defaultMessage: 'What to do next' }),
            'info',
            formatMessage({
              id: 'repoActionRecovery.generic.checkCurrentBranchWorktree',
              defaultMessage: 'Check the current branch, worktree state and selected target before retrying.',
            }),
            formatMessage({
              id: 'repoActionRecovery.generic.ifHistoryRewritingAction',
              defaultMessage: 'If this is a history-rewriting action, confirm that you are operating on the right ref.',
            }),
            formatMessage({
              id: 'repoActionRecovery.generic.ifSameErrorRepeats',
              defaultMessage: 'If the same error repeats, inspect the repository state in the relevant panel before forcing anything.',
            }),
          ),
        ],
        note: formatMessage({
          id: 'repoActionRecovery.generic.historyChangeWasCompleted',
          defaultMessage: 'No history change was completed automatically after this failure.',
        }),
      };
  }
}
