// The history guide: how to work with the list, until the person hides it.
import { useIntl } from 'react-intl';
import { useLayoutStore } from '../../shared/layout/layoutStore';

export function HistoryGuide() {
  const t = useIntl().formatMessage;
  const showHelp = useLayoutStore((s) => s.historyPanelShowHelp);
  if (!showHelp) return null;
  return (
    <section
      className="flex w-full items-start gap-3 rounded-md border border-accent/30 bg-accent/5 p-2"
      data-testid="history-guide"
      aria-label={t({ id: 'historyPanel.guide.title', defaultMessage: 'Working with the history' })}
    >
      <div className="min-w-0 flex-1">
        <p className="font-semibold">{t({ id: 'historyPanel.guide.title', defaultMessage: 'Working with the history' })}</p>
        <ul className="mt-1 grid grid-cols-[repeat(auto-fit,minmax(16rem,1fr))] gap-x-4 gap-y-0.5 text-text-muted">
          <li>{t({ id: 'historyPanel.guide.contextActions', defaultMessage: 'Right-click a commit for cherry-pick, revert, reset, tags and compare.' })}</li>
          <li>{t({ id: 'historyPanel.guide.filter', defaultMessage: 'Press / to filter by summary, author or ref; Enter steps through the matches.' })}</li>
          <li>
            {t({
              id: 'historyPanel.guide.dragMerge',
              defaultMessage: 'Drag a branch badge or a commit handle onto another commit to preview a guarded merge.',
            })}
          </li>
          <li>{t({ id: 'historyPanel.guide.compare', defaultMessage: 'Shift-click a second commit, or press B, to compare a range.' })}</li>
        </ul>
      </div>
      <button
        type="button"
        data-testid="history-guide-close"
        className="shrink-0 rounded border border-border px-1.5 py-0.5 hover:bg-surface-hover"
        aria-label={t({ id: 'historyPanel.guide.hide', defaultMessage: 'Hide the history guide' })}
        title={t({ id: 'historyPanel.guide.hide', defaultMessage: 'Hide the history guide' })}
        onClick={() => useLayoutStore.getState().actions.setHistoryPanelShowHelp(false)}
      >
        ×
      </button>
    </section>
  );
}
