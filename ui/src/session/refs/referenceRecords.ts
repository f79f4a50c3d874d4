// Branch, tag and reflog records of the application mapped to what the page keeps. Repository
// text stays data: names are only trimmed and compared, never interpreted.

export interface BranchDetail {
  fullRef: string;
  shortName: string;
  isRemote: boolean;
  isActive: boolean;
  isActiveUpstream: boolean;
  upstream?: string;
  counterpartRef?: string;
  relation: string;
  ahead: number;
  behind: number;
  trackedBy: string[];
}

export type TagKind = 'signed' | 'annotated' | 'lightweight';
export type TagTargetType = 'commit' | 'tree' | 'blob' | 'tag' | 'unknown';

export interface TagRecord {
  fullRef: string;
  name: string;
  target?: string;
  annotation?: string;
  kind: TagKind;
  targetObjectType?: TagTargetType;
  targetIsCommit?: boolean;
}

export interface ReflogEntry {
  index: number;
  refName: string;
  oldCommit: string;
  newCommit: string;
  message: string;
  author: string;
  timestamp: number;
}

type Raw = Record<string, unknown>;
const asRaw = (value: unknown): Raw => (typeof value === 'object' && value !== null ? (value as Raw) : {});
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const number = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

function stripPrefix(name: string, prefixes: string[]): string {
  const prefix = prefixes.find((candidate) => name.startsWith(candidate));
  return prefix ? name.slice(prefix.length) : name;
}

export function mapBranchDetail(value: unknown): BranchDetail {
  const raw = asRaw(value);
  const fullRef = text(raw.full_ref);
  const detail: BranchDetail = {
    fullRef,
    shortName: text(raw.short_name) || stripPrefix(fullRef, ['refs/heads/', 'refs/remotes/']),
    isRemote: raw.is_remote === true,
    isActive: raw.is_active === true,
    isActiveUpstream: raw.is_active_upstream === true,
    relation: text(raw.relation) || 'unspecified',
    ahead: number(raw.ahead),
    behind: number(raw.behind),
    trackedBy: Array.isArray(raw.tracked_by) ? raw.tracked_by.filter((item): item is string => typeof item === 'string') : [],
  };
  if (text(raw.upstream_ref)) detail.upstream = text(raw.upstream_ref);
  if (text(raw.counterpart_ref)) detail.counterpartRef = text(raw.counterpart_ref);
  return detail;
}

const TARGET_TYPES = new Set(['commit', 'tree', 'blob', 'tag']);

/** A tag record, or undefined when it has neither a name nor a full reference. */
export function mapTagRecord(value: unknown): TagRecord | undefined {
  const raw = asRaw(value);
  const name = text(raw.name).trim();
  const given = text(raw.fullRef) || text(raw.full_ref);
  let fullRef = '';
  if (given.startsWith('refs/tags/') && given.length > 'refs/tags/'.length) fullRef = given;
  else if (given.trim()) fullRef = `refs/tags/${stripPrefix(given.trim(), ['refs/tags/'])}`;
  else if (name) fullRef = `refs/tags/${name}`;
  const shownName = name || stripPrefix(fullRef, ['refs/tags/']);
  if (!shownName || !fullRef) return undefined;
  const kind = text(raw.kind).toLowerCase();
  const targetType = text(raw.target_object_type ?? raw.targetObjectType)
    .trim()
    .toLowerCase();
  const tag: TagRecord = {
    fullRef,
    name: shownName,
    kind: kind === 'signed' || kind === 'annotated' ? kind : 'lightweight',
  };
  if (text(raw.target).trim()) tag.target = text(raw.target).trim();
  if (text(raw.annotation).trim()) tag.annotation = text(raw.annotation).trim();
  if (targetType) tag.targetObjectType = TARGET_TYPES.has(targetType) ? (targetType as TagTargetType) : 'unknown';
  const isCommit = raw.targetIsCommit ?? raw.target_is_commit;
  if (typeof isCommit === 'boolean') tag.targetIsCommit = isCommit;
  return tag;
}

export function mapReflogEntry(value: unknown): ReflogEntry {
  const raw = asRaw(value);
  return {
    index: number(raw.index),
    refName: text(raw.ref_name) || 'HEAD',
    oldCommit: text(raw.old_commit),
    newCommit: text(raw.new_commit),
    message: text(raw.message),
    author: text(raw.author),
    timestamp: number(raw.timestamp),
  };
}

/** The stash reference git uses for a position in the stash list. */
export const stashRef = (index: number) => `stash@{${index}}`;
