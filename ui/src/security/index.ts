// What the security feature offers the rest of the page; everything else in the folder is its own.
export {
  findRemoteBinding,
  forgeAccountsForRemoteHost,
  readBindings,
  type RemoteBinding,
  remoteBindingLabel,
  useRemoteAccounts,
} from './credentials/remoteAccountsStore';
export {
  fetchForgeRepoMetadata,
  forgeAuthHeaders,
  forgeRepoMetadataTarget,
  forgeRepoSizeBytes,
  type ForgeRepoTarget,
  formatByteSize,
} from './credentials/sizePreflight';
export { policyBadges, policyEnforcementWarnings } from './policy/policyModel';
export { usePolicy } from './policy/policyStore';
export { type SigningKeys, useSecurity } from './securityStore';
export { HooksSection } from './stage/HooksSection';
export { PolicySection } from './stage/PolicySection';
export { TrustSection } from './stage/TrustSection';
export { CARD, SectionHeader } from './stage/stageParts';
export { normalizeTrust, type TrustSettings } from './trustSettings';
export { CredentialDialog } from './vault/CredentialDialog';
export { SecretInput, type SecretInputHandle } from './vault/SecretInput';
export {
  describeRemoteAccountReadiness,
  describeRemoteUrl,
  describeRepoAuthReadiness,
  describeVaultReadiness,
  type LoadStatus,
  suggestRemoteName,
  TRANSPORT_TEST_SESSION_REQUIRED,
  type VaultReadiness,
  type VaultSummary,
} from './vault/readiness';
export { BANNER_TONE, ReadinessBanner, type RowStatus, StatusLine } from './vault/readinessParts';
export { useVaultReadiness, vaultActionsBlockedReason } from './vault/useVaultReadiness';
export { describeCredential, kindText, preferencesFromReply, remotesMatchingHost } from './vault/vaultModel';
