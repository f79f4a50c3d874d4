// What the references sidebar draws, as pure functions: which sections are open, how remote
// branches group under their remotes, the order of worktrees and submodules, and which tags point
// at something other than a commit. Names from the repository stay data and are only compared.
import type { MessageDescriptor } from '../../shared/messages';
import type { BranchDetail, TagKind, TagRecord } from './referenceRecords';

export const SIDEBAR_SECTIONS = ['local', 'remote', 'tags', 'stashes', 'submodules', 'worktrees', 'files'] as const;
export type SidebarSection = (typeof SIDEBAR_SECTIONS)[number];

const CLOSED_BY_DEFAULT = new Set<SidebarSection>(['submodules', 'worktrees']);

/** Open state of a section: the layout record's value, else the section's own default. */
export function isSectionOpen(sections: Partial<Record<string, boolean>>, id: SidebarSection): boolean {
  const value = sections[id];
  return typeof value === 'boolean' ? value : !CLOSED_BY_DEFAULT.has(id);
}

export type AutoOpenKind = 'tags' | 'stashes' | 'worktrees' | 'submodules';

/**
 * Remembers, per repository and kind, that a list has already been seen non-empty, so a section
 * opens itself once and then stays as the user leaves it.
 */
export function createSectionAutoOpen() {
  let repoKey: string | null = null;
  const seen = new Set<AutoOpenKind>();
  return {
    /** True when the section should open now: the first non-empty list of this kind here. */
    shouldOpen(repo: string | null, kind: AutoOpenKind, count: number): boolean {
      if (repo !== repoKey) {
        repoKey = repo;
        seen.clear();
      }
      if (!repo || count <= 0 || seen.has(kind)) return false;
      seen.add(kind);
      return true;
    },
    reset() {
      repoKey = null;
      seen.clear();
    },
  };
}

export const RELATION_PILL: Record<string, string> = { UPSTREAM: 'UP', LOCAL: 'L', REMOTE: 'R', UNLINKED: '!', SYNC: 'OK' };
export const relationPill = (badge: string | undefined) => (badge === undefined ? undefined : (RELATION_PILL[badge] ?? badge));

export interface RemoteConfig {
  name: string;
  urls: string[];
}

export interface RemoteGroup {
  name: string;
  urls: string[];
  configured: boolean;
  branches: BranchDetail[];
  hasFocused: boolean;
}

/** The remote a remote-tracking reference belongs to, or undefined for one that is not listed. */
export function remoteOfRef(fullRef: string): string | undefined {
  const rest = fullRef.startsWith('refs/remotes/') ? fullRef.slice('refs/remotes/'.length) : fullRef;
  const segments = rest.split('/');
  if (segments.length < 2 || !segments[0] || segments[1] === 'HEAD') return undefined;
  return segments[0];
}

/** The branch name within its remote ("origin/feature/x" shows as "feature/x"). */
export function nameWithinRemote(detail: BranchDetail): string {
  const remote = remoteOfRef(detail.fullRef);
  const short = detail.shortName;
  return remote && short.startsWith(`${remote}/`) ? short.slice(remote.length + 1) : short;
}

