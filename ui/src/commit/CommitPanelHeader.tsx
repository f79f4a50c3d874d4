// The commit panel's top: the detached-HEAD warning, the title with the mode and view switches and
// the change count, and in the studio mode a summary of what is staged and under review.
import { useIntl } from 'react-intl';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { LtrData } from '../shared/DataText';
import { SECTION_BUTTON } from './ChangeSection';

export function DetachedHeadAlert() {
  const intl = useIntl();
  return (
    <div role="alert" className="rounded border border-warning/60 bg-warning/10 px-2 py-1.5 text-xs">
      <p className="font-semibold">{intl.formatMessage({ id: 'warning.detachedHead.title', defaultMessage: 'Detached HEAD' })}</p>
      <p className="text-text-muted">
        {intl.formatMessage({ id: 'warning.detachedHead.desc', defaultMessage: 'You are in a detached state. Commits will not belong to any branch.' })}
      </p>
    </div>
  );
}

export function CommitPanelHeader({ changeCount }: { changeCount: number }) {
  const intl = useIntl();
  const viewMode = useLayoutStore((s) => s.commitPanelViewMode);
  const panelMode = useLayoutStore((s) => s.commitPanelMode);
  const layout = useLayoutStore.getState().actions;
  return (
    <header className="flex flex-wrap items-center gap-2 text-sm">
      <h2 className="min-w-fit flex-1 whitespace-nowrap font-semibold">
        {panelMode === 'studio'
          ? intl.formatMessage({ id: 'commitPanel.studio.title', defaultMessage: 'Review Studio' })
          : intl.formatMessage({ id: 'app.commit.title', defaultMessage: 'Commit' })}
      </h2>
      <div role="group" className="flex shrink-0 overflow-hidden rounded border border-border text-[11px]">
        {(['compact', 'studio'] as const).map((mode) => (
          <button
            key={mode}
            type="button"
            aria-pressed={panelMode === mode}
            className={`px-1.5 py-0.5 ${panelMode === mode ? 'bg-accent text-accent-contrast' : 'hover:bg-surface-hover'}`}
            onClick={() => layout.setCommitPanelMode(mode)}
          >
            {mode === 'compact'
              ? intl.formatMessage({ id: 'commitPanel.mode.compact', defaultMessage: 'Compact' })
              : intl.formatMessage({ id: 'commitPanel.mode.studio', defaultMessage: 'Studio' })}
          </button>
        ))}
      </div>
      <button
        type="button"
        className={SECTION_BUTTON}
        title={intl.formatMessage({ id: 'commitPanel.view.toggle', defaultMessage: 'Toggle tree view' })}
        onClick={() => layout.setCommitPanelViewMode(viewMode === 'tree' ? 'list' : 'tree')}
      >
        {viewMode === 'tree'
          ? intl.formatMessage({ id: 'commitPanel.view.showList', defaultMessage: 'Show changes as list' })
          : intl.formatMessage({ id: 'commitPanel.view.showTree', defaultMessage: 'Show changes as tree' })}
      </button>
      <LtrData data-testid="change-count" className="rounded bg-surface-hover px-1.5 text-xs">
        {changeCount}
      </LtrData>
    </header>
  );
}

export interface StudioSummaryProps {
  stagedCount: number;
  unstagedCount: number;
  activeReview: string | null | undefined;
}

export function StudioSummary({ stagedCount, unstagedCount, activeReview }: StudioSummaryProps) {
  const intl = useIntl();
  return (
    <div data-testid="studio-summary" className="rounded border border-border p-2 text-xs">
      <p className="font-semibold">{intl.formatMessage({ id: 'commitPanel.studio.title', defaultMessage: 'Review Studio' })}</p>
      <p className="text-text-muted">{intl.formatMessage({ id: 'commitPanel.studio.lead', defaultMessage: 'Curate the next commit with more context.' })}</p>
      <p className="text-text-muted">
        {intl.formatMessage({
          id: 'commitPanel.studio.hint',
          defaultMessage: 'Open a file to review its diff, then stage exactly what belongs in this commit.',
        })}
      </p>
      <p className="mt-1 flex gap-3">
        <span>
          {intl.formatMessage({ id: 'commitPanel.studio.staged', defaultMessage: 'Staged' })} <LtrData>{stagedCount}</LtrData>
        </span>
        <span>
          {intl.formatMessage({ id: 'commitPanel.studio.unstaged', defaultMessage: 'Unstaged' })} <LtrData>{unstagedCount}</LtrData>
        </span>
      </p>
      <p>
        {intl.formatMessage({ id: 'commitPanel.studio.activeReview', defaultMessage: 'Active review:' })}{' '}
        {activeReview ? (
          <LtrData>{activeReview}</LtrData>
        ) : (
          intl.formatMessage({ id: 'commitPanel.studio.noFileSelected', defaultMessage: 'No file selected yet' })
        )}
      </p>
    </div>
  );
}
