// Selecting and jumping in the list: a selection scrolls its row into view, a jump to a row the
// filter hides clears the filter first, and reveal requests from other panels find their commit.
import { useCallback, useEffect, useRef, type RefObject } from 'react';
import { useIntl } from 'react-intl';
import { useHistory } from '../../session/history/historyStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { applyFilter, jumpTo, type FilterMemory } from './historyPanelModel';
import type { HistoryRowListHandle } from './HistoryRowList';
import { revealStep } from './revealModel';

export function useHistoryJumps(
  filter: string,
  setFilter: (filter: string) => void,
  visibleIds: readonly string[],
  rowList: RefObject<HistoryRowListHandle | null>,
) {
  const t = useIntl().formatMessage;
  const notify = useToastStore((state) => state.show);
  const entries = useHistory((s) => s.entries);
  const revealRequest = useHistory((s) => s.revealRequest);
  const memoryRef = useRef<FilterMemory>({ filter: '', remembered: null, pendingTarget: null });
  const widenedNonces = useRef(new Set<number>());
  const jumpedNonces = useRef(new Set<number>());

  const select = useCallback(
    (id: string | null, behavior: 'auto' | 'smooth' = 'auto') => {
      useHistory.getState().selectCommit(id);
      const index = id ? visibleIds.indexOf(id) : -1;
      if (index >= 0) rowList.current?.scrollToIndex(index, behavior);
    },
    [visibleIds, rowList],
  );

  // The filter's memory of the selection, and the pending jump target once it is visible.
  useEffect(() => {
    const outcome = applyFilter(memoryRef.current, filter, useHistory.getState().selectedCommitId, visibleIds);
    memoryRef.current = outcome.memory;
    if (outcome.select) select(outcome.select);
  }, [filter, visibleIds, select]);

  const jump = useCallback(
    (id: string, behavior: 'auto' | 'smooth' = 'smooth') => {
      const outcome = jumpTo(memoryRef.current, id, visibleIds);
      memoryRef.current = outcome.memory;
      if (outcome.clearFilter) setFilter('');
      else if (outcome.select) select(outcome.select, behavior);
    },
    [visibleIds, select, setFilter],
  );

  // Reveal requests from other panels: find the reference or commit, widen the scope once, or say so.
  useEffect(() => {
    if (!revealRequest) return;
    const history = useHistory.getState();
    const { nonce } = revealRequest;
    const step = revealStep(revealRequest, {
      entries,
      scopeAll: history.currentRevision === 'ALL',
      loading: history.loading,
      loadingMore: history.loadingMore,
      hasMore: history.hasMore,
      widened: widenedNonces.current.has(nonce),
      jumped: jumpedNonces.current.has(nonce),
    });
    if (step.kind === 'jump') {
      jump(step.id, step.behavior);
      history.acknowledgeRevealRequest(nonce);
    } else if (step.kind === 'widen') {
      widenedNonces.current.add(nonce);
      void history.setRevision('ALL');
    } else if (step.kind === 'load') {
      jumpedNonces.current.add(nonce);
      void history.jumpTo({ commitId: step.commitId }).then((landed) => {
        const request = useHistory.getState().revealRequest;
        if (!landed && request?.nonce === nonce) useHistory.setState({ revealRequest: { ...request, missing: true } });
      });
    } else if (step.kind === 'notFound') {
      history.acknowledgeRevealRequest(nonce);
      notify(
        t({ id: 'historyPanel.toast.couldNotLocate', defaultMessage: 'Could not locate {ref} in the current history view.' }, { ref: step.label }),
        'info',
        4000,
      );
    }
  }, [revealRequest, entries, jump, notify, t]);

  return { select, jump };
}
