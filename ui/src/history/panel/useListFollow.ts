// What follows the history list: the rows beyond the held window load on reach, the graph or the
// strip scrolls with the list, and a new selection brings its banner into view.
import { useCallback, useEffect, useMemo, useRef, type RefObject } from 'react';
import type { HistoryEntry } from '../../session/history/historyEntries';
import { useHistory } from '../../session/history/historyStore';
import type { CommitGraphHandle } from '../graph/CommitGraph';
import { compareDistance } from './historyPanelModel';
import { listingPositionOfRow } from './listPlacement';
import { matchReasons } from './panelControls';
import type { useRowBadges } from './useRowBadges';

export interface ListScrollInput {
  horizontal: boolean;
  rowHeight: number;
  visibleCount: number;
  leadingRows: number;
  wipRows: number;
  stripElement: RefObject<HTMLDivElement | null>;
}

export function useListScroll({ horizontal, rowHeight, visibleCount, leadingRows, wipRows, stripElement }: ListScrollInput) {
  const graphRef = useRef<CommitGraphHandle>(null);
  const visibleCountRef = useRef(visibleCount);
  visibleCountRef.current = visibleCount;
  const onBeyondWindow = useCallback(
    (row: number) => void useHistory.getState().loadAt(listingPositionOfRow(row, { leadingRows, wipRows })),
    [leadingRows, wipRows],
  );
  // `top` is the list's scroll position over the held rows, which the graph draws.
  const onListScroll = useCallback(
    (list: HTMLDivElement, top: number, jumped: boolean) => {
      if (!horizontal) graphRef.current?.setScrollTop(top, jumped);
      else if (stripElement.current) {
        const held = visibleCountRef.current * rowHeight - list.clientHeight;
        const fraction = held > 0 ? Math.min(1, Math.max(0, top / held)) : 0;
        stripElement.current.scrollLeft = fraction * (stripElement.current.scrollWidth - stripElement.current.clientWidth);
      }
    },
    [horizontal, rowHeight, stripElement],
  );
  return { graphRef, onBeyondWindow, onListScroll };
}

export interface SelectionInput {
  visible: HistoryEntry[];
  visibleIds: string[];
  filter: string;
  splitBadges: ReturnType<typeof useRowBadges>['splitBadges'];
}

export function useSelectionFocus({ visible, visibleIds, filter, splitBadges }: SelectionInput) {
  const selectedCommitId = useHistory((s) => s.selectedCommitId);
  const compareBaseCommitId = useHistory((s) => s.compareBaseCommitId);
  const distance = compareDistance(visibleIds, selectedCommitId, compareBaseCommitId);
  const selectedIndex = selectedCommitId ? visibleIds.indexOf(selectedCommitId) : -1;
  const selectedEntry = selectedIndex >= 0 ? visible[selectedIndex] : undefined;
  const reasons = useMemo(() => {
    if (!selectedEntry || filter.trim() === '') return null;
    const shown = new Set(splitBadges(selectedEntry.refs).shown.map((badge) => badge.fullRef));
    return matchReasons(
      selectedEntry,
      filter,
      selectedEntry.refs.filter((ref) => shown.has(ref)),
      selectedEntry.refs.filter((ref) => !shown.has(ref)),
    );
  }, [selectedEntry, filter, splitBadges]);

  // The banners scroll within part of a short panel: a new selection brings its banner into view.
  const bannersRef = useRef<HTMLDivElement>(null);
  const selectionBannerRef = useRef<HTMLDivElement>(null);
  const selectionShown = selectedEntry !== undefined;
  useEffect(() => {
    const scroller = bannersRef.current;
    const banner = selectionBannerRef.current;
    if (!scroller || !banner) return;
    const box = banner.getBoundingClientRect();
    const view = scroller.getBoundingClientRect();
    if (box.top < view.top) scroller.scrollTop -= view.top - box.top;
    else if (box.bottom > view.bottom) scroller.scrollTop += Math.min(box.bottom - view.bottom, box.top - view.top);
  }, [selectedCommitId, selectionShown]);

  return { distance, selectedIndex, selectedEntry, reasons, bannersRef, selectionBannerRef };
}
