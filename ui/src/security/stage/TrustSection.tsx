// Trust overview, certificate trust and proxy, detected agents and signing keys. The form edits a
// copy of the saved settings; it can only be saved after the settings were actually read, so a
// failed read never writes defaults over the user's CA bundle, proxy and pins.
import { useEffect, useState, type FormEvent } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { ShieldCheck, TriangleAlert, X } from 'lucide-react';
import { Avatar } from '../../shared/avatars/Avatar';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { BUTTON_ACCENT, BUTTON_DANGER, BUTTON_NEUTRAL, BUTTON_OUTLINE_ACCENT, ErrorBox } from '../../shared/dialogs/DialogSections';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { KEY_KINDS, useSecurity, type KeyKind, type SigningKey } from '../securityStore';
import type { TrustSettings } from '../trustSettings';
import { LtrData, WrittenText } from '../../shared/DataText';
import { trustScore, type TrustFinding } from './securityModel';
import { CARD, SectionHeader, Switch } from './stageParts';

const M = {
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

const FINDING_TEXT: Record<TrustFinding['id'], MessageDescriptor> = { tlsDisabled: M.tlsDisabled, noKeys: M.noKeys, noCa: M.noCa, clean: M.clean };
const FINDING_CLASS: Record<TrustFinding['tone'], string> = { danger: 'text-danger', warning: 'text-risk-medium', good: 'text-branch' };
const SCORE_CLASS = { success: 'text-branch', warning: 'text-risk-medium', danger: 'text-danger' } as const;
const KIND_LABEL: Record<KeyKind, MessageDescriptor> = {
  gpg: { id: 'security.keyKind.gpg', defaultMessage: 'GPG' },
  ssh: { id: 'security.keyKind.ssh', defaultMessage: 'SSH' },
  x509: { id: 'security.keyKind.x509', defaultMessage: 'X.509' },
};

const copyTrust = (trust: TrustSettings): TrustSettings => ({ ...trust, pinnedCerts: trust.pinnedCerts.map((pin) => ({ ...pin })) });

export function TrustSection({ bridgeReady }: { bridgeReady: boolean }) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
  const { trust, keys, agents, loading, loaded, error } = useSecurity();
  const [form, setForm] = useState<TrustSettings>(() => copyTrust(trust));
  const [keyDialog, setKeyDialog] = useState(false);
  const [removing, setRemoving] = useState<{ kind: KeyKind; key: SigningKey } | null>(null);

  useEffect(() => {
    if (bridgeReady)
      useSecurity
        .getState()
        .load()
        // The store keeps a failed load as its error, which its view shows.
        .catch(() => {});
  }, [bridgeReady]);
  useEffect(() => setForm(copyTrust(trust)), [trust]);

  const score = trustScore(trust, keys);
  const saveDisabled = loading || !loaded;

  async function save(event: FormEvent) {
    event.preventDefault();
    if (saveDisabled) return;
    try {
      await useSecurity.getState().saveTrust(form);
    } catch (failure) {
      if (!isActionHandled(failure)) throw failure;
    }
  }

  const saveButton = (
    <button type="submit" form="trust-form" className={BUTTON_ACCENT} disabled={saveDisabled} data-testid="trust-save">
      {f(M.save)}
    </button>
  );
  const allKeys = KEY_KINDS.flatMap((kind) => keys[kind].map((key) => ({ kind, key })));

  return (
    <div className="flex flex-col gap-4">
      <section className={CARD}>
        <SectionHeader title={f(M.overviewTitle)} description={f(M.overviewDescription)} />
        <div className="grid gap-3 md:grid-cols-3">
          {[
            [M.helpControlsTitle, M.helpControls],
            [M.helpLocalTitle, M.helpLocal],
            [M.helpEnterpriseTitle, M.helpEnterprise],
          ].map(([title, body]) => (
            <div key={title.id} className="rounded-lg border border-border bg-surface-muted/40 p-3 text-sm">
              <p className="font-medium">{f(title)}</p>
              <p className="text-text-muted">{f(body)}</p>
            </div>
          ))}
        </div>
        <div className="flex flex-wrap items-start gap-6">
          <div>
            <p className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.score)}</p>
            <p data-testid="trust-score" data-tone={score.tone} className={`text-3xl font-semibold ${SCORE_CLASS[score.tone]}`}>
              {score.score > 80 ? <ShieldCheck aria-hidden className="me-1 inline h-6 w-6" /> : <TriangleAlert aria-hidden className="me-1 inline h-6 w-6" />}
              {f(M.scoreValue, { score: score.score })}
            </p>
          </div>
          <div className="min-w-0 grow">
            <p className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.factors)}</p>
            <ul className="text-sm" data-testid="trust-findings">
              {score.findings.map((finding) => (
                <li key={finding.id} data-finding={finding.id} className={FINDING_CLASS[finding.tone]}>
                  {f(FINDING_TEXT[finding.id])}
                </li>
              ))}
            </ul>
          </div>
        </div>
      </section>

      {error ? <ErrorBox>{error}</ErrorBox> : null}
      <form id="trust-form" onSubmit={(event) => void save(event)} className="grid gap-4 lg:grid-cols-2" noValidate>
        <section className={CARD}>
          <SectionHeader title={f(M.certTitle)} action={saveButton} />
          <label className="flex flex-col gap-1 text-sm">
            <span className="font-medium">{f(M.caBundle)}</span>
            <input
              dir="ltr"
              translate="no"
              value={form.caBundlePath ?? ''}
              title={form.caBundlePath ?? ''}
              placeholder="/path/to/ca.pem"
              onChange={(event) => setForm({ ...form, caBundlePath: event.target.value })}
              className="px-2 py-1.5"
            />
          </label>
          <Switch label={f(M.systemStore)} checked={form.useSystemCa} onChange={(value) => setForm({ ...form, useSystemCa: value })} />
          <Switch
            label={f(M.disableTls)}
            help={f(M.disableTlsHelp)}
            checked={form.disableCertValidation}
            onChange={(value) => setForm({ ...form, disableCertValidation: value })}
          />
        </section>
        <section className={CARD}>
          <SectionHeader
            title={f(M.proxyTitle)}
            action={
              <span className="flex gap-2">
                <button type="button" className={BUTTON_NEUTRAL} onClick={() => void useSecurity.getState().refreshAgents()}>
                  {f(M.refreshAgents)}
                </button>
                <button type="submit" form="trust-form" className={BUTTON_ACCENT} disabled={saveDisabled}>
                  {f(M.save)}
                </button>
              </span>
            }
          />
          <label className="flex flex-col gap-1 text-sm">
            <span className="font-medium">{f(M.proxyUrl)}</span>
            <input
              dir="ltr"
              translate="no"
              value={form.proxyUrl ?? ''}
              placeholder="http://proxy.example.com:8080"
              onChange={(event) => setForm({ ...form, proxyUrl: event.target.value })}
              className="px-2 py-1.5"
            />
          </label>
          <Switch label={f(M.systemProxy)} checked={form.useSystemProxy} onChange={(value) => setForm({ ...form, useSystemProxy: value })} />
          <p className="text-sm text-text-muted">{f(M.proxyHelp)}</p>
        </section>
      </form>

      <section className={CARD}>
        <SectionHeader title={f(M.agentsTitle)} />
        <div className="grid gap-3 sm:grid-cols-2" data-testid="agents">
          {(['ssh', 'gpg'] as const).map((kind) => (
            <div
              key={kind}
              data-agent={kind}
              data-running={agents[kind].running}
              className="flex items-center justify-between rounded-lg border border-border p-3 text-sm"
            >
              <span className="font-medium">{f(KIND_LABEL[kind])}</span>
              <span className={agents[kind].running ? 'text-branch' : 'text-text-muted'}>
                {agents[kind].running ? f(M.running) : f(M.stopped)}
                {agents[kind].pid ? <LtrData> #{agents[kind].pid}</LtrData> : null}
              </span>
            </div>
          ))}
        </div>
      </section>

      <section className={CARD}>
        <SectionHeader
          title={f(M.keysTitle)}
          action={
            <button type="button" className={BUTTON_OUTLINE_ACCENT} onClick={() => setKeyDialog(true)}>
              {f(M.registerKey)}
            </button>
          }
        />
        {allKeys.length === 0 ? <p className="text-sm text-text-muted">{f(M.noKeysList)}</p> : null}
        <ul className="flex flex-col gap-2" data-testid="signing-keys">
          {allKeys.map(({ kind, key }) => (
            <li key={`${kind}:${key.id}`} data-key={key.id} className="flex items-center gap-3 rounded-lg border border-border p-3 text-sm">
              <Avatar name={kind} />
              <div className="min-w-0 grow">
                <p className="font-medium [overflow-wrap:anywhere]">
                  <WrittenText>{key.label}</WrittenText>
                </p>
                <p className="flex flex-wrap gap-x-2 text-xs text-text-muted">
                  <span>{f(KIND_LABEL[kind])}</span>
                  <LtrData>{key.id}</LtrData>
                  {key.path ? <LtrData>{key.path}</LtrData> : null}
                </p>
              </div>
              <button
                type="button"
                className={BUTTON_DANGER}
                aria-label={f(M.removeKeyLabel, { kind: f(KIND_LABEL[kind]), label: key.label })}
                onClick={() => setRemoving({ kind, key })}
              >
                <X aria-hidden className="h-4 w-4" />
              </button>
            </li>
          ))}
        </ul>
      </section>

      <KeyDialog isOpen={keyDialog} onClose={() => setKeyDialog(false)} f={f} />
      <ActionDialog
        isOpen={removing !== null}
        title={f(M.removeTitle)}
        description={f(M.removeDescription, { label: removing?.key.label ?? '' })}
        confirmLabel={f(M.removeConfirm)}
        badge={f(M.badge)}
        danger
        riskLevel="medium"
        details={[
          { label: f(M.type), value: removing ? f(KIND_LABEL[removing.kind]) : '' },
          { label: f(M.keyLabel), value: removing?.key.label ?? '' },
          { label: f(M.identifier), value: removing?.key.id ?? '' },
          { label: f(M.pathDetail), value: removing?.key.path || f(M.notSet) },
        ]}
        infoBoxes={[{ title: f(M.afterTitle), tone: 'warning', items: [f(M.removeAfter1), f(M.removeAfter2), f(M.removeAfter3)] }]}
        note={f(M.removeNote)}
        onClose={() => setRemoving(null)}
        onConfirm={async () => {
          if (removing) await useSecurity.getState().removeKey(removing.kind, removing.key.id);
        }}
      />
    </div>
  );
}

