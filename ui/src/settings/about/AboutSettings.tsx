// The About section: build identity, the signed updater, the diagnostics text and beta feedback.
// Every outcome is a line in the section; nothing here raises a notice.
import { Download, Info, MessageSquare, RefreshCw, ShieldCheck } from 'lucide-react';
import { useState } from 'react';
import { useIntl } from 'react-intl';
import { LtrData } from '../../shared/DataText';
import { Pill, SettingsCard } from '../../shared/SettingsParts';
import { APP_INFO, diagnosticsText, UPDATE_CHANNEL } from './appInfo';
import { buildFeedbackPackage, diagnosticsSummary, FEEDBACK_ADDRESS, FEEDBACK_CATEGORIES, PRIVACY_NOTE, sendFeedback, type FeedbackRequest } from './feedback';
import { downloadedMessage, downloadPercent, pageSignedUpdater, type InstallResult, type SignedUpdater } from './signedUpdater';

const BUTTON = 'inline-flex items-center gap-1.5 rounded-md border border-border px-3 py-1.5 text-sm hover:bg-surface-hover disabled:opacity-50';

async function copyText(text: string): Promise<'unavailable' | 'copied' | 'failed'> {
  const clipboard = typeof navigator === 'undefined' ? undefined : navigator.clipboard;
  if (!clipboard || typeof clipboard.writeText !== 'function') return 'unavailable';
  try {
    await clipboard.writeText(text);
    return 'copied';
  } catch {
    return 'failed';
  }
}

function UpdatePanel({ updater }: { updater: SignedUpdater }) {
  const intl = useIntl();
  const [message, setMessage] = useState(
    intl.formatMessage({ id: 'settings.about.updates.ready', defaultMessage: 'Signed desktop updater is ready in the packaged app.' }),
  );
  const [readyVersion, setReadyVersion] = useState<string | null>(null);
  const [installing, setInstalling] = useState(false);
  const [installResult, setInstallResult] = useState<InstallResult | null>(null);
  const downloaded = installResult ? downloadedMessage(installResult) : null;
  const [notes, setNotes] = useState<string | null>(null);

  const check = async () => {
    const result = await updater.checkForSignedUpdate(UPDATE_CHANNEL);
    setReadyVersion(result.status === 'available' ? result.version : null);
    setNotes(result.notes);
    setMessage(result.message);
  };

  const install = async () => {
    setInstalling(true);
    try {
      const result = await updater.installSignedUpdate(UPDATE_CHANNEL, (report) => {
        const percent = downloadPercent(report);
        setMessage(
          percent === null
            ? intl.formatMessage(
                { id: 'settings.about.updates.progressBytes', defaultMessage: 'Downloading signed update: {downloadedBytes} bytes received.' },
                { downloadedBytes: report.downloadedBytes },
              )
            : intl.formatMessage(
                {
                  id: 'settings.about.updates.progressPercent',
                  defaultMessage: 'Downloading signed update: {percent}% ({downloadedBytes}/{contentLength} bytes).',
                },
                { percent, downloadedBytes: report.downloadedBytes, contentLength: report.contentLength },
              ),
        );
      });
      setInstallResult(result);
      setMessage(result.message);
    } finally {
      setInstalling(false);
    }
  };

  return (
    <div className="flex flex-col gap-2 rounded-lg border border-border p-3" data-testid="settings-updater">
      <div className="flex flex-wrap items-center gap-2">
        <Pill tone="accent">
          <ShieldCheck size={12} />
          {intl.formatMessage({ id: 'settings.about.updates.badge', defaultMessage: 'Signed desktop auto-update' })}
        </Pill>
        <Pill testId="settings-update-version">
          {readyVersion
            ? intl.formatMessage({ id: 'settings.about.updates.readyVersion', defaultMessage: 'Ready: {version}' }, { version: readyVersion })
            : intl.formatMessage({ id: 'settings.about.updates.currentVersion', defaultMessage: 'Current: {version}' }, { version: APP_INFO.version })}
        </Pill>
      </div>
      <p className="text-sm font-semibold text-text">
        {intl.formatMessage({ id: 'settings.about.updates.heading', defaultMessage: 'Install signed Ostrel releases' })}
      </p>
      <div className="flex flex-wrap gap-2">
        <button type="button" className={BUTTON} disabled={installing} onClick={() => void check()}>
          <RefreshCw size={14} />
          {intl.formatMessage({ id: 'settings.about.updates.check', defaultMessage: 'Check signed desktop update' })}
        </button>
        <button type="button" className={BUTTON} disabled={installing} onClick={() => void install()}>
          <Download size={14} />
          {installing
            ? intl.formatMessage({ id: 'settings.about.updates.installing', defaultMessage: 'Installing...' })
            : intl.formatMessage({ id: 'settings.about.updates.install', defaultMessage: 'Install signed update' })}
        </button>
      </div>
      <p className="text-xs text-text-muted" data-testid="settings-update-message">
        {message}
      </p>
      {notes ? (
        <pre className="max-h-40 overflow-auto whitespace-pre-wrap rounded bg-surface-muted p-2 text-xs text-text" data-testid="settings-update-notes">
          {notes}
        </pre>
      ) : null}
      {downloaded ? (
        <p className="text-xs text-text-muted" data-testid="settings-update-downloaded">
          {intl.formatMessage(downloaded.descriptor, downloaded.values)}
        </p>
      ) : null}
    </div>
  );
}

