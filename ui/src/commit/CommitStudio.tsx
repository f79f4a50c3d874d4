// The full-screen Commit Studio: a header with what is under review and the counts, the changes
// beside a large diff of the reviewed file, and the composer along the bottom.
import { lazy, Suspense } from 'react';
import { useIntl } from 'react-intl';
import { INDEX_REVISION } from '../session/diff/diffRequests';
import { useActiveDiff } from '../session/diff/activeDiffStore';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { LtrData } from '../shared/DataText';
import { useStatus } from '../session/status/statusStore';
import { studioReview } from './codeStageModel';
import { loadDiffPanel } from '../diff';

const CommitPanel = lazy(() => import('./CommitPanel'));
const CommitComposer = lazy(() => import('./CommitComposer'));
const DiffPanel = lazy(() => loadDiffPanel().then((module) => ({ default: module.DiffPanel })));

export function CommitStudio() {
  const intl = useIntl();
  const activeDiff = useActiveDiff((s) => s.activeDiff);
  const selectedPath = useStatus((s) => s.selectedPath);
  const selectedStaged = useStatus((s) => s.selectedStaged);
  const changes = useStatus((s) => s.changes);
  const review = studioReview(activeDiff, selectedPath, selectedStaged, INDEX_REVISION);
  const staged = changes.filter((change) => change.staged).length;
  const unstaged = changes.filter((change) => !change.staged).length;
  const loading = <p className="p-3 text-xs text-text-muted">{intl.formatMessage({ id: 'app.loading.diff', defaultMessage: 'Loading diff...' })}</p>;

  return (
    <div data-testid="commit-studio" className="flex h-full min-h-0 flex-col bg-bg text-text">
      <header className="flex flex-wrap items-center gap-x-4 gap-y-1 border-b border-border px-4 py-2">
        <div className="min-w-0 flex-1 basis-72">
          <h2 className="text-base font-semibold">{intl.formatMessage({ id: 'codeStage.studio.title', defaultMessage: 'Commit Studio' })}</h2>
          <p className="text-xs text-text-muted">
            {intl.formatMessage({ id: 'codeStage.studio.lead', defaultMessage: 'Full-screen staging, diff review and commit composition.' })}
          </p>
          <p data-testid="studio-reviewing" className="truncate text-xs" title={review?.path}>
            {review
              ? intl.formatMessage(
                  { id: 'codeStage.studio.reviewing', defaultMessage: 'Reviewing {path}' },
                  { path: <LtrData key="path">{review.path}</LtrData> },
                )
              : intl.formatMessage({ id: 'codeStage.studio.selectHint', defaultMessage: 'Select a changed file to open its diff in the review area.' })}
          </p>
        </div>
        <span data-testid="studio-counts" className="flex shrink-0 gap-2 text-xs">
          <span className="rounded bg-success/15 px-1.5 py-0.5">
            {intl.formatMessage({ id: 'codeStage.studio.stagedCount', defaultMessage: '{count} staged' }, { count: staged })}
          </span>
          <span className="rounded bg-warning/15 px-1.5 py-0.5">
            {intl.formatMessage({ id: 'codeStage.studio.unstagedCount', defaultMessage: '{count} unstaged' }, { count: unstaged })}
          </span>
        </span>
        <button
          type="button"
          data-testid="studio-compact"
          className="shrink-0 rounded border border-border px-2 py-1 text-xs hover:bg-surface-hover"
          onClick={() => useLayoutStore.getState().actions.setCommitPanelMode('compact')}
        >
          {intl.formatMessage({ id: 'commitPanel.mode.compact', defaultMessage: 'Compact' })}
        </button>
      </header>
      <div className="flex min-h-0 flex-1">
        <div data-testid="studio-changes" className="flex min-h-0 w-[clamp(18rem,32%,28rem)] shrink-0 flex-col overflow-auto border-e border-border">
          <Suspense fallback={null}>
            <CommitPanel hideComposer />
          </Suspense>
        </div>
        <section data-testid="studio-review" className="flex min-h-0 min-w-0 flex-1 flex-col">
          <div className="flex items-center gap-2 border-b border-border px-3 py-1.5 text-xs">
            <span className="font-semibold">{intl.formatMessage({ id: 'codeStage.studio.reviewDiff', defaultMessage: 'Review diff' })}</span>
            {review ? (
              <LtrData className="min-w-0 flex-1 truncate font-mono" title={review.path}>
                {review.path}
              </LtrData>
            ) : (
              <span className="min-w-0 flex-1 text-text-muted">
                {intl.formatMessage({ id: 'codeStage.studio.noFile', defaultMessage: 'No file selected' })}
              </span>
            )}
            <span className="shrink-0 rounded bg-surface-hover px-1.5 text-[10px] uppercase tracking-wide text-text-muted">
              {intl.formatMessage({ id: 'codeStage.studio.largeView', defaultMessage: 'Large view' })}
            </span>
          </div>
          <div className="min-h-0 flex-1 overflow-auto">
            {review ? (
              <Suspense fallback={loading}>
                <DiffPanel key={`${review.path}:${review.newSha ?? ''}`} path={review.path} oldSha={review.oldSha} newSha={review.newSha} />
              </Suspense>
            ) : null}
          </div>
        </section>
      </div>
      <div data-testid="studio-composer" className="shrink-0 border-t border-border px-4 pb-2" style={{ height: 'clamp(17rem, 30vh, 24rem)' }}>
        <Suspense fallback={null}>
          <CommitComposer variant="studio" />
        </Suspense>
      </div>
    </div>
  );
}
