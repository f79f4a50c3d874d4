// The forge accounts section's texts, kept as data so its parts read like what they draw.
import type { MessageDescriptor } from 'react-intl';

export const FORGE_TEXT = {
  eyebrow: { id: 'settings.integrations.forgeAccounts.eyebrow', defaultMessage: 'Forge Accounts' },
  title: { id: 'settings.integrations.forgeAccounts.title', defaultMessage: 'Multiple accounts per provider, one default per host' },
  description: {
    id: 'settings.integrations.forgeAccounts.description',
    defaultMessage:
      'Tokens are stored in the OS vault. The default badge marks which account Ostrel will prefer for that provider and host when several saved accounts are available. Use Make default on an account card to change the preference.',
  },
  accountOne: { id: 'settings.integrations.provider.accountCount.one', defaultMessage: '1 account' },
  accountMany: { id: 'settings.integrations.provider.accountCount.many', defaultMessage: '{count} accounts' },
  scopes: { id: 'settings.integrations.provider.requiredScopes', defaultMessage: 'Required scopes for the default cloud host:' },
  addAccount: { id: 'settings.integrations.action.addAccount', defaultMessage: 'Add account' },
  cancel: { id: 'settings.integrations.action.cancel', defaultMessage: 'Cancel' },
  defaultFor: { id: 'settings.integrations.account.defaultForHost', defaultMessage: 'Default for {host}' },
  legacy: { id: 'settings.integrations.account.legacyEntry', defaultMessage: 'Legacy entry' },
  noLogin: { id: 'settings.integrations.account.noLoginHint', defaultMessage: 'No login hint saved' },
  makeDefault: { id: 'settings.integrations.action.makeDefault', defaultMessage: 'Make default' },
  edit: { id: 'settings.integrations.action.edit', defaultMessage: 'Edit' },
  copyToken: { id: 'settings.integrations.action.copyToken', defaultMessage: 'Copy token' },
  disconnect: { id: 'settings.integrations.action.disconnect', defaultMessage: 'Disconnect' },
  host: { id: 'settings.integrations.form.host', defaultMessage: 'Host' },
  accountLabel: { id: 'settings.integrations.form.accountLabel', defaultMessage: 'Account label' },
  pat: { id: 'settings.integrations.form.personalAccessToken', defaultMessage: 'Personal access token' },
  tokenPlaceholder: { id: 'settings.integrations.form.tokenPlaceholder', defaultMessage: 'Paste the token stored in the OS vault' },
  secretHint: { id: 'settings.integrations.form.secretRequiredHint', defaultMessage: 'Secret required before Test account or Save account can run.' },
  secretBefore: {
    id: 'settings.integrations.form.secretRequiredBeforeActions',
    defaultMessage: 'Paste a {provider} personal access token before testing or saving this account.',
  },
  fallbackAccount: { id: 'settings.integrations.provider.fallbackAccount', defaultMessage: '{provider} account' },
  updatingRecord: {
    id: 'settings.integrations.form.updatingVaultRecord',
    defaultMessage: 'Updating {label} will keep the same vault record id while refreshing its provider metadata for {host}.',
  },
  newRecord: {
    id: 'settings.integrations.form.newVaultRecord',
    defaultMessage: 'The vault record will use the label {label} and keep the provider metadata for {host} outside the repository.',
  },
  remoteHint: {
    id: 'settings.integrations.form.remoteValidationHint',
    defaultMessage:
      'Save this account first, then open Remotes & Accounts to link it to the target remote and use Validate forge access or Test Git transport on the real repository path. {providerNote} {repoNote}',
  },
  azureScoped: { id: 'settings.integrations.form.azureScoped', defaultMessage: 'Azure DevOps validation is repository-scoped.' },
  bitbucketScoped: { id: 'settings.integrations.form.bitbucketScoped', defaultMessage: 'Self-hosted Bitbucket validation is repository-scoped.' },
  openRepoFirst: {
    id: 'settings.integrations.form.openRepoFirst',
    defaultMessage: 'Open a repository first if you still need to create or inspect remote bindings.',
  },
  generate: { id: 'settings.integrations.token.generate', defaultMessage: 'Generate token' },
  openSettings: { id: 'settings.integrations.token.openSettings', defaultMessage: 'Open token settings' },
  directHelp: { id: 'settings.integrations.token.directHelp', defaultMessage: 'Opens {provider} token creation page with suggested scopes: {scopes}.' },
  settingsHelp: {
    id: 'settings.integrations.token.settingsHelp',
    defaultMessage: 'Opens the token settings area for {host}. Server editions and versions can differ; create a PAT there with: {scopes}.',
  },
  settingsTitle: {
    id: 'settings.integrations.token.settingsTitle',
    defaultMessage: 'Token settings pages can vary by server/version. Ostrel will open {url}.',
  },
  popupBlocked: { id: 'settings.integrations.token.popupBlocked', defaultMessage: 'The browser blocked the token page popup.' },
  notOpenable: { id: 'settings.integrations.token.notOpenable', defaultMessage: 'Only https addresses (or http on this machine) are opened.' },
  testing: { id: 'settings.integrations.action.testing', defaultMessage: 'Testing...' },
  testAccount: { id: 'settings.integrations.action.testAccount', defaultMessage: 'Test account' },
  updateAccount: { id: 'settings.integrations.action.updateAccount', defaultMessage: 'Update account' },
  saveAccount: { id: 'settings.integrations.action.saveAccount', defaultMessage: 'Save account' },
  requiredSave: {
    id: 'settings.integrations.secretRequired.save',
    defaultMessage: 'Secret required: paste a {provider} personal access token before saving this account.',
  },
  requiredTest: {
    id: 'settings.integrations.secretRequired.test',
    defaultMessage: 'Secret required: paste a {provider} personal access token before testing this account.',
  },
  testingAccount: { id: 'settings.integrations.test.testingAccount', defaultMessage: 'Testing {provider} account for {host}...' },
  saved: { id: 'settings.integrations.toast.accountSaved', defaultMessage: '{provider} account saved in the credential vault.' },
  updated: { id: 'settings.integrations.toast.accountUpdated', defaultMessage: '{provider} account updated in the credential vault.' },
  unableLoad: { id: 'settings.integrations.toast.unableLoadToken', defaultMessage: 'Unable to load the saved token for editing: {error}' },
  removed: { id: 'settings.integrations.toast.accountRemoved', defaultMessage: '{provider} account removed from the vault.' },
  copied: { id: 'settings.integrations.toast.tokenCopied', defaultMessage: 'Token copied to the clipboard.' },
  unableCopy: { id: 'settings.integrations.toast.unableCopyToken', defaultMessage: 'Unable to copy token: {error}' },
  openCopied: {
    id: 'settings.integrations.toast.openTokenCopied',
    defaultMessage: 'Unable to open the token page. The URL was copied to the clipboard: {error}',
  },
  openManual: { id: 'settings.integrations.toast.openTokenManual', defaultMessage: 'Unable to open the token page: {error}. Open this URL manually: {url}' },
  disconnectTitle: { id: 'settings.integrations.disconnect.title', defaultMessage: 'Disconnect forge account' },
  disconnectDescription: { id: 'settings.integrations.disconnect.description', defaultMessage: 'Remove {account} for {host} from the local credential vault?' },
} satisfies Record<string, MessageDescriptor>;

export const PROVIDER_DESCRIPTIONS: Record<string, MessageDescriptor> = {
  github: {
    id: 'settings.integrations.provider.github.description',
    defaultMessage: 'Pull requests, reviews and Actions share the same vault-backed account selection.',
  },
  gitlab: {
    id: 'settings.integrations.provider.gitlab.description',
    defaultMessage: 'Merge requests and pipelines can reuse the default GitLab account for this host.',
  },
  gitea: {
    id: 'settings.integrations.provider.gitea.description',
    defaultMessage: 'Self-hosted Gitea instances can keep a stable account per host while preserving the same credential flow as the other forge providers.',
  },
  bitbucket: {
    id: 'settings.integrations.provider.bitbucket.description',
    defaultMessage: 'Bitbucket app passwords need the matching username so HTTP Git operations stay reliable.',
  },
  azure: {
    id: 'settings.integrations.provider.azure.description',
    defaultMessage: 'Azure Repos can use a default PAT per host while keeping repository identity separate.',
  },
};