function KeyDialog({
  isOpen,
  onClose,
  f,
}: {
  isOpen: boolean;
  onClose(): void;
  f: (descriptor: MessageDescriptor, values?: Record<string, string | number>) => string;
}) {
  const [kind, setKind] = useState<KeyKind>('gpg');
  const [id, setId] = useState('');
  const [label, setLabel] = useState('');
  const [path, setPath] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const reset = () => {
    setKind('gpg');
    setId('');
    setLabel('');
    setPath('');
    setError(null);
  };
  const close = () => {
    reset();
    onClose();
  };
  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    if (!id.trim() || !label.trim()) {
      setError(f(M.keyRequired));
      return;
    }
    setBusy(true);
    try {
      await useSecurity.getState().addKey(kind, { id: id.trim(), label: label.trim(), path: path.trim() });
      close();
    } catch (failure) {
      if (!isActionHandled(failure)) setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  }
  return (
    <ModalShell
      isOpen={isOpen}
      onClose={close}
      title={f(M.dialogTitle)}
      description={f(M.dialogDescription)}
      badge={f(M.badge)}
      footer={
        <>
          <button type="button" className={BUTTON_NEUTRAL} onClick={close}>
            {f(M.cancel)}
          </button>
          <button type="submit" form="key-form" className={BUTTON_ACCENT} disabled={busy}>
            {f(M.addKey)}
          </button>
        </>
      }
    >
      <form id="key-form" onSubmit={(event) => void submit(event)} noValidate className="flex flex-col gap-3 text-sm">
        <label className="flex flex-col gap-1">
          <span className="font-medium">{f(M.type)}</span>
          <select value={kind} onChange={(event) => setKind(event.target.value as KeyKind)} className="px-2 py-1.5">
            {KEY_KINDS.map((value) => (
              <option key={value} value={value}>
                {f(KIND_LABEL[value])}
              </option>
            ))}
          </select>
        </label>
        <label className="flex flex-col gap-1">
          <span className="font-medium">{f(M.keyId)}</span>
          <input name="key-id" dir="ltr" required value={id} placeholder="A1B2..." onChange={(event) => setId(event.target.value)} className="px-2 py-1.5" />
        </label>
        <label className="flex flex-col gap-1">
          <span className="font-medium">{f(M.keyLabel)}</span>
          <input
            name="key-label"
            required
            value={label}
            placeholder="My Laptop Key"
            onChange={(event) => setLabel(event.target.value)}
            className="px-2 py-1.5"
          />
        </label>
        <label className="flex flex-col gap-1">
          <span className="font-medium">{f(M.keyPath)}</span>
          <input name="key-path" dir="ltr" value={path} placeholder="/path/to/key" onChange={(event) => setPath(event.target.value)} className="px-2 py-1.5" />
        </label>
        <dl className="grid grid-cols-[max-content_1fr] gap-x-4 gap-y-1 rounded-xl border border-border bg-surface-muted/40 px-3 py-2.5">
          <dt className="text-text-muted">{f(M.type)}</dt>
          <dd>{f(KIND_LABEL[kind])}</dd>
          <dt className="text-text-muted">{f(M.keyLabel)}</dt>
          <dd className="[overflow-wrap:anywhere]">{label.trim() || f(M.pending)}</dd>
          <dt className="text-text-muted">{f(M.keyId)}</dt>
          <dd className="[overflow-wrap:anywhere]">{id.trim() ? <LtrData>{id.trim()}</LtrData> : f(M.idHint)}</dd>
        </dl>
        {error ? <ErrorBox>{error}</ErrorBox> : null}
      </form>
    </ModalShell>
  );
}
