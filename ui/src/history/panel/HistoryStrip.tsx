// The horizontal graph strip: its controls, and the strip itself with the graph and the time axis
// beneath it. The strip scrolls sideways; its canvas covers only what is in view.
import { useCallback, useEffect, useEffectEvent, useRef, useState } from 'react';
import { useIntl } from 'react-intl';
import { useHistory } from '../../session/history/historyStore';
import { WIP_NODE_ID, type HistoryEntry } from '../../session/history/historyEntries';
import { CommitGraph, type CommitGraphHandle } from '../graph/CommitGraph';
import type { GraphLayout } from '../graph/graphLayout';
import { HorizontalTimeAxis } from '../time/HorizontalTimeAxis';
import { dailyBuckets } from '../time/timeModel';
import { horizontalStripSize, stripCanvasOffset } from './historyPanelModel';
import { stripFocusScroll, stripScrollForKey } from './panelControls';

export type HistoryStripState = ReturnType<typeof useHistoryStrip>;

/** The strip's element, size and scrolling, shared by the strip and the list that drives it. */
export function useHistoryStrip(layout: GraphLayout, listWidth: number, horizontal: boolean) {
  const selectedCommitId = useHistory((s) => s.selectedCommitId);
  const graphRef = useRef<CommitGraphHandle>(null);
  const stripRef = useRef<HTMLDivElement | null>(null);
  const [viewportWidth, setViewportWidth] = useState(0);
  // The strip comes and goes with the orientation, so it is measured whenever it mounts.
  const bindStrip = useCallback((element: HTMLDivElement | null) => {
    stripRef.current = element;
    if (!element) return undefined;
    const measure = () => setViewportWidth(element.clientWidth);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => {
      observer.disconnect();
      stripRef.current = null;
    };
  }, []);
  const size = horizontalStripSize(layout.width, listWidth, viewportWidth);
  const maxScroll = () => {
    const element = stripRef.current;
    return element ? Math.max(0, element.scrollWidth - element.clientWidth) : 0;
  };
  // Brings the selected node into the strip's view, at 42 % of its width.
  const focusSelection = useCallback(
    (always: boolean) => {
      const element = stripRef.current;
      const id = useHistory.getState().selectedCommitId;
      const node = id ? layout.nodesById.get(id) : undefined;
      if (!element || !node) return;
      const target = stripFocusScroll(node.x, element.scrollLeft, element.clientWidth, Math.max(0, element.scrollWidth - element.clientWidth), always);
      if (target !== null) element.scrollTo({ left: target, behavior: 'smooth' });
    },
    [layout],
  );
  // Only a new selection moves the strip; a layout that grows leaves it where the user put it.
  const showSelection = useEffectEvent(() => focusSelection(false));
  useEffect(() => {
    if (horizontal && selectedCommitId) showSelection();
  }, [horizontal, selectedCommitId]);
  // A strip that grows or shrinks without scrolling still draws where its canvas now sits.
  const { content, canvas } = size;
  useEffect(() => {
    const element = stripRef.current;
    if (element) graphRef.current?.setScrollLeft(stripCanvasOffset(element.scrollLeft, { content, canvas }));
  }, [content, canvas]);
  return { graphRef, stripRef, bindStrip, size, maxScroll, focusSelection };
}

export function StripControls({ strip }: { strip: HistoryStripState }) {
  const t = useIntl().formatMessage;
  const selectedCommitId = useHistory((s) => s.selectedCommitId);
  const scrollTo = (left: number) => strip.stripRef.current?.scrollTo({ left, behavior: 'smooth' });
  return (
    <div className="flex shrink-0 flex-wrap items-center gap-2 border-b border-border px-3 py-1 text-xs" data-testid="strip-controls">
      <span className="font-semibold">{t({ id: 'historyPanel.horizontal.title', defaultMessage: 'Horizontal history graph' })}</span>
      <span className="min-w-0 text-text-muted">
        {t({ id: 'historyPanel.horizontal.description', defaultMessage: 'Newest commits on the left, older ones to the right.' })}
      </span>
      <span className="ms-auto flex shrink-0 gap-1">
        <button type="button" className="rounded border border-border px-1.5" disabled={!selectedCommitId} onClick={() => strip.focusSelection(true)}>
          {t({ id: 'historyPanel.actions.focusSelection', defaultMessage: 'Focus selection' })}
        </button>
        <button type="button" className="rounded border border-border px-1.5" onClick={() => scrollTo(0)}>
          {t({ id: 'historyPanel.actions.latest', defaultMessage: 'Latest' })}
        </button>
        <button type="button" className="rounded border border-border px-1.5" onClick={() => scrollTo(strip.maxScroll() / 2)}>
          {t({ id: 'historyPanel.actions.center', defaultMessage: 'Center' })}
        </button>
        <button type="button" className="rounded border border-border px-1.5" onClick={() => scrollTo(strip.maxScroll())}>
          {t({ id: 'historyPanel.actions.oldest', defaultMessage: 'Oldest' })}
        </button>
      </span>
    </div>
  );
}

