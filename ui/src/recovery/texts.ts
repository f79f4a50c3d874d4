// The texts of each recovery scenario: title, description, closing label, risk, boxes, note and
// the scenario's own actions. <label> is the action's label, <ref> the current reference.
import { useLayoutStore } from '../layout/layoutStore';
import { ACTION_LABELS, isBranchAction, isPathAction, isPullRequestAction, isTagAction, type RepoActionId } from './actions';
import type { RecoveryScenario } from './classify';
import type { InfoBox, InfoTone, RecoveryAction, RiskLevel } from './types';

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
      title: merge ? 'Pull request cannot merge automatically' : 'Pull request action needs manual follow-up',
      description: merge
        ? 'The source branch no longer merges cleanly into the target branch, so Ostrel stopped before requesting an unsafe server-side merge.'
        : 'The forge reported a conflict-like state and Ostrel stopped before guessing how to proceed.',
      dismissLabel: 'Review pull request',
      riskLevel: 'medium',
      infoBoxes: [
        box(
          'What to verify',
          'warning',
          'Refresh the pull request to confirm the latest base and head commits.',
          'Update, merge or rebase the source branch until the pull request becomes mergeable again.',
          'Retry only after the forge reports the branch can be merged safely.',
        ),
      ],
      note: 'Ostrel does not try to resolve pull request conflicts locally from this flow.',
    };
  }
  const titles: Partial<Record<RepoActionId, string>> = {
    merge: 'Resolve merge conflicts',
    rebase: 'Resolve rebase conflicts',
    'cherry-pick': 'Resolve cherry-pick conflicts',
    revert: 'Resolve revert conflicts',
    stage: 'Resolve conflicts before staging',
    unstage: 'Resolve conflicts before unstaging',
    discard: 'Resolve conflicts before discarding changes',
  };
  const path = isPathAction(action);
  const nextSteps: Partial<Record<RepoActionId, string[]>> = {
    merge: [
      `Continue only after every conflicted file is resolved; the final merge will land on ${ref}.`,
      'Abort if you want to restore the branch to its pre-merge state.',
    ],
    rebase: [
      `Continuing will keep replaying commits onto ${ref} and can rewrite commit IDs.`,
      'Abort if you want to keep the original branch history untouched.',
    ],
    reset: [
      'Reset can move HEAD and change the index or worktree depending on the selected mode.',
      'Abort if you want to keep the current branch, index, and working tree untouched.',
    ],
    'cherry-pick': [
      'Continuing completes the cherry-pick once every conflicted file is resolved.',
      'Abort if you do not want this change copied onto the current branch.',
    ],
    revert: [
      'Continuing completes the revert after the inverse patch is resolved.',
      'Abort if you want to keep the original commit effect without adding a rollback.',
    ],
    'stash-branch': [
      'The recovery branch may already exist even if the stash apply stopped on conflicts.',
      'Review the new branch and conflict state before retrying or dropping the stash.',
    ],
  };
  const stashSteps = [
    'Resolve the conflicted files before retrying or cleaning the working tree.',
    'If the stash entry still exists, you can retry later after the current checkout is safe again.',
  ];
  const pathSteps = [
    'Resolve the current conflicted file before changing its staged or worktree state again.',
    action === 'discard'
      ? 'Discard is blocked until the repository leaves the conflicted state.'
      : action === 'delete'
        ? 'Delete is blocked until the repository leaves the conflicted state.'
        : 'Retry only after the file is no longer marked as unmerged.',
  ];
  const specific =
    nextSteps[action] ??
    (action === 'stash-apply' || action === 'stash-pop'
      ? stashSteps
      : path
        ? pathSteps
        : ['Resolve the conflicted files before retrying this operation.']);
  return {
    title: titles[action] ?? 'Resolve repository conflicts',
    description: path
      ? 'Git blocked this change because the selected path is still in an unresolved conflict state.'
      : 'Git stopped before finishing the operation because at least one file needs an explicit resolution.',
    dismissLabel: 'Open conflict panel',
    riskLevel: 'high',
    infoBoxes: [
      box(
        'What happened',
        'warning',
        `Git stopped the ${label} instead of guessing a result.`,
        'Your repository is now in a conflict state that requires an explicit decision.',
      ),
      box(
        'Next best step',
        'info',
        'Use the conflict panel to choose ours, theirs, or edit the file manually.',
        'Only continue when every file is resolved and staged.',
        ...specific,
      ),
    ],
    note: path
      ? 'Finish or abort the active conflicted operation first, then retry the staging or discard action.'
      : 'Ostrel keeps the repository in its current conflict state until you continue or abort the operation.',
  };
}

