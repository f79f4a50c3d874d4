// The history workspace: scope, filter, compare base and selection banners over the commit list,
// with the commit graph beside it (vertical) or above it (horizontal). It filters the store's
// entries, lays out the graph and sizes the columns; the parts it composes draw and act.
import { useContext, useEffect, useMemo, useRef, useState, useCallback } from 'react';
import { useHistory } from '../../session/history/historyStore';
import { WIP_NODE_ID } from '../../session/history/historyEntries';
import type { CommitGraphHandle } from '../graph/CommitGraph';
import { createGraphLayoutStream } from '../graph/graphLayout';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { useBranches } from '../../session/refs/referenceStores';
import { useRepo } from '../../session/pageSession';
import { rowTextIsNarrow } from './CommitRow';
import type { HistoryRowListHandle } from './HistoryRowList';
import {
  compareDistance,
  currentCheckoutEntryId,
  effectiveOrientation,
  fitVerticalColumns,
  minimapWidthFor,
  NARROW_LIST_WIDTH,
  horizontalGraphHeight,
  rowHeightFor,
  stripTimeRange,
  verticalGraphWidths,
  visibleEntries,
} from './historyPanelModel';
import { DragMergeDialog } from './DragMergeDialog';
import { usePointerDragMerge } from './pointerDrag';
import { analyzeBranchStack, decideDrop, focusStackEntries } from '../../rewrite';
import { SafetyTimeline } from './SafetyTimeline';
import { StackInsight } from './StackInsight';
import { WorktreeStrip } from './WorktreeStrip';
import { CommitContextMenu } from '../actions/CommitContextMenu';
import { useCommitContextMenu } from '../actions/commitMenuStore';
import { TimeMinimap } from '../time/TimeMinimap';
import { BridgeContext } from '../../shared/contexts';
import { ColumnMenu } from './ColumnMenu';
import { ColumnHeader } from './ColumnHeader';
import { CompareBanner } from './CompareBanner';
import { GitMissingCard, HistoryErrorView } from './HistoryFailure';
import { HistoryFilterBar } from './HistoryFilterBar';
import { HistoryGuide } from './HistoryGuide';
import { HistoryLegend } from './HistoryLegend';
import { HistoryListArea } from './HistoryListArea';
import { HistoryStrip, StripControls, useHistoryStrip } from './HistoryStrip';
import { HistoryToolbar } from './HistoryToolbar';
import { LayoutControls } from './LayoutControls';
import { listingPositionOfRow, listPlacement } from './listPlacement';
import { minimapView } from './minimapModel';
import { SelectionBanner } from './SelectionBanner';
import { useElementSize, useHistoryPopovers, useLayoutShortcuts } from './historyPanelHooks';
import { useHistoryJumps } from './useHistoryJumps';
import { usePanelActions } from './usePanelActions';
import { usePanelKeys } from './usePanelKeys';
import { useRowBadges } from './useRowBadges';
import { useRowPointer } from './useRowPointer';
import { columnMenuPosition, isGitMissingError, matchReasons } from './panelControls';

export interface HistoryPanelProps {
  renderRefContextMenus?: boolean;
  /** Address of the avatar-generation service; remote avatars need one. */
  avatarService?: string;
}

