// A branch, tag, remote, folder or other target whose name is already taken.
import { isBranchAction, isTagAction, type RepoActionId } from '../actions';
import { type Text, type Texts, box, WHAT_TO_VERIFY, REVIEW_TARGET } from './model';

interface TakenTexts {
  title: Text;
  description: Text;
  items: readonly [Text, Text, Text];
  note: Text;
}

const CHECK_BRANCH_EXISTS: Text = {
  id: 'repoActionRecovery.alreadyExists.checkWhetherBranchAlready',
  defaultMessage: 'Check whether the branch already exists in the sidebar or history labels.',
};
const RENAME_OR_DELETE_BRANCH: Text = {
  id: 'repoActionRecovery.alreadyExists.renameDeleteExistingBranch',
  defaultMessage: 'Rename or delete the existing branch first only if that matches your intent.',
};
const CHOOSE_REMOTE_NAME: Text = {
  id: 'repoActionRecovery.alreadyExists.remoteAdd.chooseDifferentRemoteName',
  defaultMessage: 'Choose a different remote name before retrying.',
};
const TARGET_EXISTS: Text = { id: 'repoActionRecovery.alreadyExists.targetAlreadyExists', defaultMessage: 'Target already exists' };

type TakenKind = 'branch' | 'tag' | 'stash-branch' | 'remote-add' | 'remote-rename' | 'repo-clone' | 'worktree';

