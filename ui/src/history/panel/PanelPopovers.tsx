// The history panel's popovers: the stack insight, and the layout, legend and column menus.
import type { StackAnalysis } from '../../rewrite';
import { ColumnMenu } from './ColumnMenu';
import { HistoryLegend } from './HistoryLegend';
import type { useHistoryPopovers } from './historyPanelHooks';
import type { Orientation } from './historyPanelModel';
import { LayoutControls } from './LayoutControls';
import { StackInsight } from './StackInsight';
import type { usePanelActions } from './usePanelActions';

type Popovers = ReturnType<typeof useHistoryPopovers>;

export function StackPopover({
  stack,
  focused,
  popovers,
  actions,
}: {
  stack: StackAnalysis;
  focused: boolean;
  popovers: Popovers;
  actions: ReturnType<typeof usePanelActions>;
}) {
  return (
    <>
      {popovers.stackOpen ? (
        <StackInsight
          stack={stack}
          focused={focused}
          onCompareBase={actions.compareStack}
          onToggleFocus={actions.toggleStackFocus}
          onAllContext={actions.showAllForStack}
          onSafety={actions.openSafetyFromStack}
          onClose={() => popovers.setStackOpen(false)}
        />
      ) : null}
    </>
  );
}

export interface ListPopoversProps {
  popovers: Popovers;
  orientation: Orientation;
  graphMinimum: number;
  graphSize: number;
}

export function ListPopovers({ popovers, orientation, graphMinimum, graphSize }: ListPopoversProps) {
  return (
    <>
      {popovers.layoutOpen ? <LayoutControls orientation={orientation} graphMinimum={graphMinimum} graphSize={graphSize} /> : null}
      {popovers.legendOpen ? <HistoryLegend /> : null}
      {popovers.columnMenuAt ? <ColumnMenu at={popovers.columnMenuAt} onClose={() => popovers.setColumnMenuAt(null)} /> : null}
    </>
  );
}
