// The history list with the vertical graph beside its rows, and the time minimap at its side.
import type { RefObject } from 'react';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import type { GraphLayout } from '../graph/graphLayout';
import { TimeMinimap } from '../time/TimeMinimap';
import { rowTextIsNarrow } from './CommitRow';
import { HistoryListArea } from './HistoryListArea';
import type { HistoryRowListHandle } from './HistoryRowList';
import type { Orientation } from './historyPanelModel';
import type { listPlacement } from './listPlacement';
import type { usePointerDragMerge } from './pointerDrag';
import type { useHistoryJumps } from './useHistoryJumps';
import type { useListScroll } from './useListFollow';
import type { useColumnWidths, useMinimap } from './usePanelColumns';
import type { useRowBadges } from './useRowBadges';
import type { useRowPointer } from './useRowPointer';
import type { useVisibleHistory } from './useVisibleHistory';

export interface HistoryListBodyProps {
  view: ReturnType<typeof useVisibleHistory>;
  sizes: ReturnType<typeof useColumnWidths>;
  scroll: ReturnType<typeof useListScroll>;
  side: ReturnType<typeof useMinimap>;
  placement: ReturnType<typeof listPlacement>;
  pointer: ReturnType<typeof useRowPointer>;
  pointerDrag: ReturnType<typeof usePointerDragMerge>;
  badges: ReturnType<typeof useRowBadges>;
  rowList: RefObject<HistoryRowListHandle | null>;
  layout: GraphLayout;
  orientation: Orientation;
  rowHeight: number;
  checkoutNodeId: string | null;
  interactive: boolean;
  firstLoad: boolean;
  loading: boolean;
  select: ReturnType<typeof useHistoryJumps>['select'];
}

export function HistoryListBody(props: HistoryListBodyProps) {
  const { view, sizes, scroll, side, placement, pointer, pointerDrag, badges, layout, orientation, select } = props;
  const columns = useLayoutStore((s) => s.historyVisibleColumns);
  const horizontal = orientation === 'horizontal';
  const { listSize, narrowList, refsWidth, graphOffset } = sizes;
  return (
    <div className="flex min-h-0 flex-1">
      <HistoryListArea
        rowList={props.rowList}
        scrollerRef={sizes.listRef}
        visible={view.visible}
        nodes={layout.nodes}
        rowHeight={props.rowHeight}
        orientation={orientation}
        filter={view.filter}
        checkoutNodeId={props.checkoutNodeId}
        showHash={columns.hash}
        showAuthor={columns.author && !narrowList}
        showDate={columns.date && !narrowList}
        showSafety={columns.safety}
        narrowText={rowTextIsNarrow(listSize.width, refsWidth, graphOffset, !horizontal && !narrowList && (columns.author || columns.date))}
        refsWidth={refsWidth}
        graphOffset={graphOffset}
        refsOf={badges.refsOf}
        leadingRows={placement.leadingRows}
        trailingRows={placement.trailingRows}
        onBeyondWindow={scroll.onBeyondWindow}
        onScroll={scroll.onListScroll}
        onRowClick={pointer.onRowClick}
        onRowContextMenu={pointer.onRowContextMenu}
        onHandlePointerDown={pointer.onHandlePointerDown}
        graph={
          !horizontal && columns.graph
            ? {
                ref: scroll.graphRef,
                layout,
                width: sizes.graphColumn,
                fullWidth: sizes.vertical.full,
                height: listSize.height,
                interactive: props.interactive,
                onSelect: (id) => {
                  if (!pointerDrag.consumeClick()) select(id);
                },
                onNodeContextMenu: pointer.openNodeMenu,
                onNodePointerDown: pointer.onHandlePointerDown,
              }
            : null
        }
        states={{
          firstLoad: props.firstLoad,
          noMatches: view.filterActive && view.visible.length === 0 && !props.loading,
          setFilter: view.setFilter,
          filterInput: view.filterInput,
        }}
      />
      {side.minimap ? <TimeMinimap {...side.minimap} width={side.minimapWidth} onJump={(time) => void useHistory.getState().jumpToDate(time)} /> : null}
    </div>
  );
}
