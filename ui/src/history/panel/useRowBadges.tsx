// The reference badges of each row: which refs the scope shows, in what order, which fit, and what
// a click on one does. Each row's badges are made once while their inputs stay, so scrolling renders
// only new rows.
import { useCallback, useMemo, type ReactNode } from 'react';
import { useHistory } from '../../session/history/historyStore';
import type { HistoryEntry } from '../../session/history/historyEntries';
import { useBranches, useTags } from '../../session/refs/referenceStores';
import { checkoutRefByName } from '../../session/refs/checkoutRefByName';
import { useRepo } from '../../session/pageSession';
import { ERROR_DURATION_MS, useToastStore } from '../../shared/notices/toastStore';
import { buildRefContext, classifyHistoryRef, filterRefsForScope, sortRefBadges, splitVisibleRefs, type RefBadgeMeta } from './historyPanelModel';
import type { usePointerDragMerge } from './pointerDrag';
import { RefBadge, RefOverflowButton } from './RefBadges';

export interface RowBadgesInput {
  showRefs: boolean;
  compact: boolean;
  filter: string;
  pointerDrag: ReturnType<typeof usePointerDragMerge>;
  /** The commit whose hidden references are open, and how to open (or close) a row's. */
  overflowCommitId: string | null;
  openOverflow(commitId: string, hidden: RefBadgeMeta[], button: HTMLElement): void;
}

export function useRowBadges({ showRefs, compact, filter, pointerDrag, overflowCommitId, openOverflow }: RowBadgesInput) {
  const notify = useToastStore((state) => state.show);
  const currentRevision = useHistory((s) => s.currentRevision);
  const checkoutHint = useHistory((s) => s.checkoutHint);
  const head = useRepo((s) => s.head);
  const localDetails = useBranches((s) => s.localDetails);
  const remoteDetails = useBranches((s) => s.remoteDetails);
  const tags = useTags((s) => s.tags);
  /** The commit checked out, or being checked out. */
  const currentTarget = checkoutHint?.target ?? head;
  const refContext = useMemo(
    () =>
      buildRefContext(
        localDetails,
        remoteDetails,
        tags.map((tag) => tag.fullRef),
        currentTarget,
      ),
    [localDetails, remoteDetails, tags, currentTarget],
  );
  const currentBranch = useMemo(() => localDetails.find((detail) => detail.fullRef === head || detail.shortName === head), [localDetails, head]);
  const splitBadges = useCallback(
    (refs: string[]) =>
      splitVisibleRefs(
        showRefs
          ? sortRefBadges(
              filterRefsForScope(
                refs.map((ref) => classifyHistoryRef(ref, refContext)),
                currentRevision === 'ALL',
                { ref: head, upstream: currentBranch?.upstream, counterpart: currentBranch?.counterpartRef },
              ),
            )
          : [],
        compact,
      ),
    [showRefs, compact, refContext, currentRevision, head, currentBranch],
  );

  const checkoutBadge = useCallback(
    (badge: RefBadgeMeta) => {
      if (badge.kind === 'head' || badge.kind === 'other') return;
      void checkoutRefByName({
        refName: badge.fullRef.startsWith('refs/') ? badge.fullRef : undefined,
        headRef: useRepo.getState().head,
        onSuccess: (message) => notify(message, 'success'),
        onError: (message) => notify(message, 'error', ERROR_DURATION_MS),
        onInfo: (message) => notify(message, 'info'),
      });
    },
    [notify],
  );

  const refsOf = useMemo(() => {
    const rowRefs = new WeakMap<HistoryEntry, ReactNode>();
    return (entry: HistoryEntry): ReactNode => {
      const cached = rowRefs.get(entry);
      if (cached !== undefined) return cached;
      const { shown, hidden } = splitBadges(entry.refs);
      const made = (
        <>
          {shown.map((badge) => (
            <RefBadge
              key={badge.fullRef}
              badge={badge}
              filter={filter}
              onCheckout={(meta) => {
                if (!pointerDrag.consumeClick()) checkoutBadge(meta);
              }}
              onPointerDown={(event, meta) => meta.fullRef.startsWith('refs/') && pointerDrag.begin(event, meta.fullRef)}
            />
          ))}
          {hidden.length > 0 ? (
            <RefOverflowButton
              hidden={hidden}
              filter={filter}
              open={overflowCommitId === entry.id}
              onOpen={(button) => openOverflow(entry.id, hidden, button)}
            />
          ) : null}
        </>
      );
      rowRefs.set(entry, made);
      return made;
    };
  }, [splitBadges, filter, checkoutBadge, pointerDrag, overflowCommitId, openOverflow]);

  return { currentTarget, splitBadges, refsOf, checkoutBadge };
}
