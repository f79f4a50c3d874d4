// Clicks and right clicks on rows and graph nodes: select, extend or toggle the selection, pick a
// compare range, or open the commit menu.
import { useCallback } from 'react';
import { useIntl } from 'react-intl';
import { useHistory } from '../../session/history/historyStore';
import { WIP_NODE_ID } from '../../session/history/historyEntries';
import { ERROR_DURATION_MS, useToastStore } from '../../shared/notices/toastStore';
import { useCommitContextMenu } from '../actions/commitMenuStore';
import type { usePointerDragMerge } from './pointerDrag';

export function useRowPointer(visibleIds: readonly string[], pointerDrag: ReturnType<typeof usePointerDragMerge>) {
  const t = useIntl().formatMessage;
  const notify = useToastStore((state) => state.show);
  const onRowClick = useCallback(
    (event: React.MouseEvent, id: string) => {
      if (pointerDrag.consumeClick()) return;
      const history = useHistory.getState();
      const modifier = event.metaKey || event.ctrlKey;
      if (modifier && !event.shiftKey && id !== WIP_NODE_ID) history.toggleCommitSelection(id);
      else if (modifier && event.shiftKey)
        history.extendCommitSelectionTo(
          id,
          visibleIds.filter((member) => member !== WIP_NODE_ID),
        );
      else if (event.shiftKey && id === WIP_NODE_ID) {
        notify(
          t({ id: 'historyPanel.toast.cannotCompareWip', defaultMessage: 'Cannot compare against uncommitted changes. Select a real commit first.' }),
          'error',
          ERROR_DURATION_MS,
        );
        history.selectCommit(id);
      } else if (event.shiftKey && history.selectedCommitId && history.selectedCommitId !== WIP_NODE_ID && history.selectedCommitId !== id) {
        history.setCompareBase(history.selectedCommitId);
        history.selectCommit(id);
        notify(
          t({ id: 'historyPanel.toast.compareRangeSelected', defaultMessage: 'Compare range selected. Inspecting diff against previous selection.' }),
          'success',
        );
      } else history.selectCommit(id);
    },
    [visibleIds, notify, t, pointerDrag],
  );
  const openCommitMenu = useCallback((id: string, at: { x: number; y: number }) => {
    const entry = useHistory.getState().entries.find((candidate) => candidate.id === id);
    if (!entry) return;
    const history = useHistory.getState();
    // A right click inside a multi-selection keeps it for the batch menu.
    if (!(history.selectedCommitIds.length > 1 && history.selectedCommitIds.includes(id))) history.selectCommit(id);
    useCommitContextMenu.getState().openMenu(at.x, at.y, entry);
  }, []);
  // Graph nodes report page positions; the menu opens at the viewport's.
  const openNodeMenu = useCallback(
    (id: string, at: { x: number; y: number }) => openCommitMenu(id, { x: at.x - window.scrollX, y: at.y - window.scrollY }),
    [openCommitMenu],
  );
  const onRowContextMenu = useCallback(
    (event: React.MouseEvent, id: string) => {
      event.preventDefault();
      openCommitMenu(id, { x: event.clientX, y: event.clientY });
    },
    [openCommitMenu],
  );
  const onHandlePointerDown = useCallback((event: React.PointerEvent, id: string) => pointerDrag.begin(event, id), [pointerDrag]);
  return { onRowClick, onRowContextMenu, openNodeMenu, onHandlePointerDown };
}
