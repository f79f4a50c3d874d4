// What the panel's buttons and keys do to the compare base and the branch stack, with the notice
// each one gives.
import { useIntl } from 'react-intl';
import { useHistory } from '../../session/history/historyStore';
import { WIP_NODE_ID } from '../../session/history/historyEntries';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { ERROR_DURATION_MS, useToastStore } from '../../shared/notices/toastStore';
import type { StackAnalysis } from '../../rewrite';
import { shortRefName } from './historyPanelModel';

export interface PanelActionsInput {
  stack: StackAnalysis;
  stackFocused: boolean;
  setStackFocused: (focused: boolean) => void;
  setStackOpen: (open: boolean) => void;
  jump: (id: string) => void;
}

export function usePanelActions({ stack, stackFocused, setStackFocused, setStackOpen, jump }: PanelActionsInput) {
  const t = useIntl().formatMessage;
  const notify = useToastStore((state) => state.show);
  const info = (message: string) => notify(message, 'info', 4500);
  const wipRefused = () =>
    notify(
      t({ id: 'commitContext.toast.cannotUseWipCompareBase', defaultMessage: 'Cannot use uncommitted changes as a compare base.' }),
      'error',
      ERROR_DURATION_MS,
    );

  const toggleCompareBase = () => {
    const history = useHistory.getState();
    const id = history.selectedCommitId;
    if (!id) return;
    if (id === WIP_NODE_ID) wipRefused();
    else if (history.compareBaseCommitId === id) {
      history.clearCompareBase();
      notify(t({ id: 'commitContext.toast.compareBaseCleared', defaultMessage: 'Comparison base cleared.' }), 'info');
    } else {
      history.setCompareBase(id);
      notify(t({ id: 'commitContext.toast.compareBaseSet', defaultMessage: 'Comparison base set. Select another commit to inspect the range.' }), 'success');
    }
  };

  const swapCompareBase = () => {
    const history = useHistory.getState();
    const id = history.selectedCommitId;
    const base = history.compareBaseCommitId;
    if (!id || !base) return;
    if (id === WIP_NODE_ID) {
      wipRefused();
      return;
    }
    history.setCompareBase(id);
    jump(base);
    notify(t({ id: 'historyPanel.toast.selectionSwapped', defaultMessage: 'Selection and compare base swapped.' }), 'success');
  };

  // Escape drops a multi-selection first, then the compare base.
  const clearSelectionOrBase = () => {
    const history = useHistory.getState();
    if (history.selectedCommitIds.length > 1) history.clearCommitSelection();
    else if (history.compareBaseCommitId) {
      history.clearCompareBase();
      notify(t({ id: 'commitContext.toast.compareBaseCleared', defaultMessage: 'Comparison base cleared.' }), 'info');
    }
  };

  const compareStack = () => {
    const history = useHistory.getState();
    const { current, base } = stack;
    if (!current || !base) {
      info(t({ id: 'historyPanel.toast.stackCompareNeedsBranches', defaultMessage: 'Stack compare needs both a current branch and a base branch.' }));
      return;
    }
    const carrying = (ref: string) => history.entries.find((entry) => entry.refs.some((name) => name === ref || shortRefName(name) === shortRefName(ref)));
    const tip = carrying(current.fullRef);
    const baseEntry = carrying(base.fullRef);
    if ((!tip || !baseEntry) && history.currentRevision !== 'ALL') {
      void history.setRevision('ALL');
      info(t({ id: 'historyPanel.toast.expandingForStack', defaultMessage: 'Expanding history to all branches so Ostrel can locate the stack endpoints.' }));
      return;
    }
    if (!tip || !baseEntry) {
      info(t({ id: 'historyPanel.toast.stackEndpointsMissing', defaultMessage: 'Could not locate both stack endpoints in the loaded history yet.' }));
      return;
    }
    history.setCompareBase(baseEntry.id);
    jump(tip.id);
    setStackOpen(false);
    notify(
      t({ id: 'historyPanel.toast.stackCompareReady', defaultMessage: 'Stack compare ready. Inspecting the current branch tip against its base.' }),
      'success',
    );
  };

  const toggleStackFocus = () => {
    if (stackFocused) {
      setStackFocused(false);
      info(t({ id: 'historyPanel.toast.stackFocusCleared', defaultMessage: 'Focused stack filter cleared. Showing the loaded history window again.' }));
      return;
    }
    if (useHistory.getState().currentRevision !== 'ALL') void useHistory.getState().setRevision('ALL');
    setStackFocused(true);
    info(
      t({
        id: 'historyPanel.toast.stackFocusActive',
        defaultMessage: 'Focused stack filter active. Ostrel is only narrowing the visible history, not changing Git refs.',
      }),
    );
  };

  const showAllForStack = () => {
    void useHistory.getState().setRevision('ALL');
    setStackFocused(false);
    info(t({ id: 'historyPanel.toast.allContext', defaultMessage: 'Showing all branches so the current stack has full context.' }));
  };

  const openSafetyFromStack = () => {
    useLayoutStore.getState().actions.setHistorySafetyTimelineOpen(true);
    setStackOpen(false);
    info(t({ id: 'historyPanel.toast.safetyOpened', defaultMessage: 'Safety Timeline opened for recovery and checkpoint context.' }));
  };

  return { toggleCompareBase, swapCompareBase, clearSelectionOrBase, compareStack, toggleStackFocus, showAllForStack, openSafetyFromStack };
}
