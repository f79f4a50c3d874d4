// The history panel's sizes: the list's columns, the graph beside or above it, and the time
// minimap at its side.
import { useMemo } from 'react';
import type { HistoryEntry } from '../../session/history/historyEntries';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import type { GraphLayout } from '../graph/graphLayout';
import { fitVerticalColumns, horizontalGraphHeight, minimapWidthFor, NARROW_LIST_WIDTH, verticalGraphWidths } from './historyPanelModel';
import { useElementSize } from './historyPanelHooks';
import { useHistoryStrip } from './HistoryStrip';
import { minimapView } from './minimapModel';

// Column widths: the refs and graph columns give way to the summary in a narrow list.
export function useColumnWidths(layout: GraphLayout, horizontal: boolean) {
  const layoutMode = useLayoutStore((s) => s.layoutMode);
  const historyGraphWidth = useLayoutStore((s) => s.historyGraphWidth);
  const columns = useLayoutStore((s) => s.historyVisibleColumns);
  const [listRef, listSize] = useElementSize<HTMLDivElement>();
  const strip = useHistoryStrip(layout, listSize.width, horizontal);
  const vertical = verticalGraphWidths(layout.maxLane, historyGraphWidth, columns.graph);
  const fitted = fitVerticalColumns(listSize.width, columns.refs ? 240 : 0, vertical.column, layoutMode === 'custom' ? historyGraphWidth : 0);
  const refsWidth = columns.refs ? (horizontal ? 196 : fitted.refs) : 0;
  const graphColumn = fitted.graph;
  const narrowList = !horizontal && listSize.width > 0 && listSize.width < NARROW_LIST_WIDTH;
  const graphOffset = horizontal ? 0 : graphColumn;
  const stripHeight = horizontalGraphHeight(layout.height, historyGraphWidth);
  return { listRef, listSize, strip, vertical, refsWidth, graphColumn, narrowList, graphOffset, stripHeight };
}

// The minimap runs from the graph's start to now, over the visible entries.
export function useMinimap(visible: HistoryEntry[], horizontal: boolean) {
  const timeline = useLayoutStore((s) => s.historyVisibleColumns.timeline);
  const timelineWidth = useLayoutStore((s) => s.timelineWidth);
  const selectedCommitId = useHistory((s) => s.selectedCommitId);
  const compareBaseCommitId = useHistory((s) => s.compareBaseCommitId);
  const repoEpoch = useHistory((s) => s.repoEpoch);
  const commitDistribution = useHistory((s) => s.commitDistribution);
  const minimap = useMemo(
    () =>
      horizontal || !timeline
        ? null
        : minimapView({
            visible,
            repoEpoch,
            nowSeconds: Math.floor(Date.now() / 1000),
            selectedCommitId,
            compareBaseCommitId,
            distribution: commitDistribution,
          }),
    [horizontal, timeline, visible, repoEpoch, selectedCommitId, compareBaseCommitId, commitDistribution],
  );
  return { minimap, minimapWidth: minimapWidthFor(timelineWidth) };
}
