// Display helpers for branch references: short names, relation badges and summaries, the focused
// set around the checked-out branch, and how the branch sections are laid out.
import type { BranchDetail } from '../references/referenceRecords';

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
    case 'local-only': return 'LOCAL';
    case 'remote-only': return 'REMOTE';
    case 'paired-untracked': return 'UNLINKED';
    case 'tracked-synced': return 'SYNC';
    case 'tracked-ahead': return `+${detail.ahead}`;
    case 'tracked-behind': return `-${detail.behind}`;
    case 'tracked-diverged': return `+${detail.ahead}/-${detail.behind}`;
    default: return undefined;
  }
}

export function branchRelationSummary(detail: BranchDetail): string | undefined {
  const counterpart = refDisplayName(detail.counterpartRef);
  const upstream = refDisplayName(detail.upstream);
  switch (detail.relation) {
    case 'local-only':
      return 'Only local branch';
    case 'remote-only':
      return detail.trackedBy.length ? `Tracked by ${detail.trackedBy.map(refDisplayName).join(', ')}` : 'Only remote branch';
    case 'paired-untracked':
      if (detail.isRemote) return counterpart ? `Local ${counterpart} exists without tracking` : 'Matching local branch exists';
      return counterpart ? `Matching remote ${counterpart} exists` : 'Matching remote exists';
    case 'tracked-synced':
      if (detail.isRemote) return counterpart ? `Local ${counterpart} is in sync` : 'Tracked and in sync';
      return upstream ? `Tracking ${upstream}` : 'Tracked and in sync';
    case 'tracked-ahead':
    case 'tracked-behind':
    case 'tracked-diverged':
      if (detail.isRemote) return counterpart ? `Local ${counterpart} ${distance(detail)}` : `Tracked ${distance(detail)}`;
      return upstream ? `Tracking ${upstream} | ${distance(detail)}` : `Tracked ${distance(detail)}`;
    default:
      return undefined;
  }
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
