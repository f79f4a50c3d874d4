// The row of controls over the list: the scope it shows, the stack, safety, legend, layout and guide
// buttons, and what a focused stack hides.
import { useIntl } from 'react-intl';
import { useHistory } from '../../session/history/historyStore';
import { useRepo } from '../../session/pageSession';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import type { FocusedStack, StackAnalysis } from '../../rewrite';
import type { useHistoryPopovers } from './historyPanelHooks';
import { shortRefName } from './historyPanelModel';

export interface HistoryToolbarProps {
  stack: StackAnalysis;
  popovers: ReturnType<typeof useHistoryPopovers>;
  focusedStack: FocusedStack | null;
  /** Rows shown, and rows the text filter alone would show. */
  shown: number;
  textShown: number;
  onToggleStackFocus: () => void;
}

const toggleClass = (on: boolean) => `rounded border px-2 py-1 ${on ? 'border-accent bg-accent/10 text-accent' : 'border-border hover:bg-surface-hover'}`;
const riskClass = (risk: StackAnalysis['risk']) =>
  risk === 'high' ? 'border-danger/50 text-danger' : risk === 'medium' ? 'border-warning/50 text-warning' : 'border-branch-border text-branch';

export function HistoryToolbar({ stack, popovers, focusedStack, shown, textShown, onToggleStackFocus }: HistoryToolbarProps) {
  const t = useIntl().formatMessage;
  const scopeAll = useHistory((s) => s.currentRevision) === 'ALL';
  const head = useRepo((s) => s.head);
  const safetyOpen = useLayoutStore((s) => s.historySafetyTimelineOpen);
  const showHelp = useLayoutStore((s) => s.historyPanelShowHelp);
  const presentation = useLayoutStore((s) => s.workspacePresentationMode);
  const { stackOpen, setStackOpen, legendOpen, setLegendOpen, layoutOpen, setLayoutOpen, closePopovers } = popovers;
  // A popover's button opens it alone, or closes it.
  const toggle = (open: boolean, set: (open: boolean) => void) => () => {
    closePopovers();
    set(!open);
  };
  return (
    <>
      <div className="min-w-0" data-testid="scope-banner" data-scope={scopeAll ? 'all' : 'current'}>
        <p className="font-semibold">
          {scopeAll
            ? t({ id: 'historyPanel.scope.viewingAll.title', defaultMessage: 'Viewing all branches' })
            : t({ id: 'historyPanel.scope.viewingCurrent.title', defaultMessage: 'Viewing current branch only' })}
        </p>
        <p className="text-text-muted">
          {scopeAll
            ? t({ id: 'historyPanel.scope.viewingAll.detail', defaultMessage: 'History is showing commits from every reachable branch and remote ref.' })
            : t(
                { id: 'historyPanel.scope.viewingCurrent.detail', defaultMessage: 'History is focused on {ref}.' },
                { ref: head ? shortRefName(head) : 'HEAD' },
              )}
        </p>
      </div>
      <button
        type="button"
        className="rounded border border-border px-2 py-1 hover:bg-surface-hover"
        onClick={() => void useHistory.getState().setRevision(scopeAll ? 'HEAD' : 'ALL')}
      >
        {scopeAll
          ? t({ id: 'historyPanel.scope.showCurrentOnly', defaultMessage: 'Show current only' })
          : t({ id: 'historyPanel.scope.showAllBranches', defaultMessage: 'Show all branches' })}
      </button>
      <button
        type="button"
        data-testid="stack-button"
        className={`rounded border px-2 py-1 ${riskClass(stack.risk)}`}
        data-history-popover-toggle
        aria-expanded={stackOpen}
        onClick={toggle(stackOpen, setStackOpen)}
      >
        {t({ id: 'historyPanel.stack', defaultMessage: 'Stack' })}
      </button>
      <button
        type="button"
        data-testid="safety-button"
        aria-pressed={safetyOpen}
        className={toggleClass(safetyOpen)}
        onClick={() => useLayoutStore.getState().actions.setHistorySafetyTimelineOpen(!safetyOpen)}
      >
        {t({ id: 'historyPanel.safety', defaultMessage: 'Safety' })}
      </button>
      <button
        type="button"
        data-testid="history-legend-button"
        data-history-popover-toggle
        aria-expanded={legendOpen}
        className={toggleClass(legendOpen)}
        onClick={toggle(legendOpen, setLegendOpen)}
      >
        {t({ id: 'historyPanel.legend', defaultMessage: 'Legend' })}
      </button>
      <button
        type="button"
        data-testid="history-layout-button"
        data-history-popover-toggle
        aria-expanded={layoutOpen}
        className={toggleClass(layoutOpen)}
        onClick={toggle(layoutOpen, setLayoutOpen)}
      >
        {t({ id: 'historyPanel.layout', defaultMessage: 'Layout' })}
      </button>
      {!showHelp && presentation !== 'clean' ? (
        <button
          type="button"
          data-testid="history-guide-button"
          className="rounded border border-border px-2 py-1 hover:bg-surface-hover"
          title={t({ id: 'historyPanel.guide.show', defaultMessage: 'Show the history guide' })}
          onClick={() => useLayoutStore.getState().actions.setHistoryPanelShowHelp(true)}
        >
          {t({ id: 'historyPanel.guide.label', defaultMessage: 'History guide' })}
        </button>
      ) : null}
      {focusedStack ? (
        focusedStack.focusedIds.size > 0 ? (
          <>
            <span className="rounded bg-surface-muted px-1.5 py-0.5" data-testid="stack-badge">
              {t({ id: 'historyPanel.focusedStack.count', defaultMessage: 'Focused stack {visible} / {total}' }, { visible: shown, total: textShown })}
            </span>
            <span className="text-text-muted">
              {t({ id: 'historyPanel.focusedStack.hidden', defaultMessage: '{count} hidden outside stack' }, { count: focusedStack.hiddenCount })}
            </span>
            <button type="button" className="rounded border border-border px-1.5" onClick={onToggleStackFocus}>
              {t({ id: 'historyPanel.focusedStack.clear', defaultMessage: 'Clear stack filter' })}
            </button>
          </>
        ) : (
          <span className="text-warning">{t({ id: 'historyPanel.focusedStack.notLoaded', defaultMessage: 'Focused stack endpoints not loaded' })}</span>
        )
      ) : null}
    </>
  );
}
