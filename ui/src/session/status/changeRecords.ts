// Change records as the page keeps them, and the pure steps that turn status messages into the
// change list: mapping, the two optimistic overlays, difference merging and the derived lists.

export interface ChangeRecord {
  path: string;
  /** 1 added, 2 modified, 3 deleted, 4 renamed; anything else is shown as modified. */
  change: number;
  staged: boolean;
  fromPath: string | null;
  tracked?: boolean;
  conflicted?: boolean;
  binary?: boolean;
  additions?: number;
  deletions?: number;
}

export interface StatusPayload {
  repoId?: unknown;
  seq?: unknown;
  changes?: unknown;
  headRef?: unknown;
  removedPaths?: unknown;
  replace?: unknown;
}

export interface ConflictEntry {
  path: string;
  conflicted: true;
  change: number;
  staged: boolean;
  additions?: number;
  deletions?: number;
}

export interface DerivedStatusCollections {
  changesByPath: Map<string, ChangeRecord[]>;
  stagedChanges: ChangeRecord[];
  unstagedChanges: ChangeRecord[];
  conflicts: ConflictEntry[];
  selectedPath: string | null;
  selectedStaged: boolean | null;
}

export type RemovalMode = 'all' | 'unstaged';

/** Paths an action removed before the stream reflects it, tagged with the sequence they were set at. */
export interface RemovalOverlay {
  seq: number;
  paths: Map<string, RemovalMode>;
}

/** Paths whose staged side an action flipped before the stream reflects it. */
export interface StagedOverlay {
  seq: number;
  paths: Map<string, boolean>;
}

export function normalizeRelativePath(path: string): string {
  return path
    .replace(/\\/g, '/')
    .replace(/^(?:\.\/)+/, '')
    .replace(/^\/+/, '');
}

const optionalBoolean = (value: unknown): boolean | undefined => (typeof value === 'boolean' ? value : undefined);
const optionalNumber = (value: unknown): number | undefined => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);

export function mapStatusChangeRecord(raw: unknown): ChangeRecord {
  const item = (typeof raw === 'object' && raw !== null ? raw : {}) as Record<string, unknown>;
  const record: ChangeRecord = {
    path: normalizeRelativePath(typeof item.path === 'string' ? item.path : ''),
    change: typeof item.change === 'number' ? item.change : 0,
    staged: item.staged === true,
    fromPath: typeof item.fromPath === 'string' && item.fromPath ? normalizeRelativePath(item.fromPath) : null,
  };
  const tracked = optionalBoolean(item.tracked);
  const conflicted = optionalBoolean(item.conflicted);
  const binary = optionalBoolean(item.binary);
  const additions = optionalNumber(item.additions);
  const deletions = optionalNumber(item.deletions);
  if (tracked !== undefined) record.tracked = tracked;
  if (conflicted !== undefined) record.conflicted = conflicted;
  if (binary !== undefined) record.binary = binary;
  if (additions !== undefined) record.additions = additions;
  if (deletions !== undefined) record.deletions = deletions;
  return record;
}

/** The change kind a view shows: unknown values count as modified. */
export function displayedChangeKind(record: ChangeRecord): 1 | 2 | 3 | 4 {
  return record.change === 1 || record.change === 3 || record.change === 4 ? record.change : 2;
}

export function extractStatusChanges(payload: unknown): ChangeRecord[] {
  const changes = (payload as StatusPayload | null | undefined)?.changes;
  return Array.isArray(changes) ? changes.map(mapStatusChangeRecord) : [];
}

export function buildDerivedStatusCollections(changes: ChangeRecord[], selectedPath: string | null, selectedStaged: boolean | null): DerivedStatusCollections {
  const changesByPath = new Map<string, ChangeRecord[]>();
  const stagedChanges: ChangeRecord[] = [];
  const unstagedChanges: ChangeRecord[] = [];
  const conflicts: ConflictEntry[] = [];
  let pathSurvives = false;
  let sideSurvives = false;
  for (const record of changes) {
    const list = changesByPath.get(record.path);
    if (list) list.push(record);
    else changesByPath.set(record.path, [record]);
    (record.staged ? stagedChanges : unstagedChanges).push(record);
    if (record.conflicted) {
      conflicts.push({
        path: record.path,
        conflicted: true,
        change: record.change,
        staged: record.staged,
        additions: record.additions,
        deletions: record.deletions,
      });
    }
    if (selectedPath !== null && record.path === selectedPath) {
      pathSurvives = true;
      if (selectedStaged !== null && record.staged === selectedStaged) sideSurvives = true;
    }
  }
  return {
    changesByPath,
    stagedChanges,
    unstagedChanges,
    conflicts,
    selectedPath: pathSurvives ? selectedPath : null,
    selectedStaged: sideSurvives ? selectedStaged : null,
  };
}