const TAKEN: Readonly<Record<TakenKind, TakenTexts>> = {
  branch: {
    title: { id: 'repoActionRecovery.alreadyExists.branchAlreadyExists', defaultMessage: 'Branch already exists' },
    description: {
      id: 'repoActionRecovery.alreadyExists.gitRefusedCreateRename',
      defaultMessage: 'Git refused to create or rename the branch because another local branch already uses that name.',
    },
    items: [
      { id: 'repoActionRecovery.alreadyExists.chooseDifferentLocalBranch', defaultMessage: 'Choose a different local branch name before retrying.' },
      CHECK_BRANCH_EXISTS,
      RENAME_OR_DELETE_BRANCH,
    ],
    note: {
      id: 'repoActionRecovery.alreadyExists.ostrelKeepsExistingBranch',
      defaultMessage: 'Ostrel keeps the existing branch untouched and will not rename over it automatically.',
    },
  },
  tag: {
    title: TARGET_EXISTS,
    description: {
      id: 'repoActionRecovery.alreadyExists.gitRefusedCreateTag',
      defaultMessage: 'Git refused to create the tag because another local reference already uses that name.',
    },
    items: [
      { id: 'repoActionRecovery.alreadyExists.chooseDifferentTagName', defaultMessage: 'Choose a different tag name before retrying.' },
      {
        id: 'repoActionRecovery.alreadyExists.checkWhetherTagAlready',
        defaultMessage: 'Check whether the tag already exists in the sidebar or history labels.',
      },
      {
        id: 'repoActionRecovery.alreadyExists.deleteRenameExistingTag',
        defaultMessage: 'Delete or rename the existing tag only if that matches your intent.',
      },
    ],
    note: {
      id: 'repoActionRecovery.alreadyExists.ostrelKeepsExistingTag',
      defaultMessage: 'Ostrel keeps the existing tag untouched and will not replace it automatically.',
    },
  },
  'stash-branch': {
    title: { id: 'repoActionRecovery.alreadyExists.stashBranch.recoveryBranchAlreadyExists', defaultMessage: 'Recovery branch already exists' },
    description: {
      id: 'repoActionRecovery.alreadyExists.stashBranch.gitRefusedCreateRecovery',
      defaultMessage: 'Git refused to create the recovery branch because another local branch already uses that name.',
    },
    items: [
      {
        id: 'repoActionRecovery.alreadyExists.stashBranch.chooseDifferentRecoveryBranch',
        defaultMessage: 'Choose a different recovery branch name before retrying.',
      },
      CHECK_BRANCH_EXISTS,
      RENAME_OR_DELETE_BRANCH,
    ],
    note: {
      id: 'repoActionRecovery.alreadyExists.stashBranch.ostrelKeepsExistingRecovery',
      defaultMessage: 'Ostrel keeps the existing recovery branch untouched and will not replace it automatically.',
    },
  },
  'remote-add': {
    title: { id: 'repoActionRecovery.alreadyExists.remoteAdd.remoteAlreadyExists', defaultMessage: 'Remote already exists' },
    description: {
      id: 'repoActionRecovery.alreadyExists.remoteAdd.gitRefusedAddRemote',
      defaultMessage: 'Git refused to add the remote because another local remote already uses that name.',
    },
    items: [
      CHOOSE_REMOTE_NAME,
      {
        id: 'repoActionRecovery.alreadyExists.remoteAdd.checkWhetherRemoteAlready',
        defaultMessage: 'Check whether the remote already exists in repository settings.',
      },
      {
        id: 'repoActionRecovery.alreadyExists.remoteAdd.updateExistingRemoteInstead',
        defaultMessage: 'Update the existing remote instead of adding a duplicate if that matches your intent.',
      },
    ],
    note: {
      id: 'repoActionRecovery.alreadyExists.remoteAdd.ostrelKeepsExistingRemote',
      defaultMessage: 'Ostrel keeps the existing remote untouched and will not overwrite it automatically.',
    },
  },
  'remote-rename': {
    title: { id: 'repoActionRecovery.alreadyExists.remoteRename.remoteNameAlreadyExists', defaultMessage: 'Remote name already exists' },
    description: {
      id: 'repoActionRecovery.alreadyExists.remoteRename.gitRefusedRenameRemote',
      defaultMessage: 'Git refused to rename the remote because another local remote already uses that name.',
    },
    items: [
      CHOOSE_REMOTE_NAME,
      {
        id: 'repoActionRecovery.alreadyExists.remoteRename.checkWhetherAnotherRemote',
        defaultMessage: 'Check whether another remote already uses the requested target name.',
      },
      {
        id: 'repoActionRecovery.alreadyExists.remoteRename.renameRemoveExistingRemote',
        defaultMessage: 'Rename or remove the existing remote first only if that matches your intent.',
      },
    ],
    note: {
      id: 'repoActionRecovery.alreadyExists.remoteRename.ostrelKeepsExistingRemote',
      defaultMessage: 'Ostrel keeps the existing remote untouched and will not rename over it automatically.',
    },
  },
  'repo-clone': {
    title: { id: 'repoActionRecovery.alreadyExists.repoClone.cloneDestinationAlreadyExists', defaultMessage: 'Clone destination already exists' },
    description: {
      id: 'repoActionRecovery.alreadyExists.repoClone.gitRefusedCloneBecause',
      defaultMessage: 'Git refused to clone because the destination folder already exists or is not empty.',
    },
    items: [
      {
        id: 'repoActionRecovery.alreadyExists.repoClone.pickNewDestinationFolder',
        defaultMessage: 'Pick a new destination folder or empty the target before retrying.',
      },
      {
        id: 'repoActionRecovery.alreadyExists.repoClone.doCloneIntoFolder',
        defaultMessage: 'Do not clone into a folder that already contains unrelated files.',
      },
      {
        id: 'repoActionRecovery.alreadyExists.repoClone.onlyReuseDestinationIf',
        defaultMessage: 'Only reuse the destination if you are sure the existing contents are disposable.',
      },
    ],
    note: {
      id: 'repoActionRecovery.alreadyExists.repoClone.ostrelKeepsExistingDestination',
      defaultMessage: 'Ostrel keeps the existing destination untouched and will not clone over it automatically.',
    },
  },
  worktree: {
    title: TARGET_EXISTS,
    description: {
      id: 'repoActionRecovery.alreadyExists.worktree.gitRefusedOperationBecause',
      defaultMessage: 'Git refused the operation because the selected worktree target already exists or is already claimed.',
    },
    items: [
      {
        id: 'repoActionRecovery.alreadyExists.worktree.chooseDifferentPathBranch',
        defaultMessage: 'Choose a different path or branch for the new worktree.',
      },
      {
        id: 'repoActionRecovery.alreadyExists.worktree.checkWhetherAnotherWorktree',
        defaultMessage: 'Check whether another worktree already uses the selected branch.',
      },
      {
        id: 'repoActionRecovery.alreadyExists.worktree.doForceOperationUnless',
        defaultMessage: 'Do not force the operation unless you understand why Git rejected the target.',
      },
    ],
    note: {
      id: 'repoActionRecovery.alreadyExists.worktree.ostrelKeepsExistingWorktree',
      defaultMessage: 'Ostrel keeps the existing worktree state untouched and does not force reuse automatically.',
    },
  },
};

function takenKind(action: RepoActionId): TakenKind {
  if (isBranchAction(action)) return 'branch';
  if (isTagAction(action)) return 'tag';
  switch (action) {
    case 'stash-branch':
    case 'remote-add':
    case 'remote-rename':
    case 'repo-clone':
      return action;
    default:
      return 'worktree';
  }
}

export function alreadyExistsTexts(action: RepoActionId): Texts {
  const { title, description, items, note } = TAKEN[takenKind(action)];
  return { title, description, dismissLabel: REVIEW_TARGET, riskLevel: 'medium', infoBoxes: [box(WHAT_TO_VERIFY, 'warning', ...items)], note };
}
