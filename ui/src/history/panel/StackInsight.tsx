// The "Stack" popover: how the current branch relates to its upstream, base and related
// branches, with a stack compare and a focus that only narrows the visible history.
import { useIntl } from 'react-intl';
import type { StackAnalysis } from '../../rewrite';

const RISK_TONE = { high: 'border-danger/50 text-danger', medium: 'border-warning/50 text-warning', low: 'border-branch-border text-branch' } as const;

export interface StackInsightProps {
  stack: StackAnalysis;
  focused: boolean;
  onCompareBase(): void;
  onToggleFocus(): void;
  onAllContext(): void;
  onSafety(): void;
  onClose(): void;
}

export function StackInsight({ stack, focused, onCompareBase, onToggleFocus, onAllContext, onSafety, onClose }: StackInsightProps) {
  const intl = useIntl();
  const t = intl.formatMessage;
  return (
    <div
      role="dialog"
      data-history-popover
      data-testid="stack-insight"
      className="absolute right-3 top-12 z-30 w-96 rounded-lg border border-border bg-surface p-3 text-xs text-text shadow-lg"
    >
      <div className="flex items-start justify-between gap-2">
        <div>
          <p className="font-semibold">{t({ id: 'historyPanel.stackInsight.title', defaultMessage: 'Stack Insight' })}</p>
          <p className="text-text-muted">
            {t({ id: 'historyPanel.stackInsight.subtitle', defaultMessage: 'Branch relationship without virtual-branch magic' })}
          </p>
        </div>
        <span data-testid="stack-risk" className={`rounded border px-1.5 py-0.5 font-semibold ${RISK_TONE[stack.risk]}`}>
          {stack.risk} risk
        </span>
      </div>
      <p className="mt-2 font-semibold" data-testid="stack-summary">
        {stack.summary}
      </p>
      <p className="text-text-muted">{stack.guidance}</p>
      {stack.nodes.length > 0 ? (
        <ul className="mt-2 space-y-1">
          {stack.nodes.map((node) => (
            <li key={node.ref} className="flex items-center gap-2">
              <span className="w-16 shrink-0 uppercase text-text-muted">{node.role}</span>
              <span className="min-w-0 flex-1 truncate">{node.label}</span>
              <span className="text-success">+{node.ahead}</span>
              <span className="text-danger">-{node.behind}</span>
            </li>
          ))}
        </ul>
      ) : (
        <p className="mt-2 text-text-muted">
          {t({
            id: 'historyPanel.stackInsight.empty',
            defaultMessage: 'No branch relationship data is loaded yet. Refresh branches or switch to a named branch.',
          })}
        </p>
      )}
      <div className="mt-3 flex flex-wrap gap-2">
        <button type="button" className="rounded border border-border px-2 py-1" onClick={onCompareBase}>
          {t({ id: 'historyPanel.stackInsight.compareBase', defaultMessage: 'Compare base' })}
        </button>
        <button type="button" className="rounded border border-border px-2 py-1" onClick={onToggleFocus}>
          {focused
            ? t({ id: 'historyPanel.stackInsight.unfocus', defaultMessage: 'Unfocus' })
            : t({ id: 'historyPanel.stackInsight.focus', defaultMessage: 'Focus' })}
        </button>
        <button type="button" className="rounded border border-border px-2 py-1" onClick={onAllContext}>
          {t({ id: 'historyPanel.stackInsight.allContext', defaultMessage: 'All context' })}
        </button>
        <button type="button" data-testid="stack-safety" className="rounded border border-border px-2 py-1" onClick={onSafety}>
          {t({ id: 'historyPanel.stackInsight.safety', defaultMessage: 'Safety' })}
        </button>
        <button type="button" className="ml-auto rounded border border-border px-2 py-1" onClick={onClose}>
          {t({ id: 'historyPanel.actions.close', defaultMessage: 'Close' })}
        </button>
      </div>
    </div>
  );
}
