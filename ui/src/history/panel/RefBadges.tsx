// Reference badges of a row: the first few in order and the rest behind "+n". A click checks the
// reference out; names from the repository render as text.
import { Bookmark, CircleDot, Cloud, GitBranch, Tag, type LucideIcon } from 'lucide-react';
import { useIntl, type IntlShape, type MessageDescriptor } from 'react-intl';
import { branchRelationBadge } from '../../refs';
import { CLIPPED_TEXT, Highlighted } from './CommitRow';
import { badgeBranchDetail, hiddenRefMatches, refBadgeTitle, refBadgeTooltip, type RefBadgeMeta } from './historyPanelModel';

export const REF_BADGE_TONE: Record<RefBadgeMeta['kind'], string> = {
  head: 'border-success/50 text-success',
  local: 'border-branch-border bg-branch-bg text-branch',
  remote: 'border-upstream-border bg-upstream-bg text-upstream',
  tag: 'border-tag-border bg-tag-bg text-tag',
  other: 'border-border text-text-muted',
};

// The one-letter kind marks stand for local branch, remote branch and tag; HEAD stays as git names it.
export const REF_ROLE: Record<RefBadgeMeta['kind'], MessageDescriptor | 'HEAD'> = {
  head: 'HEAD',
  local: { id: 'historyPanel.ref.role.local', defaultMessage: 'L' },
  remote: { id: 'historyPanel.ref.role.remote', defaultMessage: 'R' },
  tag: { id: 'historyPanel.ref.role.tag', defaultMessage: 'T' },
  other: 'HEAD',
};

const REF_ICON: Record<RefBadgeMeta['kind'], LucideIcon> = { head: CircleDot, local: GitBranch, remote: Cloud, tag: Tag, other: Bookmark };

/** The role chip: "HEAD" on the checkout, else the kind's mark. */
export function refRoleMark(badge: RefBadgeMeta, intl: IntlShape): string {
  const mark = REF_ROLE[badge.kind];
  return badge.isCurrentCheckout || mark === 'HEAD' ? 'HEAD' : intl.formatMessage(mark);
}

export function RefBadge({
  badge,
  filter,
  onCheckout,
  onContextMenu,
  onPointerDown,
}: {
  badge: RefBadgeMeta;
  filter: string;
  onCheckout(badge: RefBadgeMeta): void;
  onContextMenu?(event: React.MouseEvent, badge: RefBadgeMeta): void;
  onPointerDown?(event: React.PointerEvent, badge: RefBadgeMeta): void;
}) {
  const intl = useIntl();
  const matches = filter.trim() !== '' && badge.fullRef.toLowerCase().includes(filter.trim().toLowerCase());
  const relation = badge.kind === 'local' || badge.kind === 'remote' ? branchRelationBadge(badgeBranchDetail(badge)) : undefined;
  const role = refRoleMark(badge, intl);
  const Icon = REF_ICON[badge.kind];
  const checkable = badge.kind === 'local' || badge.kind === 'remote' || badge.kind === 'tag';
  // The tooltip says what the badge is (kind, full name); the name a reader hears is what a click does.
  const action = checkable
    ? intl.formatMessage({ id: 'historyPanel.ref.checkoutTitle', defaultMessage: 'Checkout {ref}' }, { ref: badge.shortName })
    : intl.formatMessage({ id: 'historyPanel.ref.selectCommitTitle', defaultMessage: 'Select commit {commit}' }, { commit: badge.shortName });
  return (
    <button
      type="button"
      title={`${refBadgeTitle(badge)}\n${refBadgeTooltip(badge)}`}
      aria-label={action}
      data-ref={badge.fullRef}
      data-ref-kind={badge.kind}
      onClick={(event) => {
        event.stopPropagation();
        onCheckout(badge);
      }}
      onContextMenu={(event) => onContextMenu?.(event, badge)}
      onPointerDown={(event) => {
        event.stopPropagation();
        onPointerDown?.(event, badge);
      }}
      className={`flex min-w-0 max-w-full shrink items-center gap-1 rounded border px-1 text-[10px] leading-4 ${REF_BADGE_TONE[badge.kind]} ${matches ? 'ring-1 ring-warning' : ''}`}
    >
      <Icon aria-hidden="true" className="size-3 shrink-0" strokeWidth={2} />
      <span className="shrink-0 font-bold opacity-70">{role}</span>
      <span className={`min-w-0 ${CLIPPED_TEXT}`}>
        <Highlighted text={badge.shortName} filter={filter} />
      </span>
      {relation ? <span className="shrink-0 opacity-70">{relation}</span> : null}
    </button>
  );
}

export function RefOverflowButton({
  hidden,
  filter,
  open,
  onOpen,
}: {
  hidden: RefBadgeMeta[];
  filter: string;
  open: boolean;
  onOpen(button: HTMLElement): void;
}) {
  const intl = useIntl();
  const matching = hiddenRefMatches(hidden, filter);
  const label = intl.formatMessage(
    { id: 'historyPanel.overflow.moreRefs', defaultMessage: '{count, plural, one {# more reference} other {# more references}}' },
    { count: hidden.length },
  );
  return (
    <button
      type="button"
      data-testid="ref-overflow"
      aria-haspopup="dialog"
      aria-expanded={open}
      title={label}
      aria-label={label}
      onClick={(event) => {
        event.stopPropagation();
        onOpen(event.currentTarget);
      }}
      onPointerDown={(event) => event.stopPropagation()}
      className={`shrink-0 rounded border px-1 text-[10px] leading-4 ${open ? 'border-accent text-accent' : 'border-border text-text-muted'}`}
    >
      +{hidden.length}
      {matching > 0
        ? ` · ${intl.formatMessage({ id: 'historyPanel.ref.overflowMatches', defaultMessage: '{count, plural, one {# match} other {# matches}}' }, { count: matching })}`
        : ''}
    </button>
  );
}