function alreadyExistsTexts(action: RepoActionId): ScenarioTexts {
  const variant = (
    title: string,
    description: string,
    items: [string, string, string],
    note: string,
  ): ScenarioTexts => ({
    title,
    description,
    dismissLabel: 'Review target',
    riskLevel: 'medium',
    infoBoxes: [box('What to verify', 'warning', ...items)],
    note,
  });
  if (isBranchAction(action)) {
    return variant(
      'Branch already exists',
      'Git refused to create or rename the branch because another local branch already uses that name.',
      [
        'Choose a different local branch name before retrying.',
        'Check whether the branch already exists in the sidebar or history labels.',
        'Rename or delete the existing branch first only if that matches your intent.',
      ],
      'Ostrel keeps the existing branch untouched and will not rename over it automatically.',
    );
  }
  if (isTagAction(action)) {
    return variant(
      'Target already exists',
      'Git refused to create the tag because another local reference already uses that name.',
      [
        'Choose a different tag name before retrying.',
        'Check whether the tag already exists in the sidebar or history labels.',
        'Delete or rename the existing tag only if that matches your intent.',
      ],
      'Ostrel keeps the existing tag untouched and will not replace it automatically.',
    );
  }
  switch (action) {
    case 'stash-branch':
      return variant(
        'Recovery branch already exists',
        'Git refused to create the recovery branch because another local branch already uses that name.',
        [
          'Choose a different recovery branch name before retrying.',
          'Check whether the branch already exists in the sidebar or history labels.',
          'Rename or delete the existing branch first only if that matches your intent.',
        ],
        'Ostrel keeps the existing recovery branch untouched and will not replace it automatically.',
      );
    case 'remote-add':
      return variant(
        'Remote already exists',
        'Git refused to add the remote because another local remote already uses that name.',
        [
          'Choose a different remote name before retrying.',
          'Check whether the remote already exists in repository settings.',
          'Update the existing remote instead of adding a duplicate if that matches your intent.',
        ],
        'Ostrel keeps the existing remote untouched and will not overwrite it automatically.',
      );
    case 'remote-rename':
      return variant(
        'Remote name already exists',
        'Git refused to rename the remote because another local remote already uses that name.',
        [
          'Choose a different remote name before retrying.',
          'Check whether another remote already uses the requested target name.',
          'Rename or remove the existing remote first only if that matches your intent.',
        ],
        'Ostrel keeps the existing remote untouched and will not rename over it automatically.',
      );
    case 'repo-clone':
      return variant(
        'Clone destination already exists',
        'Git refused to clone because the destination folder already exists or is not empty.',
        [
          'Pick a new destination folder or empty the target before retrying.',
          'Do not clone into a folder that already contains unrelated files.',
          'Only reuse the destination if you are sure the existing contents are disposable.',
        ],
        'Ostrel keeps the existing destination untouched and will not clone over it automatically.',
      );
    default:
      return variant(
        'Target already exists',
        'Git refused the operation because the selected worktree target already exists or is already claimed.',
        [
          'Choose a different path or branch for the new worktree.',
          'Check whether another worktree already uses the selected branch.',
          'Do not force the operation unless you understand why Git rejected the target.',
        ],
        'Ostrel keeps the existing worktree state untouched and does not force reuse automatically.',
      );
  }
}

