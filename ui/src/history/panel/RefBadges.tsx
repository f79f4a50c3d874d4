// Reference badges of a row: the first few in order and the rest behind "+n". A click checks the
// reference out; names from the repository render as text.
import { useIntl, type MessageDescriptor } from 'react-intl';
import { branchRelationBadge } from '../../refs';
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { CLIPPED_TEXT, Highlighted } from './CommitRow';
import type { RefBadgeMeta } from './historyPanelModel';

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

function relationDetail(badge: RefBadgeMeta): BranchDetail {
  return {
    fullRef: badge.fullRef,
    shortName: badge.shortName,
    isRemote: badge.kind === 'remote',
    isActive: badge.isCurrentCheckout,
    isActiveUpstream: badge.isActiveUpstream,
    counterpartRef: badge.counterpartRef,
    relation: badge.relation ?? '',
    ahead: badge.ahead,
    behind: badge.behind,
    trackedBy: badge.trackedBy,
  };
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
  const relation = badge.kind === 'local' || badge.kind === 'remote' ? branchRelationBadge(relationDetail(badge)) : undefined;
  const mark = REF_ROLE[badge.kind];
  const role = badge.isCurrentCheckout || mark === 'HEAD' ? 'HEAD' : intl.formatMessage(mark);
  const checkable = badge.kind === 'local' || badge.kind === 'remote' || badge.kind === 'tag';
  const title = checkable
    ? intl.formatMessage({ id: 'historyPanel.ref.checkoutTitle', defaultMessage: 'Checkout {ref}' }, { ref: badge.shortName })
    : intl.formatMessage({ id: 'historyPanel.ref.selectCommitTitle', defaultMessage: 'Select commit {commit}' }, { commit: badge.shortName });
  return (
    <button
      type="button"
      title={title}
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
      <span className="shrink-0 font-bold opacity-70">{role}</span>
      <span className={`min-w-0 ${CLIPPED_TEXT}`}>
        <Highlighted text={badge.shortName} filter={filter} />
      </span>
      {relation ? <span className="shrink-0 opacity-70">{relation}</span> : null}
    </button>
  );
}

export function RefOverflowButton({ hidden, filter, onOpen }: { hidden: RefBadgeMeta[]; filter: string; onOpen(event: React.MouseEvent): void }) {
  const intl = useIntl();
  const needle = filter.trim().toLowerCase();
  const matching = needle === '' ? 0 : hidden.filter((badge) => badge.fullRef.toLowerCase().includes(needle)).length;
  return (
    <button
      type="button"
      data-testid="ref-overflow"
      onClick={(event) => {
        event.stopPropagation();
        onOpen(event);
      }}
      className="shrink-0 rounded border border-border px-1 text-[10px] leading-4 text-text-muted"
    >
      +{hidden.length}
      {matching > 0
        ? ` · ${intl.formatMessage({ id: 'historyPanel.ref.overflowMatches', defaultMessage: '{count, plural, one {# match} other {# matches}}' }, { count: matching })}`
        : ''}
    </button>
  );
}