export function HistoryPanel({ avatarService = '' }: HistoryPanelProps) {
  const notify = useToastStore((state) => state.show);
  const layoutMode = useLayoutStore((s) => s.layoutMode);
  const storedOrientation = useLayoutStore((s) => s.graphOrientation);
  const density = useLayoutStore((s) => s.historyDensity);
  const historyGraphWidth = useLayoutStore((s) => s.historyGraphWidth);
  const safetyOpen = useLayoutStore((s) => s.historySafetyTimelineOpen);
  const columns = useLayoutStore((s) => s.historyVisibleColumns);
  const remoteAvatarsEnabled = useLayoutStore((s) => s.remoteAvatarsEnabled);
  const timelineWidth = useLayoutStore((s) => s.timelineWidth);
  const entries = useHistory((s) => s.entries);
  const loading = useHistory((s) => s.loading);
  const error = useHistory((s) => s.error);
  const selectedCommitId = useHistory((s) => s.selectedCommitId);
  const compareBaseCommitId = useHistory((s) => s.compareBaseCommitId);
  const repoEpoch = useHistory((s) => s.repoEpoch);
  const commitDistribution = useHistory((s) => s.commitDistribution);
  const listingSize = useHistory((s) => s.listingSize);
  const head = useRepo((s) => s.head);
  const localDetails = useBranches((s) => s.localDetails);
  const remoteDetails = useBranches((s) => s.remoteDetails);
  const menuOpen = useCommitContextMenu((s) => s.isOpen);
  const bridgeAvailable = useContext(BridgeContext);
  useLayoutShortcuts();

  const orientation = effectiveOrientation(layoutMode, storedOrientation);
  const horizontal = orientation === 'horizontal';
  const rowHeight = rowHeightFor(orientation, density);
  const compactRows = horizontal || density === 'compact';

  // What the list shows: the text filter's matches, narrowed to the focused stack.
  const [filter, setFilter] = useState('');
  const filterInput = useRef<HTMLInputElement>(null);
  const [stackFocused, setStackFocused] = useState(false);
  const popovers = useHistoryPopovers();
  const stack = useMemo(() => analyzeBranchStack(localDetails, remoteDetails, head), [localDetails, remoteDetails, head]);
  const textVisible = useMemo(() => visibleEntries(entries, filter), [entries, filter]);
  const focusedStack = useMemo(() => (stackFocused ? focusStackEntries(textVisible, stack) : null), [stackFocused, textVisible, stack]);
  const visible = focusedStack ? focusedStack.entries : textVisible;
  const visibleIds = useMemo(() => visible.map((entry) => entry.id), [visible]);
  const stackActive = focusedStack !== null && focusedStack.focusedIds.size > 0;
  const filterActive = filter.trim() !== '' || stackActive;

  const timeRange = useMemo(
    () => (horizontal ? stripTimeRange(visible, repoEpoch, Math.floor(Date.now() / 1000)) : undefined),
    [horizontal, visible, repoEpoch],
  );
  // Streamed entries extend the list: the layout continues from its last pass.
  const [layoutStream] = useState(createGraphLayoutStream);
  const layout = useMemo(
    () => layoutStream(visible, orientation, timeRange, { enabled: remoteAvatarsEnabled, service: avatarService }),
    [layoutStream, visible, orientation, timeRange, remoteAvatarsEnabled, avatarService],
  );

  const [mergeSource, setMergeSource] = useState<string | null>(null);
  const pointerDrag = usePointerDragMerge((source, targetId) => {
    const decision = decideDrop(source, targetId, useRepo.getState().head);
    if (decision.kind === 'merge') setMergeSource(decision.source);
    else notify(decision.message, decision.tone, decision.durationMs);
  });
  const badges = useRowBadges({ showRefs: columns.refs, compact: compactRows, filter, pointerDrag });
  const checkoutNodeId = useMemo(() => currentCheckoutEntryId(visible, badges.currentTarget), [visible, badges.currentTarget]);

  // Column widths: the refs and graph columns give way to the summary in a narrow list.
  const [listRef, listSize] = useElementSize<HTMLDivElement>();
  const graphRef = useRef<CommitGraphHandle>(null);
  const strip = useHistoryStrip(layout, listSize.width, horizontal);
  const vertical = verticalGraphWidths(layout.maxLane, historyGraphWidth, columns.graph);
  const fitted = fitVerticalColumns(listSize.width, columns.refs ? 240 : 0, vertical.column, layoutMode === 'custom' ? historyGraphWidth : 0);
  const refsWidth = columns.refs ? (horizontal ? 196 : fitted.refs) : 0;
  const graphColumn = fitted.graph;
  const narrowList = !horizontal && listSize.width > 0 && listSize.width < NARROW_LIST_WIDTH;
  const graphOffset = horizontal ? 0 : graphColumn;
  const stripHeight = horizontalGraphHeight(layout.height, historyGraphWidth);

  const rowList = useRef<HistoryRowListHandle>(null);
  const { select, jump } = useHistoryJumps(filter, setFilter, visibleIds, rowList);
  const actions = usePanelActions({ stack, stackFocused, setStackFocused, setStackOpen: popovers.setStackOpen, jump });
  const keys = usePanelKeys({
    visibleIds,
    filter,
    setFilter,
    filtering: filterActive,
    filterInput,
    popoverOpen: popovers.layoutOpen || popovers.legendOpen,
    select,
    jump,
    toggleCompareBase: actions.toggleCompareBase,
    swapCompareBase: actions.swapCompareBase,
    clearSelectionOrBase: actions.clearSelectionOrBase,
  });
  const pointer = useRowPointer(visibleIds, pointerDrag);

  const placement = listPlacement(entries, visible, filterActive, listingSize);
  const { leadingRows, trailingRows, wipRows, listedRows } = placement;
  const visibleCountRef = useRef(visible.length);
  visibleCountRef.current = visible.length;
  const onBeyondWindow = useCallback(
    (row: number) => void useHistory.getState().loadAt(listingPositionOfRow(row, { leadingRows, wipRows })),
    [leadingRows, wipRows],
  );
  // `top` is the list's scroll position over the held rows, which the graph draws.
  const stripElement = strip.stripRef;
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

  // The minimap runs from the graph's start to now, over the visible entries.
  const minimap = useMemo(
    () =>
      horizontal || !columns.timeline
        ? null
        : minimapView({
            visible,
            repoEpoch,
            nowSeconds: Math.floor(Date.now() / 1000),
            selectedCommitId,
            compareBaseCommitId,
            distribution: commitDistribution,
          }),
    [horizontal, columns.timeline, visible, repoEpoch, selectedCommitId, compareBaseCommitId, commitDistribution],
  );
  const minimapWidth = minimapWidthFor(timelineWidth);
  // The list's scrollbar, which the rows' right-hand block sits left of.
  const listGutter = listRef.current ? Math.max(0, listRef.current.offsetWidth - listRef.current.clientWidth) : 0;

  const distance = compareDistance(visibleIds, selectedCommitId, compareBaseCommitId);
  const selectedIndex = selectedCommitId ? visibleIds.indexOf(selectedCommitId) : -1;
  const selectedEntry = selectedIndex >= 0 ? visible[selectedIndex] : undefined;
  const { splitBadges } = badges;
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
  const panelRef = useRef<HTMLDivElement>(null);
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

  // A listing that failed before showing anything gives the whole panel to the failure; a later
  // page that fails leaves the loaded history, its dialogs and the selection in place.
  const listingFailed = !!error && bridgeAvailable && !entries.some((entry) => entry.id !== WIP_NODE_ID);
  if (listingFailed) {
    // The failure takes the panel's place and scrolls within it: a short or narrow panel keeps all of it in reach.
    return <div className="h-full min-h-0 overflow-y-auto">{isGitMissingError(error) ? <GitMissingCard /> : <HistoryErrorView error={error} />}</div>;
  }

  const stripShown = horizontal && columns.graph;
  return (
    <div
      ref={panelRef}
      className="relative flex h-full min-h-0 flex-col bg-bg text-text outline-none"
      tabIndex={0}
      onKeyDown={keys.onPanelKeyDown}
      data-testid="history-panel"
      data-orientation={orientation}
    >
      {/* The banners scroll within part of the panel, so a narrow panel still shows its list. */}
      <div ref={bannersRef} className="flex max-h-[45%] shrink-0 flex-wrap items-center gap-2 overflow-y-auto border-b border-border px-3 py-2 text-xs">
        <HistoryGuide />
        <HistoryToolbar
          stack={stack}
          popovers={popovers}
          focusedStack={focusedStack}
          shown={visible.length}
          textShown={textVisible.length}
          onToggleStackFocus={actions.toggleStackFocus}
        />
        <HistoryFilterBar
          filter={filter}
          setFilter={setFilter}
          filterInput={filterInput}
          onKeyDown={keys.onFilterKeyDown}
          active={filterActive}
          shown={visible.length}
          total={entries.length}
          selectedIndex={selectedIndex}
          onStep={keys.stepThroughMatches}
        />
        <CompareBanner visibleIds={visibleIds} distance={distance} onGoTo={jump} onSwap={actions.swapCompareBase} />
        {selectedEntry ? (
          <SelectionBanner
            bannerRef={selectionBannerRef}
            entry={selectedEntry}
            selectedIndex={selectedIndex}
            leadingRows={leadingRows}
            listedRows={listedRows}
            distance={distance}
            reasons={reasons}
            visibleIds={visibleIds}
            onSelect={(id) => select(id, 'smooth')}
          />
        ) : null}
        {error && bridgeAvailable ? <HistoryErrorView error={error} inline /> : null}
        <WorktreeStrip />
        {safetyOpen ? <SafetyTimeline onClose={() => useLayoutStore.getState().actions.setHistorySafetyTimelineOpen(false)} /> : null}
      </div>
      {stripShown ? <StripControls strip={strip} /> : null}
      {stripShown ? (
        <HistoryStrip
          strip={strip}
          layout={layout}
          height={stripHeight}
          visible={visible}
          timeRange={timeRange}
          listWidth={listSize.width}
          checkoutNodeId={checkoutNodeId}
          interactive={!menuOpen}
          onSelect={(id) => select(id, 'smooth')}
          onNodeContextMenu={pointer.openNodeMenu}
        />
      ) : null}
      {popovers.stackOpen ? (
        <StackInsight
          stack={stack}
          focused={stackFocused}
          onCompareBase={actions.compareStack}
          onToggleFocus={actions.toggleStackFocus}
          onAllContext={actions.showAllForStack}
          onSafety={actions.openSafetyFromStack}
          onClose={() => popovers.setStackOpen(false)}
        />
      ) : null}
      <CommitContextMenu />
      {mergeSource ? <DragMergeDialog source={mergeSource} onClose={() => setMergeSource(null)} /> : null}
      <ColumnHeader
        columns={columns}
        horizontal={horizontal}
        narrowList={narrowList}
        refsWidth={refsWidth}
        graphColumn={graphColumn}
        listGutter={listGutter}
        minimapWidth={minimap ? minimapWidth : null}
        onOpenMenu={(at) => {
          const panel = panelRef.current?.getBoundingClientRect();
          if (!panel) return;
          popovers.closePopovers();
          popovers.setColumnMenuAt(columnMenuPosition(at, panel));
        }}
      />
      {popovers.layoutOpen ? (
        <LayoutControls
          orientation={orientation}
          graphMinimum={horizontal ? Math.max(layout.height + 12, 120) : vertical.minimum}
          graphSize={horizontal ? stripHeight : vertical.full}
        />
      ) : null}
      {popovers.legendOpen ? <HistoryLegend /> : null}
      {popovers.columnMenuAt ? <ColumnMenu at={popovers.columnMenuAt} onClose={() => popovers.setColumnMenuAt(null)} /> : null}
      <div className="flex min-h-0 flex-1">
        <HistoryListArea
          rowList={rowList}
          scrollerRef={listRef}
          visible={visible}
          nodes={layout.nodes}
          rowHeight={rowHeight}
          orientation={orientation}
          filter={filter}
          checkoutNodeId={checkoutNodeId}
          showHash={columns.hash}
          showAuthor={columns.author && !narrowList}
          showDate={columns.date && !narrowList}
          showSafety={columns.safety}
          narrowText={rowTextIsNarrow(listSize.width, refsWidth, graphOffset, !horizontal && !narrowList && (columns.author || columns.date))}
          refsWidth={refsWidth}
          graphOffset={graphOffset}
          refsOf={badges.refsOf}
          leadingRows={leadingRows}
          trailingRows={trailingRows}
          onBeyondWindow={onBeyondWindow}
          onScroll={onListScroll}
          onRowClick={pointer.onRowClick}
          onRowContextMenu={pointer.onRowContextMenu}
          onHandlePointerDown={pointer.onHandlePointerDown}
          graph={
            !horizontal && columns.graph
              ? {
                  ref: graphRef,
                  layout,
                  width: graphColumn,
                  fullWidth: vertical.full,
                  height: listSize.height,
                  interactive: !menuOpen,
                  onSelect: (id) => {
                    if (!pointerDrag.consumeClick()) select(id);
                  },
                  onNodeContextMenu: pointer.openNodeMenu,
                  onNodePointerDown: pointer.onHandlePointerDown,
                }
              : null
          }
          states={{ firstLoad: loading && entries.length === 0, noMatches: filterActive && visible.length === 0 && !loading, setFilter, filterInput }}
        />
        {minimap ? <TimeMinimap {...minimap} width={minimapWidth} onJump={(time) => void useHistory.getState().jumpToDate(time)} /> : null}
      </div>
    </div>
  );
}

export default HistoryPanel;
