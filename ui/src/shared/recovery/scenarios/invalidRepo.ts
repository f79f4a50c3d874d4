// A folder or clone target Git does not accept as a repository.
import { type Texts, box, WHAT_TO_VERIFY } from './model';

export const INVALID_CLONE_TARGET: Texts = {
  title: { id: 'repoActionRecovery.invalidRepo.cloneTargetUsable', defaultMessage: 'Clone target is not usable' },
  description: {
    id: 'repoActionRecovery.invalidRepo.gitCouldPrepareRecognize',
    defaultMessage: 'Git could not prepare or recognize the target repository state for this clone operation.',
  },
  dismissLabel: { id: 'repoActionRecovery.invalidRepo.reviewCloneTarget', defaultMessage: 'Review clone target' },
  riskLevel: 'medium',
  infoBoxes: [
    box(
      WHAT_TO_VERIFY,
      'warning',
      {
        id: 'repoActionRecovery.invalidRepo.makeSureDestinationPath',
        defaultMessage: 'Make sure the destination path is new or empty before cloning into it.',
      },
      { id: 'repoActionRecovery.invalidRepo.checkRemoteUrlPoints', defaultMessage: 'Check that the remote URL points to a valid Git repository.' },
      {
        id: 'repoActionRecovery.invalidRepo.retryOnlyAfterConfirming',
        defaultMessage: 'Retry only after confirming the target folder and remote are the intended ones.',
      },
    ),
  ],
  note: {
    id: 'repoActionRecovery.invalidRepo.ostrelDoesGuessRepository',
    defaultMessage: 'Ostrel does not guess repository roots when Git cannot validate the selected path.',
  },
};

export const INVALID_FOLDER: Texts = {
  title: { id: 'repoActionRecovery.invalidRepo.folderGitRepository', defaultMessage: 'Folder is not a Git repository' },
  description: {
    id: 'repoActionRecovery.invalidRepo.ostrelCouldOpenSelected',
    defaultMessage:
      'Ostrel could not open the selected path because Git does not recognize it as a usable repository. If this folder should become a new repo, initialize it here.',
  },
  dismissLabel: { id: 'repoActionRecovery.invalidRepo.reviewFolder', defaultMessage: 'Review folder' },
  riskLevel: 'medium',
  infoBoxes: [
    box(
      WHAT_TO_VERIFY,
      'warning',
      {
        id: 'repoActionRecovery.invalidRepo.confirmSelectedFolderRoot',
        defaultMessage: 'Confirm that the selected folder is the root of a Git repository, not just a parent directory.',
      },
      { id: 'repoActionRecovery.invalidRepo.ifRepoWasMoved', defaultMessage: 'If the repo was moved or deleted, open the new location instead.' },
      {
        id: 'repoActionRecovery.invalidRepo.ifYouAreStarting',
        defaultMessage: 'If you are starting from scratch, choose Initialize repository here from the recovery panel.',
      },
      {
        id: 'repoActionRecovery.invalidRepo.retryOnlyAfterRepository',
        defaultMessage: 'Retry only after the repository is available locally on disk.',
      },
    ),
  ],
  note: {
    id: 'repoActionRecovery.invalidRepo.ostrelWillInventRepository',
    defaultMessage: 'Ostrel will not invent a repository root, but it can initialize one in place if that is the intended folder.',
  },
};
