// A commit that cannot be made: no identity, signing, nothing staged, a hook that refused.
import { type Texts, box, openSettingsTab, openSecurityMode, WHAT_TO_VERIFY, TYPICAL_NEXT_STEPS, WHAT_TO_DO_NEXT } from './model';

export const MISSING_IDENTITY: Texts = {
  title: { id: 'repoActionRecovery.missingIdentity.commitIdentityConfigured', defaultMessage: 'Commit identity is not configured' },
  description: {
    id: 'repoActionRecovery.missingIdentity.gitNeedsUserName',
    defaultMessage: 'Git needs a user name and email before it can create a commit object for this repository.',
  },
  dismissLabel: { id: 'repoActionRecovery.missingIdentity.reviewIdentity', defaultMessage: 'Review identity' },
  riskLevel: 'medium',
  infoBoxes: [
    box(
      WHAT_TO_VERIFY,
      'warning',
      {
        id: 'repoActionRecovery.missingIdentity.setUserNameUser',
        defaultMessage: 'Set user.name and user.email in the repository or your global Git config.',
      },
      {
        id: 'repoActionRecovery.missingIdentity.makeSureSelectedIdentity',
        defaultMessage: 'Make sure the selected identity matches the account you want to use for this repository.',
      },
      { id: 'repoActionRecovery.missingIdentity.retryCommitOnlyAfter', defaultMessage: 'Retry the commit only after Git can resolve both values.' },
    ),
  ],
  note: {
    id: 'repoActionRecovery.missingIdentity.ostrelDoesInventCommit',
    defaultMessage: 'Ostrel does not invent commit identity values when Git has none configured.',
  },
  actions: [
    {
      id: 'open-identity-settings',
      label: { id: 'repoActionRecovery.missingIdentity.openIdentitySettings', defaultMessage: 'Open identity settings' },
      tone: 'primary',
      run: () => openSettingsTab('integrations'),
    },
  ],
};

export const SIGNING: Texts = {
  title: { id: 'repoActionRecovery.signing.commitSigningFailed', defaultMessage: 'Commit signing failed' },
  description: {
    id: 'repoActionRecovery.signing.gitCouldSignCommit',
    defaultMessage: 'Git could not sign the commit with the currently selected signing configuration.',
  },
  dismissLabel: { id: 'repoActionRecovery.signing.reviewSigning', defaultMessage: 'Review signing' },
  riskLevel: 'medium',
  infoBoxes: [
    box(
      TYPICAL_NEXT_STEPS,
      'warning',
      {
        id: 'repoActionRecovery.signing.checkRequiredGpgSsh',
        defaultMessage: 'Check that the required GPG or SSH signing key is available on this machine.',
      },
      {
        id: 'repoActionRecovery.signing.verifyConfiguredSignerMatches',
        defaultMessage: 'Verify that the configured signer matches the repository signing settings.',
      },
      {
        id: 'repoActionRecovery.signing.ifSigningOptionalRepo',
        defaultMessage: 'If signing is optional for this repo, disable it temporarily and retry only if that matches policy.',
      },
    ),
  ],
  note: {
    id: 'repoActionRecovery.signing.commitWasCreatedOstrel',
    defaultMessage: 'No commit was created. Ostrel leaves the index and worktree untouched until signing is fixed.',
  },
  actions: [
    {
      id: 'open-signing-settings',
      label: { id: 'repoActionRecovery.signing.openSigningSettings', defaultMessage: 'Open signing settings' },
      tone: 'primary',
      run: () => openSettingsTab('integrations'),
    },
    {
      id: 'open-key-management',
      label: { id: 'repoActionRecovery.signing.openKeyManagement', defaultMessage: 'Open key management' },
      tone: 'secondary',
      run: openSecurityMode,
    },
  ],
};

export const NOTHING_TO_COMMIT: Texts = {
  title: { id: 'repoActionRecovery.nothingToCommit.nothingCommit', defaultMessage: 'Nothing to commit' },
  description: {
    id: 'repoActionRecovery.nothingToCommit.gitDidCreateCommit',
    defaultMessage: 'Git did not create a commit because there are no effective staged changes for this operation.',
  },
  dismissLabel: { id: 'repoActionRecovery.nothingToCommit.reviewStagedChanges', defaultMessage: 'Review staged changes' },
  riskLevel: 'low',
  infoBoxes: [
    box(
      WHAT_TO_DO_NEXT,
      'info',
      { id: 'repoActionRecovery.nothingToCommit.stageFilesYouWant', defaultMessage: 'Stage the files you want to include and retry the commit.' },
      {
        id: 'repoActionRecovery.nothingToCommit.ifYouAreAmending',
        defaultMessage: 'If you are amending, keep the amend option only when you want to edit the previous commit metadata or message.',
      },
      {
        id: 'repoActionRecovery.nothingToCommit.refreshStatusViewIf',
        defaultMessage: 'Refresh the status view if another action changed the index before you clicked commit.',
      },
    ),
  ],
  note: { id: 'repoActionRecovery.nothingToCommit.ostrelDidCreateEmpty', defaultMessage: 'Ostrel did not create an empty commit from this flow.' },
};

export const HOOK_FAILED: Texts = {
  title: { id: 'repoActionRecovery.hookFailed.commitHookBlockedCommit', defaultMessage: 'A commit hook blocked this commit' },
  description: {
    id: 'repoActionRecovery.hookFailed.gitStoppedCommitBecause',
    defaultMessage: 'Git stopped the commit because a repository hook rejected the current staged state or commit message.',
  },
  dismissLabel: { id: 'repoActionRecovery.hookFailed.reviewHookOutput', defaultMessage: 'Review hook output' },
  riskLevel: 'medium',
  infoBoxes: [
    box(
      TYPICAL_NEXT_STEPS,
      'warning',
      {
        id: 'repoActionRecovery.hookFailed.reviewHookOutputSee',
        defaultMessage: 'Review the hook output to see which file, lint rule or message rule failed.',
      },
      { id: 'repoActionRecovery.hookFailed.fixStagedChangesCommit', defaultMessage: 'Fix the staged changes or commit message and retry the commit.' },
      { id: 'repoActionRecovery.hookFailed.onlyBypassHooksWhen', defaultMessage: 'Only bypass hooks when the repository policy explicitly allows it.' },
    ),
  ],
  note: {
    id: 'repoActionRecovery.hookFailed.ostrelKeepsStagedState',
    defaultMessage: 'Ostrel keeps the staged state as-is so you can inspect and retry after the hook failure is resolved.',
  },
};