export function groupRemoteBranches(
  remotes: readonly RemoteConfig[],
  remoteDetails: readonly BranchDetail[],
  focusedRefs: ReadonlySet<string>,
  focusMode: string,
): RemoteGroup[] {
  const groups = new Map<string, RemoteGroup>();
  for (const remote of remotes) {
    if (!groups.has(remote.name)) groups.set(remote.name, { name: remote.name, urls: [...remote.urls], configured: true, branches: [], hasFocused: false });
  }
  for (const detail of remoteDetails) {
    const name = remoteOfRef(detail.fullRef);
    if (!name) continue;
    let group = groups.get(name);
    if (!group) {
      group = { name, urls: [], configured: false, branches: [], hasFocused: false };
      groups.set(name, group);
    }
    group.branches.push(detail);
  }
  const list = [...groups.values()];
  for (const group of list) {
    const focused = group.branches.filter((detail) => focusedRefs.has(detail.fullRef));
    const others = group.branches.filter((detail) => !focusedRefs.has(detail.fullRef));
    group.hasFocused = focused.length > 0;
    group.branches = focusMode === 'focused-only' && focused.length ? focused : [...focused, ...others];
  }
  return list.sort((a, b) => Number(b.hasFocused) - Number(a.hasFocused) || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

export interface WorktreeItem {
  path: string;
  name?: string;
  head?: string;
  commit?: string;
  is_main?: boolean;
  is_dirty?: boolean;
  locked?: boolean;
}

const stripHeads = (ref: string) => (ref.startsWith('refs/heads/') ? ref.slice('refs/heads/'.length) : ref);

/**
 * Branch name → path of another worktree that has it checked out. The open repository's own
 * worktree is not "another" one.
 */
export function branchesInOtherWorktrees(items: readonly WorktreeItem[], isCurrent: (path: string) => boolean): Map<string, string> {
  const map = new Map<string, string>();
  for (const item of items) {
    if (!item.head || isCurrent(item.path)) continue;
    const branch = stripHeads(item.head);
    if (!map.has(branch)) map.set(branch, item.path);
  }
  return map;
}

const lastSegment = (path: string) => path.split(/[\\/]/).filter(Boolean).pop() ?? path;
const lower = (text: string) => text.toLowerCase();

/** Current first, then dirty, then the main worktree, then by HEAD (else name, else path). */
export function sortWorktrees<T extends WorktreeItem>(items: readonly T[], isCurrent: (path: string) => boolean): T[] {
  const rank = (item: T) => (isCurrent(item.path) ? 0 : item.is_dirty ? 1 : item.is_main ? 2 : 3);
  const key = (item: T) => item.head || item.name || item.path;
  return [...items].sort((a, b) => rank(a) - rank(b) || key(a).localeCompare(key(b)));
}

export const worktreeRowLabel = (item: WorktreeItem) => item.head || lastSegment(item.path);

export interface SubmoduleItem {
  name: string;
  path: string;
  head_oid: string;
  is_dirty: boolean;
}

/** Dirty first, then by path without regard to case. */
export function sortSubmodules<T extends SubmoduleItem>(items: readonly T[]): T[] {
  return [...items].sort((a, b) => Number(b.is_dirty) - Number(a.is_dirty) || lower(a.path).localeCompare(lower(b.path)));
}

/** The object type a tag points to when that is not a commit; undefined for a commit tag. */
export function nonCommitTargetType(tag: Pick<TagRecord, 'targetIsCommit' | 'targetObjectType'>): string | undefined {
  const type = tag.targetObjectType;
  if (tag.targetIsCommit === false) return type && type !== 'commit' ? type : 'unknown';
  if (type && type !== 'commit') return type;
  return undefined;
}

/** The tag as the tag menu receives it; a missing commit flag is derived from the type. */
export function tagMenuTarget(tag: TagRecord, isActive: boolean) {
  const targetIsCommit = tag.targetIsCommit ?? (tag.targetObjectType ? tag.targetObjectType === 'commit' : undefined);
  return {
    fullRef: tag.fullRef || `refs/tags/${tag.name}`,
    name: tag.name,
    isActive,
    target: tag.target,
    kind: tag.kind,
    annotation: tag.annotation,
    targetObjectType: tag.targetObjectType,
    targetIsCommit,
  };
}

const TAG_TITLES: Record<TagKind, MessageDescriptor> = {
  annotated: {
    id: 'gitSidebar.tags.annotatedTitle',
    defaultMessage: 'Click to reveal annotated tag {name} in history. Right-click for tag actions. {targetTypeLabel}',
  },
  lightweight: {
    id: 'gitSidebar.tags.lightweightTitle',
    defaultMessage: 'Click to reveal lightweight tag {name} in history. Right-click for tag actions. {targetTypeLabel}',
  },
  signed: { id: 'gitSidebar.tags.signedTitle', defaultMessage: 'Click to reveal signed tag {name} in history. Right-click for tag actions. {targetTypeLabel}' },
};

/** A tag row's hover text, one whole sentence per kind; formatted with `{ name, targetTypeLabel }`. */
export const tagRowTitle = (kind: TagKind): MessageDescriptor => TAG_TITLES[kind] ?? TAG_TITLES.lightweight;