function hiddenByRemoval(record: ChangeRecord, mode: RemovalMode | undefined): boolean {
  return mode === 'all' || (mode === 'unstaged' && !record.staged);
}

/** Records of each named path collapsed into one showing the target side. */
export function collapseToStaged(records: ChangeRecord[], targets: Map<string, boolean>): ChangeRecord[] {
  if (targets.size === 0) return records;
  const chosen = new Map<string, ChangeRecord>();
  for (const record of records) {
    const target = targets.get(record.path);
    if (target === undefined) continue;
    const current = chosen.get(record.path);
    if (!current || (current.staged === target && record.staged !== target)) chosen.set(record.path, record);
  }
  const emitted = new Set<string>();
  const result: ChangeRecord[] = [];
  for (const record of records) {
    const target = targets.get(record.path);
    if (target === undefined) {
      result.push(record);
    } else if (!emitted.has(record.path)) {
      emitted.add(record.path);
      result.push({ ...chosen.get(record.path)!, staged: target });
    }
  }
  return result;
}

export interface IncomingMessage {
  seq: number;
  records: ChangeRecord[];
  /** Difference message: `replace` was false. */
  difference: boolean;
  removedPaths: string[];
}

/**
 * Passes a message's records through both overlays and gives the overlays as they stand after it.
 * Overlay paths stay while the stream still carries what they hide.
 */
export function applyOverlays(
  message: IncomingMessage,
  removal: RemovalOverlay | undefined,
  staged: StagedOverlay | undefined,
): { records: ChangeRecord[]; removal: RemovalOverlay | undefined; staged: StagedOverlay | undefined } {
  const removed = new Set(message.removedPaths.map(normalizeRelativePath));
  let records = message.records;
  let nextRemoval: RemovalOverlay | undefined;
  if (removal && removal.paths.size > 0) {
    const stillHidden = new Set<string>();
    records = records.filter((record) => {
      const hidden = hiddenByRemoval(record, removal.paths.get(record.path));
      if (hidden) stillHidden.add(record.path);
      return !hidden;
    });
    const paths = new Map<string, RemovalMode>();
    for (const [path, mode] of removal.paths) {
      const keep = stillHidden.has(path) || (message.difference && !removed.has(path));
      if (keep) paths.set(path, mode);
    }
    if (paths.size > 0) nextRemoval = { seq: Math.max(removal.seq, message.seq), paths };
  }
  let nextStaged: StagedOverlay | undefined;
  if (staged && staged.paths.size > 0) {
    const present = new Set<string>();
    const disagreeing = new Set<string>();
    for (const record of records) {
      const target = staged.paths.get(record.path);
      if (target === undefined) continue;
      present.add(record.path);
      if (record.staged !== target) disagreeing.add(record.path);
    }
    const paths = new Map<string, boolean>();
    for (const [path, target] of staged.paths) {
      const keep = disagreeing.has(path) || (message.difference && !present.has(path) && !removed.has(path));
      if (keep) paths.set(path, target);
    }
    records = collapseToStaged(records, staged.paths);
    if (paths.size > 0) nextStaged = { seq: Math.max(staged.seq, message.seq), paths };
  }
  return { records, removal: nextRemoval, staged: nextStaged };
}

/**
 * A difference message applied to the current list: named paths take the new records in place,
 * removed paths go, new paths join at the end in arrival order. Paths not named keep their place.
 */
export function mergeDifference(current: Map<string, ChangeRecord[]>, incoming: ChangeRecord[], removedPaths: string[]): ChangeRecord[] {
  const byPath = new Map(current);
  for (const path of removedPaths) byPath.delete(path);
  const replaced = new Set<string>();
  const newPaths: string[] = [];
  for (const record of incoming) {
    if (!replaced.has(record.path)) {
      replaced.add(record.path);
      if (!current.has(record.path)) newPaths.push(record.path);
      byPath.set(record.path, []);
    }
    byPath.get(record.path)!.push(record);
  }
  const result: ChangeRecord[] = [];
  for (const path of current.keys()) {
    const list = byPath.get(path);
    if (list) result.push(...list);
  }
  for (const path of newPaths) result.push(...byPath.get(path)!);
  return result;
}