export interface HistoryStripProps {
  strip: HistoryStripState;
  layout: GraphLayout;
  height: number;
  visible: readonly HistoryEntry[];
  timeRange: { startTime: number; endTime: number } | undefined;
  listWidth: number;
  checkoutNodeId: string | null;
  interactive: boolean;
  onSelect: (id: string) => void;
  onNodeContextMenu: (id: string, at: { x: number; y: number }) => void;
}

export function HistoryStrip({
  strip,
  layout,
  height,
  visible,
  timeRange,
  listWidth,
  checkoutNodeId,
  interactive,
  onSelect,
  onNodeContextMenu,
}: HistoryStripProps) {
  const t = useIntl().formatMessage;
  const selectedCommitId = useHistory((s) => s.selectedCommitId);
  const selectedCommitIds = useHistory((s) => s.selectedCommitIds);
  const compareBaseCommitId = useHistory((s) => s.compareBaseCommitId);
  const commitDistribution = useHistory((s) => s.commitDistribution);
  const [view, setView] = useState({ left: 0, viewport: 0 });
  const { content: stripWidth, canvas: canvasWidth } = strip.size;
  const timestampOf = (id: string | null) => {
    const found = id && id !== WIP_NODE_ID ? visible.find((entry) => entry.id === id) : undefined;
    return found ? Math.floor(found.timestamp / 1000) : undefined;
  };
  return (
    <div
      ref={strip.bindStrip}
      data-testid="history-strip"
      dir="ltr"
      tabIndex={0}
      className="shrink-0 overflow-x-auto overflow-y-hidden border-b border-border"
      style={{ height: height + 64 + 12 }}
      aria-label={t({ id: 'historyPanel.horizontal.title', defaultMessage: 'Horizontal history graph' })}
      onKeyDown={(event) => {
        if (event.altKey || event.ctrlKey || event.metaKey || event.target !== event.currentTarget) return;
        const element = event.currentTarget;
        if (event.key === 'f' || event.key === 'F') strip.focusSelection(true);
        else {
          const target = stripScrollForKey(event.key, element.scrollLeft, element.clientWidth, strip.maxScroll());
          if (target === null) return;
          element.scrollTo({ left: target, behavior: 'smooth' });
        }
        // The strip's keys move the strip, not the list's selection.
        event.preventDefault();
        event.stopPropagation();
      }}
      onScroll={(event) => {
        strip.graphRef.current?.setScrollLeft(stripCanvasOffset(event.currentTarget.scrollLeft, strip.size));
        setView({ left: event.currentTarget.scrollLeft, viewport: event.currentTarget.clientWidth });
      }}
      onWheel={(event) => {
        if (Math.abs(event.deltaY) > Math.abs(event.deltaX) && strip.stripRef.current) strip.stripRef.current.scrollLeft += event.deltaY;
      }}
    >
      {/* The canvas covers only the visible window and stays in it; the graph scrolls inside it. */}
      <div style={{ width: stripWidth }}>
        <div className="sticky left-0" style={{ width: canvasWidth }}>
          <CommitGraph
            ref={strip.graphRef}
            layoutData={layout}
            width={canvasWidth}
            height={height}
            onNodeClick={onSelect}
            onNodeContextMenu={onNodeContextMenu}
            interactive={interactive}
            currentCheckoutNodeId={checkoutNodeId}
            selectedNodeIds={selectedCommitIds}
          />
        </div>
      </div>
      {timeRange ? (
        <HorizontalTimeAxis
          width={stripWidth}
          startTime={timeRange.startTime}
          endTime={timeRange.endTime}
          buckets={commitDistribution.length > 0 ? commitDistribution : dailyBuckets(visible)}
          scrollLeft={view.left}
          viewportWidth={view.viewport || listWidth}
          selectedTimestamp={timestampOf(selectedCommitId)}
          compareBaseTimestamp={timestampOf(compareBaseCommitId)}
          onJump={(time) => void useHistory.getState().jumpToDate(time)}
          onViewportScrollTo={(left, behavior) => strip.stripRef.current?.scrollTo({ left, behavior })}
        />
      ) : null}
    </div>
  );
}
