// The history workspace: scope, filter, compare base and selection banners over the commit list,
// with the commit graph beside it (vertical) or above it (horizontal). It filters the store's
// entries, lays out the graph and sizes the columns; the parts it composes draw and act.
import { useContext, useMemo, useRef } from 'react';
import { useHistory } from '../../session/history/historyStore';
import { WIP_NODE_ID } from '../../session/history/historyEntries';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import type { HistoryRowListHandle } from './HistoryRowList';
import { currentCheckoutEntryId, effectiveOrientation, rowHeightFor } from './historyPanelModel';
import { DragMergeDialog } from './DragMergeDialog';
import { useDragMerge } from './pointerDrag';
import { CommitContextMenu } from '../actions/CommitContextMenu';
import { useCommitContextMenu } from '../actions/commitMenuStore';
import { BridgeContext } from '../../shared/contexts';
import { ColumnHeader } from './ColumnHeader';
import { GitMissingCard, HistoryErrorView } from './HistoryFailure';
import { HistoryBanners } from './HistoryBanners';
import { HistoryListBody } from './HistoryListBody';
import { ListPopovers, StackPopover } from './PanelPopovers';
import { HistoryStrip, StripControls } from './HistoryStrip';
import { listPlacement } from './listPlacement';
import { useHistoryPopovers, useLayoutShortcuts } from './historyPanelHooks';
import { useHistoryJumps } from './useHistoryJumps';
import { useListScroll, useSelectionFocus } from './useListFollow';
import { useColumnWidths, useMinimap } from './usePanelColumns';
import { usePanelActions } from './usePanelActions';
import { usePanelKeys } from './usePanelKeys';
import { useRowBadges } from './useRowBadges';
import { RefOverflowPopover, useRefOverflow } from './RefOverflowPopover';
import { useRowPointer } from './useRowPointer';
import { useGraphLayout, useVisibleHistory } from './useVisibleHistory';
import { columnMenuPosition, isGitMissingError } from './panelControls';

export interface HistoryPanelProps {
  renderRefContextMenus?: boolean;
  /** Address of the avatar-generation service; remote avatars need one. */
  avatarService?: string;
}

/** The panel's state: the stores it reads and the parts' hooks, wired to each other. */
function useHistoryPanel(avatarService: string) {
  const layoutMode = useLayoutStore((s) => s.layoutMode);
  const storedOrientation = useLayoutStore((s) => s.graphOrientation);
  const density = useLayoutStore((s) => s.historyDensity);
  const columns = useLayoutStore((s) => s.historyVisibleColumns);
  const remoteAvatarsEnabled = useLayoutStore((s) => s.remoteAvatarsEnabled);
  const entries = useHistory((s) => s.entries);
  const loading = useHistory((s) => s.loading);
  const error = useHistory((s) => s.error);
  const repoEpoch = useHistory((s) => s.repoEpoch);
  const listingSize = useHistory((s) => s.listingSize);
  const menuOpen = useCommitContextMenu((s) => s.isOpen);
  const bridgeAvailable = useContext(BridgeContext);
  useLayoutShortcuts();

  const orientation = effectiveOrientation(layoutMode, storedOrientation);
  const horizontal = orientation === 'horizontal';
  const rowHeight = rowHeightFor(orientation, density);
  const compactRows = horizontal || density === 'compact';

  const view = useVisibleHistory(entries);
  const { filter, setFilter, filterInput, stackFocused, setStackFocused, stack, visible, visibleIds, filterActive } = view;
  const popovers = useHistoryPopovers();
  const { timeRange, layout } = useGraphLayout({ visible, orientation, repoEpoch, remoteAvatarsEnabled, avatarService });

  const { mergeSource, closeMerge, pointerDrag } = useDragMerge();
  const selectedCommitId = useHistory((s) => s.selectedCommitId);
  const overflow = useRefOverflow({ filter, rowShape: `${orientation} ${density}`, selectedCommitId, visibleIds });
  const badges = useRowBadges({
    showRefs: columns.refs,
    compact: compactRows,
    filter,
    pointerDrag,
    overflowCommitId: overflow.open?.commitId ?? null,
    openOverflow: overflow.openFor,
  });
  const checkoutNodeId = useMemo(() => currentCheckoutEntryId(visible, badges.currentTarget), [visible, badges.currentTarget]);

  const sizes = useColumnWidths(layout, horizontal);
  const { listRef, listSize, strip, vertical, refsWidth, graphColumn, narrowList, stripHeight } = sizes;

  const rowList = useRef<HistoryRowListHandle>(null);
  const { select, jump } = useHistoryJumps(filter, setFilter, visibleIds, rowList);
  const actions = usePanelActions({ stack, stackFocused, setStackFocused, setStackOpen: popovers.setStackOpen, jump });
  const keys = usePanelKeys({
    visibleIds,
    filter,
    setFilter,
    filtering: filterActive,
    filterInput,
    popoverOpen: popovers.layoutOpen || popovers.legendOpen || overflow.open !== null,
    select,
    jump,
    toggleCompareBase: actions.toggleCompareBase,
    swapCompareBase: actions.swapCompareBase,
    clearSelectionOrBase: actions.clearSelectionOrBase,
  });
  const pointer = useRowPointer(visibleIds, pointerDrag);

  const placement = listPlacement(entries, visible, filterActive, listingSize);
  const { leadingRows, wipRows, listedRows } = placement;
  const scroll = useListScroll({
    horizontal,
    rowHeight,
    visibleCount: visible.length,
    leadingRows,
    wipRows,
    stripElement: strip.stripRef,
  });

  const side = useMinimap(visible, horizontal);
  // The list's scrollbar, which the rows' right-hand block sits left of.
  const listGutter = listRef.current ? Math.max(0, listRef.current.offsetWidth - listRef.current.clientWidth) : 0;
  const focus = useSelectionFocus({ visible, visibleIds, filter, splitBadges: badges.splitBadges });
  const panelRef = useRef<HTMLDivElement>(null);

  return {
    columns,
    entries,
    loading,
    error,
    menuOpen,
    bridgeAvailable,
    orientation,
    horizontal,
    rowHeight,
    view,
    filter,
    stack,
    stackFocused,
    visible,
    popovers,
    timeRange,
    layout,
    mergeSource,
    closeMerge,
    pointerDrag,
    overflow,
    badges,
    checkoutNodeId,
    sizes,
    strip,
    vertical,
    refsWidth,
    graphColumn,
    narrowList,
    stripHeight,
    listSize,
    rowList,
    select,
    jump,
    actions,
    keys,
    pointer,
    placement,
    leadingRows,
    listedRows,
    scroll,
    side,
    listGutter,
    focus,
    panelRef,
  };
}

