// The diff panel's bar: which file, the semantic and view switches, copy, and discarding the file;
// and the notice shown while the semantic view falls back to the standard diff.
import { useIntl } from 'react-intl';
import { LtrData } from '../../shared/DataText';
import type { SemanticState } from './diffPanelModel';
import { DISCARD_FILE_LABEL, DISCARD_FILE_QUESTION } from './DiffDiscardDialogs';

export const SMALL_BUTTON = 'rounded border border-border px-2 py-0.5 text-xs hover:bg-surface-hover disabled:opacity-50';

export function DiffPanelHeader({
  path,
  semantic,
  semanticDisplay,
  viewMode,
  onToggleSemantic,
  onViewMode,
  onCopy,
  onDiscardFile,
}: {
  path: string;
  semantic: boolean;
  semanticDisplay: boolean;
  viewMode: 'split' | 'unified';
  onToggleSemantic(): void;
  onViewMode(mode: 'split' | 'unified'): void;
  onCopy(): void;
  /** Absent when the file has no unstaged change to discard. */
  onDiscardFile?: () => void;
}) {
  const intl = useIntl();
  return (
    <header className="flex flex-wrap items-center gap-2 border-b border-border px-3 py-2 text-sm">
      <LtrData className="max-w-[300px] truncate font-mono" title={path} data-testid="diff-path">
        {path}
      </LtrData>
      {semanticDisplay ? (
        <span className="rounded bg-accent/15 px-1.5 text-[10px] font-semibold text-accent">
          {intl.formatMessage({ id: 'diffPanel.badge.semantic', defaultMessage: 'SEMANTIC' })}
        </span>
      ) : null}
      <span className="cursor-help opacity-60" title={intl.formatMessage({ id: 'diffPanel.semantic.helpTitle', defaultMessage: 'Semantic Mode (Logic Diff)' })}>
        ?
      </span>
      <button
        type="button"
        className={SMALL_BUTTON}
        aria-pressed={semantic}
        onClick={onToggleSemantic}
        title={
          semantic
            ? intl.formatMessage({ id: 'diffPanel.toggle.standard.title', defaultMessage: 'Switch to Standard Git Diff' })
            : intl.formatMessage({ id: 'diffPanel.toggle.semantic.title', defaultMessage: 'Enable Semantic Diff (Logic Awareness)' })
        }
      >
        {semantic
          ? intl.formatMessage({ id: 'diffPanel.toggle.semanticMode', defaultMessage: 'Semantic Mode' })
          : intl.formatMessage({ id: 'diffPanel.toggle.standard', defaultMessage: 'Standard' })}
      </button>
      <span className="opacity-60">{intl.formatMessage({ id: 'diffPanel.view', defaultMessage: 'View' })}</span>
      <button
        type="button"
        className={SMALL_BUTTON}
        aria-pressed={viewMode === 'unified'}
        title={intl.formatMessage({ id: 'diffPanel.view.unifiedTitle', defaultMessage: 'Unified View' })}
        onClick={() => onViewMode('unified')}
      >
        {intl.formatMessage({ id: 'diffPanel.view.unified', defaultMessage: 'Unified' })}
      </button>
      <button
        type="button"
        className={SMALL_BUTTON}
        aria-pressed={viewMode === 'split'}
        title={intl.formatMessage({ id: 'diffPanel.view.splitTitle', defaultMessage: 'Split View' })}
        onClick={() => onViewMode('split')}
      >
        {intl.formatMessage({ id: 'diffPanel.view.split', defaultMessage: 'Split' })}
      </button>
      <button
        type="button"
        className={SMALL_BUTTON}
        onClick={onCopy}
        title={
          semanticDisplay
            ? intl.formatMessage({ id: 'diffPanel.copy.semanticDiff', defaultMessage: 'Copy semantic diff' })
            : intl.formatMessage({ id: 'diffPanel.copy.standardPatch', defaultMessage: 'Copy standard patch' })
        }
      >
        {semanticDisplay
          ? intl.formatMessage({ id: 'diffPanel.copy.semanticDiff', defaultMessage: 'Copy semantic diff' })
          : intl.formatMessage({ id: 'diffPanel.copy.patch', defaultMessage: 'Copy patch' })}
      </button>
      {onDiscardFile ? (
        <button type="button" className={`${SMALL_BUTTON} text-danger`} title={intl.formatMessage(DISCARD_FILE_QUESTION, { path })} onClick={onDiscardFile}>
          {intl.formatMessage(DISCARD_FILE_LABEL)}
        </button>
      ) : null}
    </header>
  );
}

export function SemanticNotice({ semantic, state }: { semantic: boolean; state: SemanticState }) {
  const intl = useIntl();
  if (!semantic || (state !== 'fallback' && state !== 'unavailable')) return null;
  const semanticState = state;
  return (
    <div className="flex items-center gap-2 border-b border-border bg-warning/10 px-3 py-1.5 text-xs" data-testid="semantic-notice" data-state={semanticState}>
      <span className="rounded bg-warning/25 px-1.5 font-semibold">
        {semanticState === 'fallback'
          ? intl.formatMessage({ id: 'diffPanel.semantic.fallback.title', defaultMessage: 'Semantic fallback' })
          : intl.formatMessage({ id: 'diffPanel.semantic.unavailable.title', defaultMessage: 'Semantic unavailable' })}
      </span>
      <span>
        {semanticState === 'fallback'
          ? intl.formatMessage({
              id: 'diffPanel.semantic.fallback.message',
              defaultMessage: 'Semantic diff is not available for this change. Showing standard Git diff.',
            })
          : intl.formatMessage({
              id: 'diffPanel.semantic.unavailable.message',
              defaultMessage: 'Semantic diff is temporarily unavailable. Showing standard Git diff.',
            })}
      </span>
    </div>
  );
}
