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

export function HistoryPanel({ avatarService = '' }: HistoryPanelProps) {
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
      <HistoryBanners
        view={view}
        focus={focus}
        popovers={popovers}
        actions={actions}
        keys={keys}
        total={entries.length}
        leadingRows={leadingRows}
        listedRows={listedRows}
        inlineError={error && bridgeAvailable ? error : null}
        select={select}
        jump={jump}
      />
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
      <StackPopover stack={stack} focused={stackFocused} popovers={popovers} actions={actions} />
      <CommitContextMenu />
      {mergeSource ? <DragMergeDialog source={mergeSource} onClose={closeMerge} /> : null}
      <ColumnHeader
        columns={columns}
        horizontal={horizontal}
        narrowList={narrowList}
        refsWidth={refsWidth}
        graphColumn={graphColumn}
        listGutter={listGutter}
        minimapWidth={side.minimap ? side.minimapWidth : null}
        onOpenMenu={(at) => {
          const panel = panelRef.current?.getBoundingClientRect();
          if (!panel) return;
          popovers.closePopovers();
          popovers.setColumnMenuAt(columnMenuPosition(at, panel));
        }}
      />
      <ListPopovers
        popovers={popovers}
        orientation={orientation}
        graphMinimum={horizontal ? Math.max(layout.height + 12, 120) : vertical.minimum}
        graphSize={horizontal ? stripHeight : vertical.full}
      />
      {overflow.open ? (
        <RefOverflowPopover
          state={overflow.open}
          filter={filter}
          panelRef={panelRef}
          onCheckout={(badge) => {
            overflow.close(true);
            badges.checkoutBadge(badge);
          }}
          onClose={overflow.close}
        />
      ) : null}
      <HistoryListBody
        view={view}
        sizes={sizes}
        scroll={scroll}
        side={side}
        placement={placement}
        pointer={pointer}
        pointerDrag={pointerDrag}
        badges={badges}
        rowList={rowList}
        layout={layout}
        orientation={orientation}
        rowHeight={rowHeight}
        checkoutNodeId={checkoutNodeId}
        interactive={!menuOpen}
        firstLoad={loading && entries.length === 0}
        loading={loading}
        select={select}
      />
    </div>
  );
}

export default HistoryPanel;
