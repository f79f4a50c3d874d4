// What the diff panel shows instead of a diff: no repository or file yet, the diff being
// computed, or why it could not be read.
import { useIntl } from 'react-intl';
import { BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import type { DiffError } from './diffPanelModel';

export function DiffPanelStates({
  repoId,
  path,
  loading,
  error,
  onRetry,
}: {
  repoId: string | null;
  path: string;
  loading: boolean;
  error: DiffError | null;
  onRetry(): void;
}) {
  const intl = useIntl();
  if (!repoId || !path) {
    const noRepo = !repoId;
    return (
      <section className="m-4 rounded-lg border border-border bg-surface p-4 text-text" data-testid="diff-empty">
        <p className="text-xs uppercase opacity-60">Diff</p>
        <h2 className="text-sm font-semibold">
          {noRepo
            ? intl.formatMessage({ id: 'diffPanel.empty.noRepo.title', defaultMessage: 'No repository is open' })
            : intl.formatMessage({ id: 'diffPanel.empty.selectFile.title', defaultMessage: 'Select a changed file' })}
        </h2>
        <p className="text-sm opacity-70">
          {noRepo
            ? intl.formatMessage({
                id: 'diffPanel.empty.noRepo.body',
                defaultMessage: 'Open or clone a repository first. The diff panel only loads changes after Ostrel has an active workspace.',
              })
            : intl.formatMessage({
                id: 'diffPanel.empty.selectFile.body',
                defaultMessage: 'Choose a file from the working tree, history inspector, or conflict panel to load its patch here.',
              })}
        </p>
      </section>
    );
  }
  if (loading) {
    return (
      <div className="flex items-center gap-2 p-4 text-sm text-text" role="status">
        <span className="h-3 w-3 animate-spin rounded-full border-2 border-accent border-t-transparent" />
        {intl.formatMessage({ id: 'diffPanel.loading.computing', defaultMessage: 'Computing changes...' })}
      </div>
    );
  }
  if (error) {
    return (
      <section className="m-4 rounded-lg border border-danger/50 bg-surface p-4 text-text" data-testid="diff-error" data-kind={error.kind}>
        <p className="text-xs uppercase opacity-60">Diff</p>
        <h2 className="text-sm font-semibold">{error.title}</h2>
        <p className="text-sm">{error.message}</p>
        {error.detail ? <p className="text-xs opacity-70">{error.detail}</p> : null}
        <button type="button" className={`${BUTTON_NEUTRAL} mt-2`} onClick={onRetry}>
          {intl.formatMessage({ id: 'diffPanel.retryDiff', defaultMessage: 'Retry diff' })}
        </button>
      </section>
    );
  }

  return null;
}