/** The feedback card's title: whether the feedback goes to an inbox or is only copied. */
function FeedbackTitle({ address }: { address: string }) {
  const intl = useIntl();
  return (
    <>
      <span className="flex flex-wrap items-center gap-2">
        <span className="text-[11px] font-semibold uppercase tracking-widest text-accent">
          {intl.formatMessage({ id: 'settings.about.feedback.title', defaultMessage: 'Beta feedback' })}
        </span>
        {address ? (
          <Pill tone="success">{intl.formatMessage({ id: 'settings.about.feedback.remoteReady', defaultMessage: 'Remote inbox ready' })}</Pill>
        ) : (
          <Pill tone="warning">{intl.formatMessage({ id: 'settings.about.feedback.copyOnly', defaultMessage: 'Copy-only fallback' })}</Pill>
        )}
      </span>
      <span className="mt-1 block">{intl.formatMessage({ id: 'settings.about.feedback.heading', defaultMessage: 'Send a bug, friction point or idea' })}</span>
    </>
  );
}

function FeedbackCard({ address }: { address: string }) {
  const intl = useIntl();
  const [category, setCategory] = useState<string>('bug');
  const [email, setEmail] = useState('');
  const [message, setMessage] = useState('');
  const [includeDiagnostics, setIncludeDiagnostics] = useState(false);
  const [sending, setSending] = useState(false);
  const [result, setResult] = useState<string | null>(null);
  const [packageText, setPackageText] = useState<string | null>(null);
  const [copyResult, setCopyResult] = useState<string | null>(null);
  const request = (): FeedbackRequest => ({ category, message, contactEmail: email, includeDiagnostics, diagnosticsSummary: diagnosticsSummary() });
  const blank = message.trim() === '';

  const send = async () => {
    setSending(true);
    try {
      const outcome = await sendFeedback(request(), { address });
      setResult(
        outcome.ok
          ? intl.formatMessage({ id: 'settings.about.feedback.ticket', defaultMessage: '{message} Ticket: {id}' }, { message: outcome.message, id: outcome.id })
          : outcome.message,
      );
    } finally {
      setSending(false);
    }
  };

  const copyPackage = async () => {
    const text = buildFeedbackPackage(request());
    setPackageText(text);
    const copied = await copyText(text);
    setCopyResult(
      copied === 'copied'
        ? intl.formatMessage({
            id: 'settings.about.clipboard.feedbackCopied',
            defaultMessage: 'Feedback package copied. It contains no automatic paths, remotes, branch names, commit ids, file names, diffs or secrets.',
          })
        : copied === 'unavailable'
          ? intl.formatMessage({
              id: 'settings.about.clipboard.feedbackUnavailable',
              defaultMessage: 'Clipboard is unavailable. Select the feedback text manually or use your email client.',
            })
          : intl.formatMessage({ id: 'settings.about.clipboard.feedbackFailed', defaultMessage: 'Unable to copy the feedback package from this runtime.' }),
    );
  };

  const field = 'rounded-md border border-border bg-surface px-2 py-1.5 text-sm text-text';
  return (
    <SettingsCard
      id="settings-feedback"
      testId="settings-feedback"
      icon={<MessageSquare size={16} />}
      title={<FeedbackTitle address={address} />}
      description={`${PRIVACY_NOTE} ${intl.formatMessage({ id: 'settings.about.feedback.privacySuffix', defaultMessage: 'Diagnostics are off by default. No paths, remotes, branch names, commit ids, diffs, file names or secrets are sent by default; if you opt in, only the sanitized summary fields listed below are included.' })}`}
    >
      <div className="grid grid-cols-1 gap-3 sm:grid-cols-2">
        <label className="flex flex-col gap-1 text-xs text-text-muted">
          {intl.formatMessage({ id: 'settings.about.feedback.category', defaultMessage: 'Category' })}
          <select className={field} value={category} onChange={(event) => setCategory(event.target.value)}>
            {FEEDBACK_CATEGORIES.map((entry) => (
              <option key={entry.id} value={entry.id}>
                {intl.formatMessage(entry.label)}
              </option>
            ))}
          </select>
        </label>
        <label className="flex flex-col gap-1 text-xs text-text-muted">
          {intl.formatMessage({ id: 'settings.about.feedback.emailOptional', defaultMessage: 'Email optional' })}
          <input type="email" className={field} value={email} onChange={(event) => setEmail(event.target.value)} placeholder="name@example.com" dir="ltr" />
        </label>
      </div>
      <label className="flex flex-col gap-1 text-xs text-text-muted">
        {intl.formatMessage({ id: 'settings.about.feedback.message', defaultMessage: 'Message' })}
        <textarea
          className={`${field} min-h-24`}
          value={message}
          onChange={(event) => setMessage(event.target.value)}
          placeholder={intl.formatMessage({
            id: 'settings.about.feedback.placeholder',
            defaultMessage: 'What happened, what you expected, and what would make the flow clearer.',
          })}
        />
      </label>
      <label className="flex items-start gap-2 text-sm text-text">
        <input type="checkbox" checked={includeDiagnostics} onChange={(event) => setIncludeDiagnostics(event.target.checked)} className="mt-1" />
        <span>
          {intl.formatMessage({ id: 'settings.about.feedback.includeDiagnostics', defaultMessage: 'Include diagnostics summary' })}
          <span className="block text-xs text-text-muted">
            {intl.formatMessage({
              id: 'settings.about.feedback.includeDiagnosticsHint',
              defaultMessage:
                'Off by default. When on, only the app version, channel, platform and UI language are attached; paths, remotes, branch names, commit ids, diffs, file names and secrets are never included.',
            })}
          </span>
        </span>
      </label>
      <div className="flex flex-wrap gap-2">
        <button type="button" className={BUTTON} disabled={!address || sending || blank} onClick={() => void send()}>
          {sending
            ? intl.formatMessage({ id: 'settings.about.feedback.sending', defaultMessage: 'Sending...' })
            : intl.formatMessage({ id: 'settings.about.feedback.send', defaultMessage: 'Send feedback' })}
        </button>
        <button type="button" className={BUTTON} disabled={blank} onClick={() => void copyPackage()}>
          {intl.formatMessage({ id: 'settings.about.feedback.copyPackage', defaultMessage: 'Copy feedback package' })}
        </button>
      </div>
      {!address ? (
        <p className="text-xs text-warning">
          {intl.formatMessage({
            id: 'settings.about.feedback.copyOnlyNotice',
            defaultMessage:
              'Direct sending needs the feedback service address to be configured in this build. Until then, copy the package and send it by hand.',
          })}
        </p>
      ) : null}
      {result ? (
        <p className="text-xs text-text" data-testid="settings-feedback-result">
          {result}
        </p>
      ) : null}
      {copyResult ? (
        <p className="text-xs text-text-muted" data-testid="settings-feedback-copy">
          {copyResult}
        </p>
      ) : null}
      {packageText !== null ? (
        <label className="flex flex-col gap-1 text-xs text-text-muted">
          {intl.formatMessage({ id: 'settings.about.feedback.manualPackage', defaultMessage: 'Manual feedback package' })}
          <textarea readOnly className={`${field} min-h-40 font-mono text-xs`} value={packageText} dir="ltr" />
        </label>
      ) : null}
    </SettingsCard>
  );
}