export function HistoryPanel({ avatarService = '' }: HistoryPanelProps) {
  const panel = useHistoryPanel(avatarService);

  // A listing that failed before showing anything gives the whole panel to the failure; a later
  // page that fails leaves the loaded history, its dialogs and the selection in place.
  const { error } = panel;
  const listingFailed = !!error && panel.bridgeAvailable && !panel.entries.some((entry) => entry.id !== WIP_NODE_ID);
  if (listingFailed) {
    // The failure takes the panel's place and scrolls within it: a short or narrow panel keeps all of it in reach.
    return <div className="h-full min-h-0 overflow-y-auto">{isGitMissingError(error) ? <GitMissingCard /> : <HistoryErrorView error={error} />}</div>;
  }

  const stripShown = panel.horizontal && panel.columns.graph;
  return (
    <div
      ref={panel.panelRef}
      className="relative flex h-full min-h-0 flex-col bg-bg text-text outline-none"
      tabIndex={0}
      onKeyDown={panel.keys.onPanelKeyDown}
      data-testid="history-panel"
      data-orientation={panel.orientation}
    >
      <HistoryBanners
        view={panel.view}
        focus={panel.focus}
        popovers={panel.popovers}
        actions={panel.actions}
        keys={panel.keys}
        total={panel.entries.length}
        leadingRows={panel.leadingRows}
        listedRows={panel.listedRows}
        inlineError={panel.error && panel.bridgeAvailable ? panel.error : null}
        select={panel.select}
        jump={panel.jump}
      />
      {stripShown ? <StripControls strip={panel.strip} /> : null}
      {stripShown ? (
        <HistoryStrip
          strip={panel.strip}
          layout={panel.layout}
          height={panel.stripHeight}
          visible={panel.visible}
          timeRange={panel.timeRange}
          listWidth={panel.listSize.width}
          checkoutNodeId={panel.checkoutNodeId}
          interactive={!panel.menuOpen}
          onSelect={(id) => panel.select(id, 'smooth')}
          onNodeContextMenu={panel.pointer.openNodeMenu}
        />
      ) : null}
      <StackPopover stack={panel.stack} focused={panel.stackFocused} popovers={panel.popovers} actions={panel.actions} />
      <CommitContextMenu />
      {panel.mergeSource ? <DragMergeDialog source={panel.mergeSource} onClose={panel.closeMerge} /> : null}
      <ColumnHeader
        columns={panel.columns}
        horizontal={panel.horizontal}
        narrowList={panel.narrowList}
        refsWidth={panel.refsWidth}
        graphColumn={panel.graphColumn}
        listGutter={panel.listGutter}
        minimapWidth={panel.side.minimap ? panel.side.minimapWidth : null}
        onOpenMenu={(at) => {
          const bounds = panel.panelRef.current?.getBoundingClientRect();
          if (!bounds) return;
          panel.popovers.closePopovers();
          panel.popovers.setColumnMenuAt(columnMenuPosition(at, bounds));
        }}
      />
      <ListPopovers
        popovers={panel.popovers}
        orientation={panel.orientation}
        graphMinimum={panel.horizontal ? Math.max(panel.layout.height + 12, 120) : panel.vertical.minimum}
        graphSize={panel.horizontal ? panel.stripHeight : panel.vertical.full}
      />
      {panel.overflow.open ? (
        <RefOverflowPopover
          state={panel.overflow.open}
          filter={panel.filter}
          panelRef={panel.panelRef}
          onCheckout={(badge) => {
            panel.overflow.close(true);
            panel.badges.checkoutBadge(badge);
          }}
          onClose={panel.overflow.close}
        />
      ) : null}
      <HistoryListBody
        view={panel.view}
        sizes={panel.sizes}
        scroll={panel.scroll}
        side={panel.side}
        placement={panel.placement}
        pointer={panel.pointer}
        pointerDrag={panel.pointerDrag}
        badges={panel.badges}
        rowList={panel.rowList}
        layout={panel.layout}
        orientation={panel.orientation}
        rowHeight={panel.rowHeight}
        checkoutNodeId={panel.checkoutNodeId}
        interactive={!panel.menuOpen}
        firstLoad={panel.loading && panel.entries.length === 0}
        loading={panel.loading}
        select={panel.select}
      />
    </div>
  );
}

export default HistoryPanel;
