// Per-tab summary signals (badges of the tab strip): merging updates and cleaning stored ones.

export interface TabSignal {
  dirty: boolean;
  changeCount: number;
  submoduleDirtyCount?: number;
  ahead: number;
  behind: number;
  hasUpstream?: boolean;
  conflictActive?: boolean;
  conflictCount?: number;
  conflictOperation?: string;
  potentialConflictActive?: boolean;
  potentialConflictCount?: number;
  potentialConflictTarget?: string;
  potentialConflictPaths?: string[];
  checkpointAvailable?: boolean;
  checkpointCanUndo?: boolean;
  checkpointCanRedo?: boolean;
  checkpointOperation?: string;
  checkpointResetMode?: string;
  historyFingerprint?: string;
  changedSinceSeen: boolean;
  lastUpdatedAt?: number;
}

const FLAGS = ['hasUpstream', 'conflictActive', 'potentialConflictActive', 'checkpointAvailable', 'checkpointCanUndo', 'checkpointCanRedo'] as const;
const TEXTS = ['conflictOperation', 'potentialConflictTarget', 'checkpointOperation', 'checkpointResetMode', 'historyFingerprint'] as const;
const OPTIONAL_COUNTS = ['submoduleDirtyCount', 'conflictCount', 'potentialConflictCount', 'lastUpdatedAt'] as const;
const COUNTS = ['changeCount', 'ahead', 'behind'] as const;

/** A signal update: given fields win, then old values, then defaults. */
export function mergeSignal(old: TabSignal | undefined, update: Partial<TabSignal>): TabSignal {
  const next: TabSignal = { dirty: false, changeCount: 0, ahead: 0, behind: 0, changedSinceSeen: false, ...old };
  for (const [key, value] of Object.entries(update)) {
    if (value !== undefined) (next as unknown as Record<string, unknown>)[key] = value;
  }
  if (update.conflictActive === false) {
    next.conflictCount = 0;
    delete next.conflictOperation;
  }
  if (update.potentialConflictActive === false) {
    next.potentialConflictCount = 0;
    delete next.potentialConflictTarget;
    delete next.potentialConflictPaths;
  }
  return next;
}

/** Whether anything but the update time differs (lists compared by identity). */
export function signalChanged(a: TabSignal | undefined, b: TabSignal): boolean {
  if (!a) return true;
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  keys.delete('lastUpdatedAt');
  for (const key of keys) {
    if ((a as unknown as Record<string, unknown>)[key] !== (b as unknown as Record<string, unknown>)[key]) return true;
  }
  return false;
}

const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : undefined);

/** A stored signal made safe: bad counts become 0 (or absent), non-boolean flags absent. */
export function cleanSignal(raw: unknown): TabSignal {
  const stored = (typeof raw === 'object' && raw !== null ? raw : {}) as Record<string, unknown>;
  const signal: TabSignal = {
    dirty: false,
    changeCount: count(stored.changeCount) ?? 0,
    ahead: count(stored.ahead) ?? 0,
    behind: count(stored.behind) ?? 0,
    changedSinceSeen: stored.changedSinceSeen === true,
  };
  for (const key of OPTIONAL_COUNTS) {
    const value = count(stored[key]);
    if (value !== undefined) signal[key] = value;
  }
  for (const key of FLAGS) if (typeof stored[key] === 'boolean') signal[key] = stored[key] as boolean;
  for (const key of TEXTS) if (typeof stored[key] === 'string') signal[key] = stored[key] as string;
  if (Array.isArray(stored.potentialConflictPaths)) {
    signal.potentialConflictPaths = stored.potentialConflictPaths.filter((path): path is string => typeof path === 'string');
  }
  signal.dirty = stored.dirty === true || signal.changeCount > 0 || (signal.submoduleDirtyCount ?? 0) > 0;
  return signal;
}

/** Two signals that land on one tab: flags by "or", counts by maximum, texts from the later one. */
export function combineSignals(earlier: TabSignal, later: TabSignal): TabSignal {
  const combined: TabSignal = { ...earlier, ...later };
  combined.dirty = earlier.dirty || later.dirty;
  combined.changedSinceSeen = earlier.changedSinceSeen || later.changedSinceSeen;
  for (const key of FLAGS) {
    if (key === 'hasUpstream') continue;
    if (earlier[key] !== undefined || later[key] !== undefined) combined[key] = !!(earlier[key] || later[key]);
  }
  for (const key of COUNTS) combined[key] = Math.max(earlier[key], later[key]);
  for (const key of OPTIONAL_COUNTS) {
    const value = Math.max(earlier[key] ?? 0, later[key] ?? 0);
    if (value > 0) combined[key] = value;
    else delete combined[key];
  }
  for (const key of TEXTS) combined[key] = later[key] ?? earlier[key];
  for (const key of TEXTS) if (combined[key] === undefined) delete combined[key];
  if (later.hasUpstream === undefined && earlier.hasUpstream !== undefined) combined.hasUpstream = earlier.hasUpstream;
  return combined;
}
