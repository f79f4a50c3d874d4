// The trust and keys section's texts, and how findings, the score and key kinds are shown.
import type { MessageDescriptor } from 'react-intl';
import type { KeyKind } from '../securityStore';
import type { TrustFinding } from './securityModel';

/** Formats one of this section's texts. */
export type Format = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => string;

export const M = {
  overviewTitle: { id: 'security.overview.title', defaultMessage: 'Security Overview' },
  overviewDescription: { id: 'security.overview.description', defaultMessage: 'Local trust, proxy and signing posture for this device.' },
  helpControlsTitle: { id: 'security.overview.controls.title', defaultMessage: 'What this controls' },
  helpControls: {
    id: 'security.overview.controls.body',
    defaultMessage: 'Certificate trust, proxy preferences and signing-key references used by Ostrel-managed operations.',
  },
  helpLocalTitle: { id: 'security.overview.local.title', defaultMessage: 'Local device settings' },
  helpLocal: {
    id: 'security.overview.local.body',
    defaultMessage: 'Settings are stored on this machine and do not edit your global Git config, OS keychain or remote server policies.',
  },
  helpEnterpriseTitle: { id: 'security.overview.enterprise.title', defaultMessage: 'Enterprise networks' },
  helpEnterprise: {
    id: 'security.overview.enterprise.body',
    defaultMessage: 'Use a corporate CA bundle or proxy when your organization intercepts TLS or requires authenticated network egress.',
  },
  score: { id: 'security.trustScore', defaultMessage: 'Trust Score' },
  scoreValue: { id: 'security.trustScore.value', defaultMessage: '{score}/100' },
  factors: { id: 'security.scoreFactors', defaultMessage: 'Score factors' },
  tlsDisabled: { id: 'security.finding.tlsDisabled', defaultMessage: 'TLS verification is disabled. Re-enable it after temporary troubleshooting.' },
  noKeys: { id: 'security.finding.noKeys', defaultMessage: 'No signing keys are registered in Ostrel yet.' },
  noCa: { id: 'security.finding.noCa', defaultMessage: 'No system CA store or custom CA bundle is selected.' },
  clean: { id: 'security.finding.clean', defaultMessage: 'No local trust issues detected by this overview.' },
  certTitle: { id: 'security.cert.title', defaultMessage: 'Certificate Trust' },
  caBundle: { id: 'security.cert.caBundle', defaultMessage: 'Custom CA Bundle' },
  systemStore: { id: 'security.cert.useSystemStore', defaultMessage: 'Use System Store' },
  disableTls: { id: 'security.cert.disableTls', defaultMessage: 'Disable TLS Verification (Unsafe)' },
  disableTlsHelp: { id: 'security.cert.disableTlsHelp', defaultMessage: 'You can skip certificate validation. Enable only for temporary troubleshooting.' },
  proxyTitle: { id: 'security.proxy.title', defaultMessage: 'Network Proxy' },
  proxyUrl: { id: 'security.proxy.url', defaultMessage: 'Proxy URL' },
  systemProxy: { id: 'security.proxy.useSystem', defaultMessage: 'Use system proxy when available' },
  proxyHelp: {
    id: 'security.proxy.help',
    defaultMessage: 'Use this for corporate networks. The setting is persisted locally and applied to forge/API requests that honor Ostrel trust settings.',
  },
  refreshAgents: { id: 'security.agents.refresh', defaultMessage: 'Refresh Agents' },
  save: { id: 'security.save', defaultMessage: 'Save' },
  agentsTitle: { id: 'security.agents.title', defaultMessage: 'Detected Agents' },
  running: { id: 'security.agents.running', defaultMessage: 'Running' },
  stopped: { id: 'security.agents.stopped', defaultMessage: 'Stopped' },
  keysTitle: { id: 'security.keys.title', defaultMessage: 'Signing Keys' },
  registerKey: { id: 'security.keys.register', defaultMessage: 'Register New Key' },
  noKeysList: { id: 'security.keys.empty', defaultMessage: 'No signing keys registered.' },
  removeKeyLabel: { id: 'security.keys.removeLabel', defaultMessage: 'Remove {kind} key {label}' },
  dialogTitle: { id: 'security.keys.dialog.title', defaultMessage: 'Register signing key' },
  dialogDescription: {
    id: 'security.keys.dialog.description',
    defaultMessage: 'Add a GPG, SSH or X.509 identity so the app can reflect your signing setup more clearly.',
  },
  badge: { id: 'security.badge', defaultMessage: 'Security' },
  type: { id: 'security.keys.type', defaultMessage: 'Type' },
  keyId: { id: 'security.keys.id', defaultMessage: 'ID / Fingerprint' },
  keyLabel: { id: 'security.keys.label', defaultMessage: 'Label' },
  keyPath: { id: 'security.keys.path', defaultMessage: 'Path (optional)' },
  pathDetail: { id: 'security.keys.pathDetail', defaultMessage: 'Path' },
  pending: { id: 'security.keys.pending', defaultMessage: 'Pending' },
  idHint: { id: 'security.keys.idHint', defaultMessage: 'Add the key fingerprint or identifier used by Git/GPG/SSH.' },
  addKey: { id: 'security.keys.add', defaultMessage: 'Add key' },
  cancel: { id: 'security.cancel', defaultMessage: 'Cancel' },
  keyRequired: { id: 'security.keys.required', defaultMessage: 'Enter both the key ID and a label.' },
  removeTitle: { id: 'security.keys.remove.title', defaultMessage: 'Remove signing key' },
  removeDescription: { id: 'security.keys.remove.description', defaultMessage: "Remove {label} from Ostrel's local signing key registry?" },
  removeConfirm: { id: 'security.keys.remove.confirm', defaultMessage: 'Remove key' },
  identifier: { id: 'security.keys.identifier', defaultMessage: 'Identifier' },
  notSet: { id: 'security.notSet', defaultMessage: 'Not set' },
  afterTitle: { id: 'security.after.title', defaultMessage: 'After this action' },
  removeAfter1: {
    id: 'security.keys.remove.after1',
    defaultMessage: 'The entry disappears from Ostrel only after the local security configuration update succeeds.',
  },
  removeAfter2: {
    id: 'security.keys.remove.after2',
    defaultMessage: 'This does not delete the underlying key file or revoke the key from GPG, SSH or the operating system agent.',
  },
  removeAfter3: {
    id: 'security.keys.remove.after3',
    defaultMessage: 'Signing behavior outside Ostrel stays unchanged until you update the external toolchain yourself.',
  },
  removeNote: {
    id: 'security.keys.remove.note',
    defaultMessage: 'Remove the local app entry only when you are sure this machine should stop presenting this key in the security overview.',
  },
} satisfies Record<string, MessageDescriptor>;

export const FINDING_TEXT: Record<TrustFinding['id'], MessageDescriptor> = { tlsDisabled: M.tlsDisabled, noKeys: M.noKeys, noCa: M.noCa, clean: M.clean };
export const FINDING_CLASS: Record<TrustFinding['tone'], string> = { danger: 'text-danger', warning: 'text-risk-medium', good: 'text-branch' };
export const SCORE_CLASS = { success: 'text-branch', warning: 'text-risk-medium', danger: 'text-danger' } as const;
export const KIND_LABEL: Record<KeyKind, MessageDescriptor> = {
  gpg: { id: 'security.keyKind.gpg', defaultMessage: 'GPG' },
  ssh: { id: 'security.keyKind.ssh', defaultMessage: 'SSH' },
  x509: { id: 'security.keyKind.x509', defaultMessage: 'X.509' },
};
