// Display helpers for branch references: short names, relation badges and summaries, the focused
// set around the checked-out branch, and how the branch sections are laid out.
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { formatMessage, type MessageDescriptor } from '../../shared/messages';

export function refDisplayName(ref: string | null | undefined): string {
  if (!ref) return '';
  let name = ref;
  if (name.startsWith('refs/heads/')) name = name.slice('refs/heads/'.length);
  if (name.startsWith('refs/remotes/')) name = name.slice('refs/remotes/'.length);
  return name;
}

const distance = ({ ahead, behind }: Pick<BranchDetail, 'ahead' | 'behind'>) =>
  ahead > 0 && behind > 0 ? `+${ahead}/-${behind}` : ahead > 0 ? `+${ahead}` : `-${behind}`;

export function branchRelationBadge(detail: BranchDetail): string | undefined {
  if (detail.isRemote && detail.isActiveUpstream) return 'UPSTREAM';
  switch (detail.relation) {
    case 'local-only':
      return 'LOCAL';
    case 'remote-only':
      return 'REMOTE';
    case 'paired-untracked':
      return 'UNLINKED';
    case 'tracked-synced':
      return 'SYNC';
    case 'tracked-ahead':
      return `+${detail.ahead}`;
    case 'tracked-behind':
      return `-${detail.behind}`;
    case 'tracked-diverged':
      return `+${detail.ahead}/-${detail.behind}`;
    default:
      return undefined;
  }
}

// The word badges read as words in a tooltip; the count badges are numbers and show as they are.
const BADGE_WORDS: Record<string, MessageDescriptor> = {
  UPSTREAM: { id: 'branchRelation.badge.upstream', defaultMessage: 'UPSTREAM' },
  LOCAL: { id: 'branchRelation.badge.local', defaultMessage: 'LOCAL' },
  REMOTE: { id: 'branchRelation.badge.remote', defaultMessage: 'REMOTE' },
  UNLINKED: { id: 'branchRelation.badge.unlinked', defaultMessage: 'UNLINKED' },
  SYNC: { id: 'branchRelation.badge.sync', defaultMessage: 'SYNC' },
};

const S = {
  localOnly: { id: 'branchRelation.summary.localOnly', defaultMessage: 'Only local branch' },
  remoteOnly: { id: 'branchRelation.summary.remoteOnly', defaultMessage: 'Only remote branch' },
  trackedBy: { id: 'branchRelation.summary.trackedBy', defaultMessage: 'Tracked by {branches}' },
  localUntracked: { id: 'branchRelation.summary.localUntracked', defaultMessage: 'Local {counterpart} exists without tracking' },
  localMatch: { id: 'branchRelation.summary.localMatch', defaultMessage: 'Matching local branch exists' },
  remoteMatch: { id: 'branchRelation.summary.remoteMatch', defaultMessage: 'Matching remote {counterpart} exists' },
  remoteMatchAny: { id: 'branchRelation.summary.remoteMatchAny', defaultMessage: 'Matching remote exists' },
  localInSync: { id: 'branchRelation.summary.localInSync', defaultMessage: 'Local {counterpart} is in sync' },
  tracked: { id: 'branchRelation.summary.tracked', defaultMessage: 'Tracked and in sync' },
  tracking: { id: 'branchRelation.summary.tracking', defaultMessage: 'Tracking {upstream}' },
  localDistance: { id: 'branchRelation.summary.localDistance', defaultMessage: 'Local {counterpart} {distance}' },
  trackedDistance: { id: 'branchRelation.summary.trackedDistance', defaultMessage: 'Tracked {distance}' },
  trackingDistance: { id: 'branchRelation.summary.trackingDistance', defaultMessage: 'Tracking {upstream} | {distance}' },
} satisfies Record<string, MessageDescriptor>;

const PILL_TITLE: MessageDescriptor = { id: 'branchRelation.pillTitle', defaultMessage: '{badge}: {summary}' };