export default function AboutSettings({
  updater = pageSignedUpdater(),
  feedbackAddress = FEEDBACK_ADDRESS,
}: {
  updater?: SignedUpdater;
  feedbackAddress?: string;
}) {
  const intl = useIntl();
  const [copyResult, setCopyResult] = useState<string | null>(null);
  const text = diagnosticsText();
  const copyDiagnostics = async () => {
    const copied = await copyText(text);
    setCopyResult(
      copied === 'copied'
        ? intl.formatMessage({ id: 'settings.about.clipboard.diagnosticsCopied', defaultMessage: 'Diagnostics copied without repository data.' })
        : copied === 'unavailable'
          ? intl.formatMessage({
              id: 'settings.about.clipboard.diagnosticsUnavailable',
              defaultMessage: 'Clipboard is unavailable in this runtime. Select and copy the diagnostics manually.',
            })
          : intl.formatMessage({ id: 'settings.about.clipboard.diagnosticsFailed', defaultMessage: 'Unable to copy diagnostics from this runtime.' }),
    );
  };
  const grid: Array<[string, string]> = [
    [intl.formatMessage({ id: 'settings.about.build.product', defaultMessage: 'Product' }), APP_INFO.name],
    [intl.formatMessage({ id: 'settings.about.build.version', defaultMessage: 'Version' }), APP_INFO.version],
    [intl.formatMessage({ id: 'settings.about.build.engine', defaultMessage: 'Engine' }), `${APP_INFO.engine.name} ${APP_INFO.engine.version}`],
    [intl.formatMessage({ id: 'settings.about.build.channel', defaultMessage: 'Channel' }), UPDATE_CHANNEL],
  ];
  return (
    <div className="flex flex-col gap-4" data-section="about">
      <SettingsCard
        icon={<Info size={16} />}
        title={intl.formatMessage({ id: 'settings.about.privateBetaBuild', defaultMessage: 'Private beta build' })}
        description={intl.formatMessage({ id: 'settings.about.title', defaultMessage: 'About Ostrel' })}
      >
        <div>
          <Pill tone="accent">{APP_INFO.stage}</Pill>
        </div>
        <dl className="grid grid-cols-2 gap-2 sm:grid-cols-4" data-testid="settings-build-identity">
          {grid.map(([label, value]) => (
            <div key={label} className="rounded-lg border border-border p-2">
              <dt className="text-[11px] uppercase tracking-wide text-text-muted">{label}</dt>
              <dd className="text-sm font-semibold text-text">
                <LtrData>{value}</LtrData>
              </dd>
            </div>
          ))}
        </dl>
      </SettingsCard>
      <SettingsCard
        icon={<ShieldCheck size={16} />}
        title={intl.formatMessage({ id: 'settings.about.updates.title', defaultMessage: 'Updates and diagnostics' })}
      >
        <UpdatePanel updater={updater} />
        <div>
          <button type="button" className={BUTTON} onClick={() => void copyDiagnostics()}>
            {intl.formatMessage({ id: 'settings.about.diagnostics.copy', defaultMessage: 'Copy diagnostics' })}
          </button>
          {copyResult ? (
            <p className="mt-1 text-xs text-text-muted" data-testid="settings-diagnostics-copy">
              {copyResult}
            </p>
          ) : null}
        </div>
      </SettingsCard>
      <FeedbackCard address={feedbackAddress} />
      <SettingsCard title={intl.formatMessage({ id: 'settings.about.diagnostics.preview', defaultMessage: 'Diagnostics preview' })}>
        <pre className="rounded bg-surface-muted p-2 font-mono text-xs text-text" dir="ltr" data-testid="settings-diagnostics-preview">
          {text}
        </pre>
      </SettingsCard>
    </div>
  );
}
