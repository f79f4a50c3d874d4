// The list of commit rows with the vertical graph column over its left side, and the first-load and
// no-match states in its place. Rows and graph share one geometry, so the list keeps it in
// right-to-left pages too; texts in the rows take their own direction.
import { useMemo, type ComponentProps, type RefObject } from 'react';
import { useIntl } from 'react-intl';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { CommitGraph, type CommitGraphHandle } from '../graph/CommitGraph';
import type { GraphLayout } from '../graph/graphLayout';
import { HistoryListStates } from './HistoryListStates';
import { HistoryRowList, type HistoryRowListHandle, type HistoryRowListProps } from './HistoryRowList';

/** What the rows take from the stores: the selection, the compare base, a drag and the date format. */
type StoreRowProps = 'selectedCommitId' | 'selectedSet' | 'multiSelection' | 'compareBaseCommitId' | 'dropTargetCommitId' | 'dragging' | 'relativeDates';

export interface HistoryListAreaProps extends Omit<HistoryRowListProps, 'ref' | 'label' | StoreRowProps> {
  rowList: RefObject<HistoryRowListHandle | null>;
  /** The vertical graph column, or null where the graph is not beside the rows. */
  graph: {
    ref: RefObject<CommitGraphHandle | null>;
    layout: GraphLayout;
    width: number;
    fullWidth: number;
    height: number;
    interactive: boolean;
    onSelect: (id: string) => void;
    onNodeContextMenu: (id: string, at: { x: number; y: number }) => void;
    onNodePointerDown: (event: React.PointerEvent, id: string) => void;
  } | null;
  states: ComponentProps<typeof HistoryListStates>;
}

export function HistoryListArea({ rowList, graph, states, ...rows }: HistoryListAreaProps) {
  const t = useIntl().formatMessage;
  const selectedCommitId = useHistory((s) => s.selectedCommitId);
  const selectedCommitIds = useHistory((s) => s.selectedCommitIds);
  const compareBaseCommitId = useHistory((s) => s.compareBaseCommitId);
  const draggingRef = useHistory((s) => s.draggingRef);
  const dropTargetCommitId = useHistory((s) => s.dropTargetCommitId);
  const relativeDates = useLayoutStore((s) => s.dateFormat) === 'relative';
  const selectedSet = useMemo(() => new Set(selectedCommitIds), [selectedCommitIds]);
  return (
    <div className="relative min-h-0 min-w-0 flex-1 overflow-hidden" dir="ltr">
      <HistoryRowList
        ref={rowList}
        label={t({ id: 'historyPanel.repositoryHistory', defaultMessage: 'Repository history' })}
        selectedCommitId={selectedCommitId}
        selectedSet={selectedSet}
        multiSelection={selectedCommitIds.length > 1}
        compareBaseCommitId={compareBaseCommitId}
        dropTargetCommitId={dropTargetCommitId}
        dragging={draggingRef !== null}
        relativeDates={relativeDates}
        {...rows}
      />
      {graph ? (
        <div
          data-testid="history-graph-column"
          className="pointer-events-none absolute top-0 overflow-x-auto overflow-y-hidden"
          style={{ left: rows.refsWidth, width: graph.width, height: graph.height }}
          onScroll={(event) => graph.ref.current?.setScrollLeft(event.currentTarget.scrollLeft)}
        >
          <div className="pointer-events-auto" style={{ width: graph.fullWidth }}>
            {/* The canvas is only as wide as the column and stays in it; the graph scrolls inside it. */}
            <div className="sticky left-0" style={{ width: graph.width }}>
              <CommitGraph
                ref={graph.ref}
                layoutData={graph.layout}
                width={graph.width}
                height={graph.height}
                onNodeClick={graph.onSelect}
                onNodeContextMenu={graph.onNodeContextMenu}
                onNodePointerDown={graph.onNodePointerDown}
                interactive={graph.interactive}
                currentCheckoutNodeId={rows.checkoutNodeId}
                selectedNodeIds={selectedCommitIds}
              />
            </div>
          </div>
        </div>
      ) : null}
      <HistoryListStates {...states} />
    </div>
  );
}