/** The secondary line of a branch, in the interface language; branch names and counts stay as they are. */
export function branchRelationSummary(detail: BranchDetail): string | undefined {
  const counterpart = refDisplayName(detail.counterpartRef);
  const upstream = refDisplayName(detail.upstream);
  switch (detail.relation) {
    case 'local-only':
      return formatMessage(S.localOnly);
    case 'remote-only':
      return detail.trackedBy.length ? formatMessage(S.trackedBy, { branches: detail.trackedBy.map(refDisplayName).join(', ') }) : formatMessage(S.remoteOnly);
    case 'paired-untracked':
      if (detail.isRemote) return counterpart ? formatMessage(S.localUntracked, { counterpart }) : formatMessage(S.localMatch);
      return counterpart ? formatMessage(S.remoteMatch, { counterpart }) : formatMessage(S.remoteMatchAny);
    case 'tracked-synced':
      if (detail.isRemote) return counterpart ? formatMessage(S.localInSync, { counterpart }) : formatMessage(S.tracked);
      return upstream ? formatMessage(S.tracking, { upstream }) : formatMessage(S.tracked);
    case 'tracked-ahead':
    case 'tracked-behind':
    case 'tracked-diverged':
      if (detail.isRemote)
        return counterpart
          ? formatMessage(S.localDistance, { counterpart, distance: distance(detail) })
          : formatMessage(S.trackedDistance, { distance: distance(detail) });
      return upstream
        ? formatMessage(S.trackingDistance, { upstream, distance: distance(detail) })
        : formatMessage(S.trackedDistance, { distance: distance(detail) });
    default:
      return undefined;
  }
}

/** The tooltip of a relation pill: the badge read as a word (counts as they are), then the summary. */
export function branchRelationTitle(badge: string, summary: string | undefined): string {
  const word = Object.hasOwn(BADGE_WORDS, badge) ? formatMessage(BADGE_WORDS[badge]) : badge;
  return summary ? formatMessage(PILL_TITLE, { badge: word, summary }) : word;
}

export interface BranchFocusPartition {
  focusedLocal: BranchDetail[];
  otherLocal: BranchDetail[];
  focusedRemote: BranchDetail[];
  otherRemote: BranchDetail[];
  focusedRefs: Set<string>;
}

export function partitionBranchesByFocus(local: readonly BranchDetail[], remote: readonly BranchDetail[]): BranchFocusPartition {
  const all = [...local, ...remote];
  const index = new Map<string, BranchDetail>();
  for (const detail of all) if (!index.has(detail.fullRef)) index.set(detail.fullRef, detail);
  const focusedRefs = new Set<string>();
  const added: BranchDetail[] = [];
  const add = (ref: string | undefined) => {
    if (!ref || focusedRefs.has(ref)) return;
    const detail = index.get(ref);
    if (!detail) return;
    focusedRefs.add(ref);
    added.push(detail);
  };
  const active = all.filter((detail) => detail.isActive);
  for (const detail of active) add(detail.fullRef);
  if (active.some((detail) => !detail.isRemote)) {
    add(local.find((detail) => !detail.isRemote && (detail.shortName === 'main' || detail.shortName === 'master'))?.fullRef);
  }
  for (let next = 0; next < added.length; next += 1) {
    const detail = added[next];
    add(detail.upstream);
    add(detail.counterpartRef);
    for (const ref of detail.trackedBy) add(ref);
  }
  const focusedDetails = (remoteSide: boolean) => added.filter((detail) => detail.isRemote === remoteSide);
  return {
    focusedLocal: focusedDetails(false),
    otherLocal: local.filter((detail) => !focusedRefs.has(detail.fullRef)),
    focusedRemote: focusedDetails(true),
    otherRemote: remote.filter((detail) => !focusedRefs.has(detail.fullRef)),
    focusedRefs,
  };
}

export type BranchSectionMode = 'all' | 'focused-only' | 'split';

export interface BranchSectionLabels {
  default: string;
  focus: string;
  secondary: string;
}

export interface BranchSectionLayout<T> {
  primary: T[];
  secondary: T[];
  primaryLabel: string;
  secondaryLabel: string | undefined;
}

export function branchSectionLayout<T>(
  all: T[],
  focused: T[],
  other: T[],
  mode: BranchSectionMode | string,
  labels: BranchSectionLabels,
): BranchSectionLayout<T> {
  const everything = { primary: all, secondary: [], primaryLabel: labels.default, secondaryLabel: undefined };
  if (mode === 'all') return everything;
  if (mode === 'focused-only') {
    return {
      primary: focused.length ? focused : all,
      secondary: [],
      primaryLabel: focused.length && other.length ? labels.focus : labels.default,
      secondaryLabel: undefined,
    };
  }
  if (focused.length && other.length) {
    return { primary: focused, secondary: other, primaryLabel: labels.focus, secondaryLabel: labels.secondary };
  }
  return everything;
}