export function scenarioTexts(scenario: RecoveryScenario, action: RepoActionId, ref: string): ScenarioTexts {
  const label = ACTION_LABELS[action];
  switch (scenario) {
    case 'bridge':
      return {
        title: 'Desktop bridge is not available',
        description: 'This action needs the Ostrel desktop shell and backend bridge, but the command never reached Git.',
        dismissLabel: 'Review environment',
        riskLevel: 'low',
        infoBoxes: [
          box(
            'What to verify',
            'info',
            'Open this repository action from the Ostrel desktop app, not just the browser preview.',
            'If the Ostrel desktop app is already running, wait until its bridge and the backend services have finished starting.',
            'Retry only after the command surface can talk to the local Ostrel services.',
          ),
        ],
        note: 'Ostrel did not change the repository because the command could not leave the UI process.',
      };
    case 'conflict':
      return conflictTexts(action, label, ref);
    case 'stale-patch':
      return {
        title: 'Diff selection is out of date',
        description:
          'Git rejected the selected hunk or change because the file or index moved on after this diff was rendered.',
        dismissLabel: 'Refresh diff',
        riskLevel: 'medium',
        infoBoxes: [
          box(
            'What happened',
            'warning',
            'The selected patch no longer matches the current file or index state exactly.',
            'Ostrel did not guess how to restage or unstage a stale selection.',
          ),
          box(
            'Best next step',
            'info',
            'Refresh status or reopen the diff so you see the latest hunks.',
            'Retry the action against the updated selection if it still makes sense.',
            'If another operation changed the file, review the current diff before retrying.',
          ),
        ],
        note: 'This usually means the file changed after the diff was opened, or another Git action updated the index underneath it.',
      };
    case 'policy': {
      const merge = action === 'pr-merge';
      return {
        title: merge
          ? 'Repository policy blocked the merge'
          : action === 'commit'
            ? 'Repository policy blocked the commit'
            : 'Repository policy blocked this action',
        description: merge
          ? 'Ostrel stopped the merge because the repository policy requirements are not currently satisfied.'
          : 'Ostrel stopped before continuing because the current repository policy rules are not satisfied yet.',
        dismissLabel: 'Review policy',
        riskLevel: 'medium',
        infoBoxes: [
          merge
            ? box(
                'What to verify',
                'warning',
                'Review the policy badges, warnings and validation messages shown for this pull request.',
                'Make sure signing, DCO and protected-branch requirements are satisfied before retrying.',
                'Only bypass policy if the repository explicitly allows an unsafe merge and that matches your intent.',
              )
            : box(
                'What to verify',
                'warning',
                'Review the repository policy panel or validation message for the exact rule that failed.',
                'Make sure signing, DCO and protected-branch requirements are satisfied before retrying.',
                'Retry only after the action matches the repository policy for this repo.',
              ),
        ],
        note: 'Ostrel does not bypass repository policy automatically.',
      };
    }
    case 'invalid-repo': {
      const clone = action === 'repo-clone';
      return {
        title: clone ? 'Clone target is not usable' : 'Folder is not a Git repository',
        description: clone
          ? 'Git could not prepare or recognize the target repository state for this clone operation.'
          : 'Ostrel could not open the selected path because Git does not recognize it as a usable repository. If this folder should become a new repo, initialize it here.',
        dismissLabel: clone ? 'Review clone target' : 'Review folder',
        riskLevel: 'medium',
        infoBoxes: [
          clone
            ? box(
                'What to verify',
                'warning',
                'Make sure the destination path is new or empty before cloning into it.',
                'Check that the remote URL points to a valid Git repository.',
                'Retry only after confirming the target folder and remote are the intended ones.',
              )
            : box(
                'What to verify',
                'warning',
                'Confirm that the selected folder is the root of a Git repository, not just a parent directory.',
                'If the repo was moved or deleted, open the new location instead.',
                'If you are starting from scratch, choose Initialize repository here from the recovery panel.',
                'Retry only after the repository is available locally on disk.',
              ),
        ],
        note: clone
          ? 'Ostrel does not guess repository roots when Git cannot validate the selected path.'
          : 'Ostrel will not invent a repository root, but it can initialize one in place if that is the intended folder.',
      };
    }
    case 'overwritten':
      return {
        title: 'Local changes would be overwritten',
        description: `Git blocked the ${label} because local modifications in the working tree would be replaced on disk.`,
        dismissLabel: 'Review local changes',
        riskLevel: 'high',
        infoBoxes: [
          box(
            'Why Git stopped',
            'danger',
            'Your current worktree has changes that overlap with the target state.',
            'Git refused to continue so you do not lose local work by accident.',
          ),
          box(
            'Safest next steps',
            'info',
            'Commit the current work if it is ready.',
            'Stash the current changes if you want to retry the operation on a clean tree.',
            'Discard local changes only if you are sure you no longer need them.',
          ),
        ],
        note: 'Retry the operation only after the working tree is clean enough for Git to switch safely.',
      };
    case 'missing-identity':
      return {
        title: 'Commit identity is not configured',
        description: 'Git needs a user name and email before it can create a commit object for this repository.',
        dismissLabel: 'Review identity',
        riskLevel: 'medium',
        infoBoxes: [
          box(
            'What to verify',
            'warning',
            'Set user.name and user.email in the repository or your global Git config.',
            'Make sure the selected identity matches the account you want to use for this repository.',
            'Retry the commit only after Git can resolve both values.',
          ),
        ],
        note: 'Ostrel does not invent commit identity values when Git has none configured.',
        actions: [
          { id: 'open-identity-settings', label: 'Open identity settings', tone: 'primary', run: () => openSettingsTab('integrations') },
        ],
      };
    case 'signing':
      return {
        title: 'Commit signing failed',
        description: 'Git could not sign the commit with the currently selected signing configuration.',
        dismissLabel: 'Review signing',
        riskLevel: 'medium',
        infoBoxes: [
          box(
            'Typical next steps',
            'warning',
            'Check that the required GPG or SSH signing key is available on this machine.',
            'Verify that the configured signer matches the repository signing settings.',
            'If signing is optional for this repo, disable it temporarily and retry only if that matches policy.',
          ),
        ],
        note: 'No commit was created. Ostrel leaves the index and worktree untouched until signing is fixed.',
        actions: [
          { id: 'open-signing-settings', label: 'Open signing settings', tone: 'primary', run: () => openSettingsTab('integrations') },
          { id: 'open-key-management', label: 'Open key management', tone: 'secondary', run: openSecurityMode },
        ],
      };
    case 'nothing-to-commit':
      return {
        title: 'Nothing to commit',
        description: 'Git did not create a commit because there are no effective staged changes for this operation.',
        dismissLabel: 'Review staged changes',
        riskLevel: 'low',
        infoBoxes: [
          box(
            'What to do next',
            'info',
            'Stage the files you want to include and retry the commit.',
            'If you are amending, keep the amend option only when you want to edit the previous commit metadata or message.',
            'Refresh the status view if another action changed the index before you clicked commit.',
          ),
        ],
        note: 'Ostrel did not create an empty commit from this flow.',
      };
    case 'hook-failed':
      return {
        title: 'A commit hook blocked this commit',
        description: 'Git stopped the commit because a repository hook rejected the current staged state or commit message.',
        dismissLabel: 'Review hook output',
        riskLevel: 'medium',
        infoBoxes: [
          box(
            'Typical next steps',
            'warning',
            'Review the hook output to see which file, lint rule or message rule failed.',
            'Fix the staged changes or commit message and retry the commit.',
            'Only bypass hooks when the repository policy explicitly allows it.',
          ),
        ],
        note: 'Ostrel keeps the staged state as-is so you can inspect and retry after the hook failure is resolved.',
      };
    case 'missing-target':
      return {
        title: 'Target is not available locally',
        description: 'The selected ref or commit could not be resolved from the current repository state.',
        dismissLabel: 'Review target',
        riskLevel: 'medium',
        infoBoxes: [
          box(
            'What to verify',
            'warning',
            'Fetch the latest refs if the target exists on a remote.',
            'Check whether the branch, tag or commit still exists in this repository.',
            'Confirm that the action was launched against the intended ref.',
          ),
        ],
        note: 'This usually means the selection is stale or the target was never fetched locally.',
      };
    case 'missing-upstream':
      return {
        title: 'No upstream is configured',
        description: 'Git needs a remote branch target before it can complete this sync operation.',
        dismissLabel: 'Review upstream',
        riskLevel: 'medium',
        infoBoxes: [
          box(
            'Typical next steps',
            'info',
            'Publish the current branch so it starts tracking a remote branch.',
            'Set the upstream explicitly if the branch already exists on the remote.',
            'Retry the operation only after the branch has a valid tracking target.',
          ),
        ],
        note: 'Ostrel will not guess an upstream when the repository does not define one clearly.',
      };
    case 'auth':
      return {
        title: 'Authentication is required',
        description: 'The remote rejected the operation because the current credentials or permissions are not sufficient.',
        dismissLabel: 'Review credentials',
        riskLevel: 'medium',
        infoBoxes: [
          box(
            'What to verify',
            'warning',
            'Check that the configured credential matches the remote host and account.',
            'Verify that the token, SSH key or password still has access to this repository.',
            'Retry only after confirming the remote URL points to the expected server.',
          ),
        ],
        note: 'This failure does not change local history; it only means the remote refused the operation.',
      };
    case 'network':
      return {
        title: 'Remote is not reachable',
        description: 'Git could not complete the network operation because the remote host or connection was unavailable.',
        dismissLabel: 'Review connection',
        riskLevel: 'low',
        infoBoxes: [
          box(
            'What to verify',
            'info',
            'Check the remote URL, VPN or network connection.',
            'If you are offline, retry once connectivity is restored.',
            'If the host exists, confirm that the server is reachable from this machine.',
          ),
        ],
        note: 'No local repository data was rewritten by this failure.',
      };
    case 'diverged':
      return {
        title: 'Branches have diverged',
        description: 'Git cannot apply this change as a fast-forward because the local and remote histories no longer line up.',
        dismissLabel: 'Review options',
        riskLevel: 'medium',
        infoBoxes: [
          box(
            'Typical next steps',
            'info',
            'Merge if you want to preserve both histories.',
            'Rebase if you want to replay local commits on top of the updated target.',
            'Switch to the branch without updating it if you only need to inspect its current state.',
          ),
        ],
        note: 'Ostrel will not rewrite or merge history automatically when the branch has diverged.',
      };
    case 'already-exists':
      return alreadyExistsTexts(action);
    case 'current-branch':
      return {
        title: 'Current branch is still in use',
        description: 'Git blocked this branch operation because the selected branch is currently checked out or otherwise active.',
        dismissLabel: 'Review checkout',
        riskLevel: 'medium',
        infoBoxes: [
          box(
            'What to do next',
            'info',
            'Switch to a different branch or worktree before retrying this operation.',
            'If another worktree holds the branch, open that worktree and move it away first.',
            'Retry only when the selected branch is no longer the active checkout target.',
          ),
        ],
        note: 'Git protects the active branch so Ostrel does not detach, move, or replace it behind your back.',
      };
    case 'not-merged':
      return {
        title: 'Branch is not fully merged',
        description:
          'Git blocked the safe delete because the branch still contains commits that are not merged into the current history. Deleting it now would hide those commits unless they are copied elsewhere first.',
        dismissLabel: 'Review branch history',
        riskLevel: 'high',
        infoBoxes: [
          box(
            'Safest next steps',
            'warning',
            'Inspect the branch in history before deleting it.',
            'Merge or cherry-pick the commits you still need.',
            'Use force delete only if you are sure the branch is disposable or backed by another ref.',
          ),
        ],
        note: 'Ostrel keeps the safe delete semantics by default and will not discard unique commits automatically.',
      };
    case 'worktree-busy': {
      const remove = action === 'worktree-delete';
      return {
        title: remove ? 'Worktree cannot be removed yet' : 'Worktree target is not available',
        description: remove
          ? 'Git blocked the delete because the selected worktree is still busy, locked, or otherwise unsafe to remove. The working tree state must be settled before deletion.'
          : 'Git blocked worktree creation because the path or branch is already in use by another worktree state.',
        dismissLabel: 'Review worktree state',
        riskLevel: 'high',
        infoBoxes: [
          remove
            ? box(
                'What to verify',
                'warning',
                'Check whether the worktree still has local changes, locks, or another process using it.',
                'Make sure you are not trying to delete the main worktree from this flow.',
                'Retry only after the worktree is clean and no longer active elsewhere.',
              )
            : box(
                'What to verify',
                'warning',
                'Choose a different destination path if the folder already exists.',
                'Pick a different branch if another worktree already holds the selected ref.',
                'Use force only when you understand why Git considers the target busy.',
              ),
        ],
        note: 'Ostrel keeps the safe worktree path by default and lets Git stop before disk state becomes ambiguous.',
      };
    }
    case 'generic':
    case 'secure-store':
      return {
        title: 'Repository action needs attention',
        description: `Ostrel stopped the ${label} before making an unsafe guess. Review Git's response and decide the next step explicitly.`,
        dismissLabel: 'Close',
        riskLevel: 'medium',
        infoBoxes: [
          box(
            'What to do next',
            'info',
            'Check the current branch, worktree state and selected target before retrying.',
            'If this is a history-rewriting action, confirm that you are operating on the right ref.',
            'If the same error repeats, inspect the repository state in the relevant panel before forcing anything.',
          ),
        ],
        note: 'No history change was completed automatically after this failure.',
      };
  }
}
