// The references a row has no room for, behind its "+n" button: a popover under the button (above
// it where the panel ends) with the hidden badges, their counts by kind, how many match the filter
// and a one-line list. It closes on a press outside, on Escape (focus goes back to the button),
// and when the filter, the row height, the selection or the commit itself changes.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { LtrData } from '../../shared/DataText';
import { hiddenRefCounts, hiddenRefLine, hiddenRefMatches, type HiddenRefKind, type RefBadgeMeta } from './historyPanelModel';
import { RefBadge, refRoleMark } from './RefBadges';

export const OVERFLOW_WIDTH_PX = 300;
const GAP_PX = 4;

export interface RefOverflowState {
  commitId: string;
  hidden: RefBadgeMeta[];
  button: HTMLElement;
}

const COUNT_TEXT: Record<HiddenRefKind, MessageDescriptor> = {
  local: { id: 'historyPanel.overflow.localCount', defaultMessage: '{count, plural, one {# local} other {# locals}}' },
  remote: { id: 'historyPanel.overflow.remoteCount', defaultMessage: '{count, plural, one {# remote} other {# remotes}}' },
  tag: { id: 'historyPanel.overflow.tagCount', defaultMessage: '{count, plural, one {# tag} other {# tags}}' },
  ref: { id: 'historyPanel.overflow.refCount', defaultMessage: '{count, plural, one {# ref} other {# refs}}' },
};

/** The open popover, if any, and what closes it. */
export function useRefOverflow(closeOn: { filter: string; rowShape: string; selectedCommitId: string | null; visibleIds: readonly string[] }) {
  const [open, setOpen] = useState<RefOverflowState | null>(null);
  const openFor = useCallback((commitId: string, hidden: RefBadgeMeta[], button: HTMLElement) => {
    setOpen((current) => (current?.commitId === commitId ? null : { commitId, hidden, button }));
  }, []);
  const close = useCallback(
    (returnFocus: boolean) => {
      const button = open?.button;
      setOpen(null);
      if (returnFocus && button?.isConnected) button.focus();
    },
    [open],
  );
  const { filter, rowShape, selectedCommitId, visibleIds } = closeOn;
  useEffect(() => setOpen(null), [filter, rowShape, selectedCommitId]);
  const openId = open?.commitId;
  useEffect(() => {
    if (openId !== undefined && !visibleIds.includes(openId)) setOpen(null);
  }, [openId, visibleIds]);
  return { open, openFor, close };
}

export function RefOverflowPopover({
  state,
  filter,
  panelRef,
  onCheckout,
  onClose,
}: {
  state: RefOverflowState;
  filter: string;
  panelRef: RefObject<HTMLElement | null>;
  onCheckout(badge: RefBadgeMeta): void;
  onClose(returnFocus: boolean): void;
}) {
  const intl = useIntl();
  const box = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);

  useLayoutEffect(() => {
    const element = box.current;
    const panel = panelRef.current?.getBoundingClientRect();
    if (!element || !panel) return;
    const anchor = state.button.getBoundingClientRect();
    const height = element.offsetHeight;
    const rtl = getComputedStyle(element).direction === 'rtl';
    const wanted = rtl ? anchor.right - OVERFLOW_WIDTH_PX : anchor.left;
    const left = Math.max(panel.left + GAP_PX, Math.min(wanted, panel.right - OVERFLOW_WIDTH_PX - GAP_PX));
    const below = anchor.bottom + GAP_PX;
    const top = below + height > panel.bottom ? Math.max(panel.top + GAP_PX, anchor.top - GAP_PX - height) : below;
    setPlace({ left, top });
  }, [state, panelRef]);
  const placed = place !== null;
  useEffect(() => {
    if (placed) box.current?.querySelector<HTMLElement>('button')?.focus();
  }, [placed, state]);

  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      const target = event.target instanceof Node ? event.target : null;
      // Its own button toggles it.
      if (target && (box.current?.contains(target) || state.button.contains(target))) return;
      onClose(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      onClose(true);
    };
    window.addEventListener('mousedown', onPress, true);
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('mousedown', onPress, true);
      window.removeEventListener('keydown', onKey, true);
    };
  }, [state, onClose]);

  const matching = hiddenRefMatches(state.hidden, filter);
  const title = intl.formatMessage({ id: 'historyPanel.overflow.hiddenRefs', defaultMessage: 'Hidden references' });
  return (
    <div
      ref={box}
      role="dialog"
      aria-label={title}
      data-testid="ref-overflow-popover"
      className="fixed z-50 flex flex-col gap-2 rounded-md border border-border bg-surface p-2 text-xs text-text shadow-lg"
      style={{ width: OVERFLOW_WIDTH_PX, left: place?.left ?? 0, top: place?.top ?? 0, visibility: place ? 'visible' : 'hidden' }}
    >
      <div className="flex items-baseline justify-between gap-2">
        <span className="font-semibold">{title}</span>
        <span className="text-[10px] text-text-muted">
          {intl.formatMessage({ id: 'historyPanel.overflow.commit', defaultMessage: 'Commit {hash}' }, { hash: state.commitId.slice(0, 7) })}
        </span>
      </div>
      <div className="flex flex-wrap gap-1" data-testid="ref-overflow-badges">
        {state.hidden.map((badge) => (
          <RefBadge key={badge.fullRef} badge={badge} filter={filter} onCheckout={onCheckout} />
        ))}
      </div>
      <p className="text-[10px] text-text-muted" data-testid="ref-overflow-counts">
        {hiddenRefCounts(state.hidden)
          .map(({ kind, count }) => intl.formatMessage(COUNT_TEXT[kind], { count }))
          .join(' · ')}
      </p>
      <p className="text-[10px] text-text-muted" data-testid="ref-overflow-hint">
        {matching > 0
          ? intl.formatMessage(
              {
                id: 'historyPanel.overflow.hiddenRefMatches',
                defaultMessage: '{count, plural, one {# hidden reference matches the filter.} other {# hidden references match the filter.}}',
              },
              { count: matching },
            )
          : intl.formatMessage({
              id: 'historyPanel.overflow.hiddenRefsHelp',
              defaultMessage: 'These references have no room in the row. Click one to check it out.',
            })}
      </p>
      {/* Each mark reads in the page's direction and each name left to right, isolated from the commas. */}
      <p
        className="font-mono text-[10px] text-text-muted [overflow-wrap:anywhere]"
        data-testid="ref-overflow-line"
        title={hiddenRefLine(state.hidden, (badge) => refRoleMark(badge, intl))}
      >
        {state.hidden.map((badge, index) => (
          <span key={badge.fullRef}>
            {index > 0 ? ', ' : ''}
            <bdi>{refRoleMark(badge, intl)}</bdi> <LtrData>{badge.shortName}</LtrData>
          </span>
        ))}
      </p>
    </div>
  );
}
