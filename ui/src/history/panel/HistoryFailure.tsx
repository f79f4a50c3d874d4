// What the history shows when it cannot load: how to install git when the git program is missing,
// else the error in the user's language with a way to reload the window.
import { useIntl } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import { useToastStore, ERROR_DURATION_MS } from '../../shared/notices/toastStore';
import { errorText } from '../../shared/recovery/handled';
import { LtrData } from '../../shared/DataText';
import { LocalizedError } from '../../shared/LocalizedError';

const GIT_FOR_WINDOWS = 'https://git-scm.com/download/win';

const command = (text: string) => (
  <code className="block rounded bg-surface-muted px-1.5 py-0.5 font-mono text-[11px]">
    <LtrData>{text}</LtrData>
  </code>
);

export function GitMissingCard() {
  const intl = useIntl();
  const t = intl.formatMessage;
  const notify = useToastStore((s) => s.show);
  const box = (title: string, body: React.ReactNode) => (
    <section className="min-w-0 space-y-1.5 rounded-md border border-border bg-bg p-3">
      <h3 className="font-semibold">{title}</h3>
      {body}
    </section>
  );
  const or = <p className="text-text-muted">{t({ id: 'gitMissing.or', defaultMessage: 'or' })}</p>;
  return (
    <div className="m-6 max-w-3xl space-y-3 rounded-lg border border-danger/40 bg-surface p-4 text-sm text-text" data-testid="git-missing">
      <h2 className="text-base font-semibold">{t({ id: 'gitMissing.title', defaultMessage: 'Git is not installed or not in PATH' })}</h2>
      <p className="text-text-muted">
        {t({
          id: 'gitMissing.description',
          defaultMessage: 'Ostrel reads and changes repositories with the git program. Install it, then start Ostrel again.',
        })}
      </p>
      <div className="grid grid-cols-[repeat(auto-fit,minmax(11rem,1fr))] gap-3 text-xs">
        {box(
          'Windows',
          <>
            <button
              type="button"
              className="rounded border border-border px-2 py-1 hover:bg-surface-hover"
              onClick={() =>
                void sendCommand('shell:open_url', { url: GIT_FOR_WINDOWS }).catch((error: unknown) => notify(errorText(error), 'error', ERROR_DURATION_MS))
              }
            >
              {t({ id: 'gitMissing.downloadWindows', defaultMessage: 'Download Git for Windows' })}
            </button>
            {or}
            {command('winget install git.git')}
          </>,
        )}
        {box(
          'macOS',
          <>
            {command('xcode-select --install')}
            {or}
            {command('brew install git')}
          </>,
        )}
        {box(
          'Linux',
          <>
            {command('sudo apt install git')}
            <p className="text-text-muted">Ubuntu/Debian</p>
            {command('sudo dnf install git')}
            <p className="text-text-muted">Fedora</p>
          </>,
        )}
      </div>
      <p>
        {t({ id: 'gitMissing.afterInstall', defaultMessage: 'After installing, please' })}{' '}
        <strong>{t({ id: 'gitMissing.restart', defaultMessage: 'restart Ostrel' })}</strong>.
      </p>
    </div>
  );
}

export function HistoryErrorView({ error, inline = false }: { error: string; inline?: boolean }) {
  const intl = useIntl();
  const t = intl.formatMessage;
  return (
    <div
      className={
        inline
          ? 'w-full space-y-2 rounded-md border border-danger/40 bg-surface p-2 text-xs text-text'
          : 'm-6 max-w-2xl space-y-3 rounded-lg border border-danger/40 bg-surface p-4 text-sm text-text'
      }
      data-testid="history-error"
      role="alert"
    >
      <h2 className={inline ? 'font-semibold' : 'text-base font-semibold'}>{t({ id: 'historyPanel.error.title', defaultMessage: 'Error loading history' })}</h2>
      <p className="text-text-muted">
        {t({ id: 'historyPanel.error.description', defaultMessage: 'Something went wrong while fetching the repository history.' })}
      </p>
      <div className="rounded-md border border-border bg-bg p-3">
        <LocalizedError error={error} fallback={{ id: 'error.history', defaultMessage: 'History Error' }} />
      </div>
      <button type="button" className="rounded border border-border px-2 py-1 text-xs hover:bg-surface-hover" onClick={() => window.location.reload()}>
        {t({ id: 'historyPanel.error.reloadWindow', defaultMessage: 'Reload Window' })}
      </button>
    </div>
  );
}
