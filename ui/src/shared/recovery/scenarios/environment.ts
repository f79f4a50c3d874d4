// Failures outside the repository: the desktop bridge, sign-in, the network, and the generic
// texts for what no other scenario describes.
import { type Texts, box, WHAT_TO_VERIFY, WHAT_TO_DO_NEXT } from './model';

export const GENERIC: Texts = {
  title: { id: 'repoActionRecovery.generic.repositoryActionNeedsAttention', defaultMessage: 'Repository action needs attention' },
  description: {
    id: 'repoActionRecovery.generic.ostrelStoppedBeforeMaking',
    defaultMessage: "Ostrel stopped the {label} before making an unsafe guess. Review Git's response and decide the next step explicitly.",
  },
  dismissLabel: { id: 'common.close', defaultMessage: 'Close' },
  riskLevel: 'medium',
  infoBoxes: [
    box(
      WHAT_TO_DO_NEXT,
      'info',
      {
        id: 'repoActionRecovery.generic.checkCurrentBranchWorktree',
        defaultMessage: 'Check the current branch, worktree state and selected target before retrying.',
      },
      {
        id: 'repoActionRecovery.generic.ifHistoryRewritingAction',
        defaultMessage: 'If this is a history-rewriting action, confirm that you are operating on the right ref.',
      },
      {
        id: 'repoActionRecovery.generic.ifSameErrorRepeats',
        defaultMessage: 'If the same error repeats, inspect the repository state in the relevant panel before forcing anything.',
      },
    ),
  ],
  note: { id: 'repoActionRecovery.generic.historyChangeWasCompleted', defaultMessage: 'No history change was completed automatically after this failure.' },
};

export const BRIDGE: Texts = {
  title: { id: 'repoActionRecovery.bridge.desktopBridgeAvailable', defaultMessage: 'Desktop bridge is not available' },
  description: {
    id: 'repoActionRecovery.bridge.actionNeedsOstrelDesktop',
    defaultMessage: 'This action needs the Ostrel desktop shell and backend bridge, but the command never reached Git.',
  },
  dismissLabel: { id: 'repoActionRecovery.bridge.reviewEnvironment', defaultMessage: 'Review environment' },
  riskLevel: 'low',
  infoBoxes: [
    box(
      WHAT_TO_VERIFY,
      'info',
      {
        id: 'repoActionRecovery.bridge.openRepositoryActionFrom',
        defaultMessage: 'Open this repository action from the Ostrel desktop app, not just the browser preview.',
      },
      {
        id: 'repoActionRecovery.bridge.ifOstrelDesktopApp',
        defaultMessage: 'If the Ostrel desktop app is already running, wait until its bridge and the backend services have finished starting.',
      },
      {
        id: 'repoActionRecovery.bridge.retryOnlyAfterCommand',
        defaultMessage: 'Retry only after the command surface can talk to the local Ostrel services.',
      },
    ),
  ],
  note: {
    id: 'repoActionRecovery.bridge.ostrelDidChangeRepository',
    defaultMessage: 'Ostrel did not change the repository because the command could not leave the UI process.',
  },
};

export const AUTH: Texts = {
  title: { id: 'repoActionRecovery.auth.authenticationRequired', defaultMessage: 'Authentication is required' },
  description: {
    id: 'repoActionRecovery.auth.remoteRejectedOperationBecause',
    defaultMessage: 'The remote rejected the operation because the current credentials or permissions are not sufficient.',
  },
  dismissLabel: { id: 'repoActionRecovery.auth.reviewCredentials', defaultMessage: 'Review credentials' },
  riskLevel: 'medium',
  infoBoxes: [
    box(
      WHAT_TO_VERIFY,
      'warning',
      {
        id: 'repoActionRecovery.auth.checkConfiguredCredentialMatches',
        defaultMessage: 'Check that the configured credential matches the remote host and account.',
      },
      { id: 'repoActionRecovery.auth.verifyTokenSshKey', defaultMessage: 'Verify that the token, SSH key or password still has access to this repository.' },
      { id: 'repoActionRecovery.auth.retryOnlyAfterConfirming', defaultMessage: 'Retry only after confirming the remote URL points to the expected server.' },
    ),
  ],
  note: {
    id: 'repoActionRecovery.auth.failureDoesChangeLocal',
    defaultMessage: 'This failure does not change local history; it only means the remote refused the operation.',
  },
};

export const NETWORK: Texts = {
  title: { id: 'repoActionRecovery.network.remoteReachable', defaultMessage: 'Remote is not reachable' },
  description: {
    id: 'repoActionRecovery.network.gitCouldCompleteNetwork',
    defaultMessage: 'Git could not complete the network operation because the remote host or connection was unavailable.',
  },
  dismissLabel: { id: 'repoActionRecovery.network.reviewConnection', defaultMessage: 'Review connection' },
  riskLevel: 'low',
  infoBoxes: [
    box(
      WHAT_TO_VERIFY,
      'info',
      { id: 'repoActionRecovery.network.checkRemoteUrlVpn', defaultMessage: 'Check the remote URL, VPN or network connection.' },
      { id: 'repoActionRecovery.network.ifYouAreOffline', defaultMessage: 'If you are offline, retry once connectivity is restored.' },
      { id: 'repoActionRecovery.network.ifHostExistsConfirm', defaultMessage: 'If the host exists, confirm that the server is reachable from this machine.' },
    ),
  ],
  note: { id: 'repoActionRecovery.network.localRepositoryDataWas', defaultMessage: 'No local repository data was rewritten by this failure.' },
};
