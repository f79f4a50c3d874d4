// The panel's keys and the filter field's keys, carried out from what panelKeyAction decides.
import type { KeyboardEvent, RefObject } from 'react';
import { useHistory } from '../../session/history/historyStore';
import { windowStart } from '../../session/history/historyEntries';
import { useCommitContextMenu } from '../actions/commitMenuStore';
import { isEditable } from './historyPanelHooks';
import { stepMatch } from './historyPanelModel';
import { panelKeyAction, takesKey } from './panelKeys';

export interface PanelKeysInput {
  visibleIds: readonly string[];
  filter: string;
  setFilter: (filter: string) => void;
  filtering: boolean;
  filterInput: RefObject<HTMLInputElement | null>;
  /** The layout or legend popover is open. */
  popoverOpen: boolean;
  select: (id: string) => void;
  jump: (id: string) => void;
  toggleCompareBase: () => void;
  swapCompareBase: () => void;
  clearSelectionOrBase: () => void;
}

export function usePanelKeys(input: PanelKeysInput) {
  const { visibleIds, filter, setFilter, filtering, filterInput, select } = input;
  const selectedIndex = () => visibleIds.indexOf(useHistory.getState().selectedCommitId ?? '');
  const stepThroughMatches = (step: 1 | -1) => {
    const index = stepMatch(selectedIndex(), visibleIds.length, step);
    if (index >= 0) select(visibleIds[index]);
  };

  const onPanelKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const history = useHistory.getState();
    const action = panelKeyAction(
      {
        key: event.key,
        code: event.code,
        altKey: event.altKey,
        ctrlKey: event.ctrlKey,
        metaKey: event.metaKey,
        shiftKey: event.shiftKey,
        editing: isEditable(event.target),
      },
      {
        selectedIndex: selectedIndex(),
        count: visibleIds.length,
        filtering,
        hasMore: history.hasMore,
        windowStart: windowStart(history.entries),
        covered: useCommitContextMenu.getState().isOpen || input.popoverOpen,
      },
    );
    if (takesKey(action)) event.preventDefault();
    switch (action.kind) {
      case 'focusFilter':
        // Handled here, so the command palette stays closed while focus is in the history.
        event.stopPropagation();
        filterInput.current?.focus();
        filterInput.current?.select();
        break;
      case 'stepMatch':
        stepThroughMatches(action.step);
        break;
      case 'edge':
        void history.jumpTo({ edge: action.edge });
        break;
      case 'select':
        if (action.index >= 0) select(visibleIds[action.index]);
        break;
      case 'toggleCompareBase':
        input.toggleCompareBase();
        break;
      case 'goToCompareBase':
        if (history.compareBaseCommitId) input.jump(history.compareBaseCommitId);
        break;
      case 'swapCompareBase':
        input.swapCompareBase();
        break;
      case 'escape':
        input.clearSelectionOrBase();
        break;
    }
  };

  const onFilterKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if ((event.key === 'Enter' || event.key === 'F3') && !event.altKey && !event.ctrlKey && !event.metaKey && filtering) {
      event.preventDefault();
      event.stopPropagation();
      stepThroughMatches(event.shiftKey ? -1 : 1);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      if (filter !== '') setFilter('');
      else event.currentTarget.blur();
    }
  };

  return { onPanelKeyDown, onFilterKeyDown, stepThroughMatches };
}
