// The Accounts & Identity section's texts.
import type { MessageDescriptor } from 'react-intl';
import { CHECK_MESSAGES } from '../../remote';

export const M = {
  eyebrow: { id: 'settings.integrations.header.eyebrow', defaultMessage: 'Accounts & Identity' },
  title: { id: 'settings.integrations.header.title', defaultMessage: 'Git identity, forge accounts and vault-backed defaults' },
  description: {
    id: 'settings.integrations.header.description',
    defaultMessage:
      'Configure the commit identity Git will use, keep multiple forge accounts per host, and choose which token Ostrel should prefer for GitHub, GitLab, Gitea, Bitbucket or Azure operations.',
  },
  openVault: { id: 'settings.integrations.openVault', defaultMessage: 'Open Credentials Vault' },
  readinessEyebrow: { id: 'settings.integrations.readiness.eyebrow', defaultMessage: 'Auth Readiness' },
  titleWithRepo: { id: 'settings.integrations.readiness.titleWithRepo', defaultMessage: 'Identity, vault and repo bindings at a glance' },
  titleWithoutRepo: { id: 'settings.integrations.readiness.titleWithoutRepo', defaultMessage: 'Identity and vault at a glance' },
  descriptionWithRepo: {
    id: 'settings.integrations.readiness.descriptionWithRepo',
    defaultMessage: 'This summary combines the effective Git identity, saved forge accounts and remote bindings for the active repository.',
  },
  descriptionWithoutRepo: {
    id: 'settings.integrations.readiness.descriptionWithoutRepo',
    defaultMessage: 'Open a repository to add remote-level account bindings on top of the global identity and vault-backed host defaults.',
  },
  openRemotes: { id: 'settings.integrations.openRemotesAccounts', defaultMessage: 'Open Remotes & Accounts' },
  recheck: { id: 'settings.integrations.recheckVault', defaultMessage: 'Re-check vault' },
  identityReady: { id: 'settings.integrations.identity.ready', defaultMessage: 'Identity ready' },
  identityNeeded: { id: 'settings.integrations.identity.needed', defaultMessage: 'Identity needed' },
  effective: { id: 'settings.integrations.identity.effective', defaultMessage: 'Effective identity' },
  missing: { id: 'settings.integrations.identity.missing', defaultMessage: 'Missing user.name or user.email' },
  overridesWin: {
    id: 'settings.integrations.identity.repoOverridesWin',
    defaultMessage: 'Repository overrides win over global values. Empty repo fields still inherit the global Git identity.',
  },
  globalUntil: {
    id: 'settings.integrations.identity.globalUsedUntilOverride',
    defaultMessage: 'Global Git identity will be used until a repository override is configured.',
  },
  saved: { id: 'settings.integrations.accounts.saved', defaultMessage: 'Saved forge accounts' },
  savedOne: { id: 'settings.integrations.accounts.savedCount.one', defaultMessage: '1 saved forge account' },
  savedMany: { id: 'settings.integrations.accounts.savedCount.many', defaultMessage: '{count} saved forge accounts' },
  hostDefaultOne: {
    id: 'settings.integrations.accounts.hostDefault.one',
    defaultMessage: '1 host default currently decides which saved account Ostrel prefers when several accounts share the same provider and host.',
  },
  hostDefaultMany: {
    id: 'settings.integrations.accounts.hostDefault.many',
    defaultMessage: '{count} host defaults currently decide which saved account Ostrel prefers when several accounts share the same provider and host.',
  },
  bindingsTitle: { id: 'settings.integrations.remoteBindings.title', defaultMessage: 'Repo remote bindings' },
  linkedOne: { id: 'settings.integrations.remoteBindings.linked.one', defaultMessage: '1 linked remote account' },
  linkedMany: { id: 'settings.integrations.remoteBindings.linked.many', defaultMessage: '{count} linked remote accounts' },
  bindingsOpenRepo: { id: 'settings.integrations.remoteBindings.openRepo', defaultMessage: 'Open a repository to inspect bindings' },
  bindingsDescription: {
    id: 'settings.integrations.remoteBindings.description',
    defaultMessage:
      'Linked account validation checks forge access for the bound account. Git fetch/push transport can still fail separately and must be verified on the real remote path.',
  },
  hostHelp: {
    id: 'settings.integrations.remote.hostValidationHelp',
    defaultMessage:
      'Host {host}. Validate forge access checks the provider API. Test Git transport performs a real Git authentication round-trip for this remote path.',
  },
  validate: CHECK_MESSAGES.validate,
  transport: CHECK_MESSAGES.transport,
  toastValidate: { id: 'settings.integrations.toast.failedValidateLinked', defaultMessage: 'Failed to validate linked account: {message}' },
  toastTransport: { id: 'settings.integrations.toast.failedTransport', defaultMessage: 'Failed to test Git transport: {message}' },
  noLinked: {
    id: 'settings.integrations.remote.noLinkedRemotes',
    defaultMessage:
      'No repository remotes are linked yet. Open Remotes & Accounts to connect a saved forge account to a real remote and validate both API access and Git transport.',
  },
  loadingBindings: { id: 'settings.integrations.remote.loadingBindings', defaultMessage: 'Loading repository remote bindings...' },
  globalUpdated: { id: 'settings.integrations.toast.globalIdentityUpdated', defaultMessage: 'Global Git identity updated.' },
  repoReset: { id: 'settings.integrations.toast.repoIdentityReset', defaultMessage: 'Repository identity reset to inherited values.' },
  repoUpdated: { id: 'settings.integrations.toast.repoIdentityUpdated', defaultMessage: 'Repository identity updated.' },
} satisfies Record<string, MessageDescriptor>;
