// The compare base: which commit it is, whether the filter hides it, how far the selection is from
// it, and the ways to reach, swap or drop it.
import { useIntl } from 'react-intl';
import { useHistory } from '../../session/history/historyStore';
import { WIP_NODE_ID } from '../../session/history/historyEntries';
import { compareDistanceMessage } from './historyPanelModel';

export interface CompareBannerProps {
  visibleIds: readonly string[];
  distance: { count: number; direction: 'newer' | 'older' } | null;
  onGoTo: (id: string) => void;
  onSwap: () => void;
}

export function CompareBanner({ visibleIds, distance, onGoTo, onSwap }: CompareBannerProps) {
  const t = useIntl().formatMessage;
  const compareBaseCommitId = useHistory((s) => s.compareBaseCommitId);
  const entries = useHistory((s) => s.entries);
  const entry = compareBaseCommitId ? entries.find((candidate) => candidate.id === compareBaseCommitId) : undefined;
  const selectedCommitId = useHistory((s) => s.selectedCommitId);
  if (!compareBaseCommitId || !entry) return null;
  const shown = visibleIds.includes(entry.id);
  return (
    <div className="flex w-full items-center gap-2" data-testid="compare-banner">
      <span className="font-semibold">{t({ id: 'historyPanel.compareBase', defaultMessage: 'Compare base' })}</span>
      <span className="min-w-0 truncate">{entry.summary}</span>
      <code className="font-mono text-text-muted">{entry.id.slice(0, 7)}</code>
      {!shown ? <span className="text-warning">{t({ id: 'historyPanel.compareBase.hiddenByFilter', defaultMessage: 'Hidden by filter' })}</span> : null}
      {distance ? (
        <span className="text-text-muted" data-testid="compare-distance">
          {t(compareDistanceMessage(distance), { count: distance.count })}
        </span>
      ) : null}
      <button type="button" className="ml-auto rounded border border-border px-1.5" onClick={() => onGoTo(entry.id)}>
        {shown
          ? t({ id: 'historyPanel.compareBase.goTo', defaultMessage: 'Go to base' })
          : t({ id: 'historyPanel.compareBase.reveal', defaultMessage: 'Reveal base' })}
      </button>
      <button type="button" className="rounded border border-border px-1.5" disabled={selectedCommitId === WIP_NODE_ID} onClick={onSwap}>
        {t({ id: 'historyPanel.actions.swap', defaultMessage: 'Swap' })}
      </button>
      <button type="button" className="rounded border border-border px-1.5" onClick={() => useHistory.getState().clearCompareBase()}>
        {t({ id: 'historyPanel.actions.clear', defaultMessage: 'Clear' })}
      </button>
    </div>
  );
}
