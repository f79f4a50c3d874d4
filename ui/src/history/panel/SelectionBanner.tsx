// The selected commit: its place in the listing, its hash, its distance from the compare base, why
// it matches the filter, and what the person can do next.
import type { RefObject } from 'react';
import { useIntl } from 'react-intl';
import { useHistory } from '../../session/history/historyStore';
import { windowStart, WIP_NODE_ID, type HistoryEntry } from '../../session/history/historyEntries';
import { LtrData } from '../../shared/DataText';
import { COLUMN_LABELS } from './ColumnMenu';
import { compareDistanceMessage } from './historyPanelModel';
import type { MatchReasons } from './panelControls';
import { latestTarget, matchedRefsMessage, selectionHelp, selectionPosition } from './selectionBannerModel';

export interface SelectionBannerProps {
  bannerRef: RefObject<HTMLDivElement | null>;
  entry: HistoryEntry;
  selectedIndex: number;
  leadingRows: number;
  listedRows: number;
  distance: { count: number; direction: 'newer' | 'older' } | null;
  reasons: MatchReasons | null;
  visibleIds: readonly string[];
  onSelect: (id: string) => void;
}

const reasonClass = 'rounded bg-warning/20 px-1';

export function SelectionBanner({ bannerRef, entry, selectedIndex, leadingRows, listedRows, distance, reasons, visibleIds, onSelect }: SelectionBannerProps) {
  const t = useIntl().formatMessage;
  const compareBaseCommitId = useHistory((s) => s.compareBaseCommitId);
  const entries = useHistory((s) => s.entries);
  const atListingStart = windowStart(entries) === 0;
  const latest = () => {
    const target = latestTarget(windowStart(useHistory.getState().entries), visibleIds);
    if (target && 'edge' in target) void useHistory.getState().jumpTo(target);
    else if (target) onSelect(target.select);
  };
  return (
    <div ref={bannerRef} className="flex w-full flex-wrap items-center gap-x-2 gap-y-1" data-testid="selection-banner">
      <span className="font-semibold">{t({ id: 'historyPanel.selection.selectedCommit', defaultMessage: 'Selected commit' })}</span>
      <LtrData className="rounded bg-surface-muted px-1.5 py-0.5 tabular-nums" data-testid="selection-position">
        {selectionPosition(leadingRows, selectedIndex, listedRows)}
      </LtrData>
      {entry.id !== WIP_NODE_ID ? (
        <code className="font-mono text-text-muted">
          <LtrData>{entry.id.slice(0, 7)}</LtrData>
        </code>
      ) : null}
      {distance ? <span className="text-text-muted">{t(compareDistanceMessage(distance), { count: distance.count })}</span> : null}
      {reasons ? (
        <span className="flex flex-wrap items-center gap-1" data-testid="selection-matched-in">
          <span className="text-text-muted">{t({ id: 'historyPanel.selection.matchedIn', defaultMessage: 'Matched in' })}</span>
          {reasons.summary ? <span className={reasonClass}>{t({ id: 'historyPanel.summary', defaultMessage: 'Summary' })}</span> : null}
          {reasons.author ? <span className={reasonClass}>{t(COLUMN_LABELS.author)}</span> : null}
          {reasons.visibleRefs > 0 ? (
            <span className={reasonClass}>{t(matchedRefsMessage('visible', reasons.visibleRefs), { count: reasons.visibleRefs })}</span>
          ) : null}
          {reasons.hiddenRefs > 0 ? (
            <span className={reasonClass}>{t(matchedRefsMessage('hidden', reasons.hiddenRefs), { count: reasons.hiddenRefs })}</span>
          ) : null}
        </span>
      ) : null}
      <span className="ms-auto flex shrink-0 gap-1">
        <button type="button" className="rounded border border-border px-1.5" disabled={selectedIndex === 0 && atListingStart} onClick={latest}>
          {t({ id: 'historyPanel.actions.latest', defaultMessage: 'Latest' })}
        </button>
        {compareBaseCommitId ? (
          <button type="button" className="rounded border border-border px-1.5" onClick={() => useHistory.getState().clearCompareBase()}>
            {t({ id: 'historyPanel.actions.clearCompare', defaultMessage: 'Clear compare' })}
          </button>
        ) : null}
      </span>
      <p className="w-full text-text-muted" data-testid="selection-help">
        {t(selectionHelp(entry.id, compareBaseCommitId, distance !== null))}
      </p>
    </div>
  );
}
