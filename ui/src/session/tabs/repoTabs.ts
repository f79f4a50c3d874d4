// Workspace tabs (one per repository), recent repositories and the restore-point timeline, each
// kept in web storage. A stored record that cannot be read counts as empty; a failed write is
// logged and the change still applies.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { readStored, writeStored } from '../../shared/storage';
import { normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import { cleanSignal, combineSignals, mergeSignal, signalChanged, type TabSignal } from './tabSignals';

export const TABS_STORAGE_KEY = 'repo-tabs-storage';
export const RECENTS_STORAGE_KEY = 'ostrel-recents';
export const TIMELINE_STORAGE_KEY = 'ostrel-recovery-timeline';

export interface TabParentLink {
  kind: 'submodule' | 'worktree';
  parentPath: string;
  parentName: string;
  relativePath: string;
}

export interface RepoTab {
  id: string;
  path: string;
  name: string;
  repoId?: string;
  active: boolean;
  parentLink?: TabParentLink;
}

export interface PersistedTabs {
  tabs: RepoTab[];
  activeTabId: string | null;
  tabSignals: Record<string, TabSignal>;
}

function lastSegment(path: string): string {
  const parts = path.split(/[\\/]/).filter(Boolean);
  return parts.length ? parts[parts.length - 1] : path;
}

export function normalizeParentLink(raw: unknown): TabParentLink | undefined {
  const link = (typeof raw === 'object' && raw !== null ? raw : {}) as Record<string, unknown>;
  if (link.kind !== 'submodule' && link.kind !== 'worktree') return undefined;
  const parentPath = typeof link.parentPath === 'string' ? link.parentPath.trim() : '';
  const relativePath = typeof link.relativePath === 'string' ? link.relativePath.trim() : '';
  if (!parentPath || !relativePath) return undefined;
  const parentName = typeof link.parentName === 'string' && link.parentName.trim() ? link.parentName.trim() : lastSegment(parentPath);
  return { kind: link.kind, parentPath, parentName, relativePath };
}

const sameLink = (a: TabParentLink | undefined, b: TabParentLink | undefined) =>
  a === b || (!!a && !!b && a.kind === b.kind && a.parentPath === b.parentPath && a.parentName === b.parentName && a.relativePath === b.relativePath);

/** Stored tabs made consistent: one tab per repository, the active id and signals following merges. */
export function restoreTabs(stored: unknown): PersistedTabs {
  const record = (typeof stored === 'object' && stored !== null ? stored : {}) as Record<string, unknown>;
  const rawTabs = Array.isArray(record.tabs) ? record.tabs : [];
  const tabs: RepoTab[] = [];
  const aliases = new Map<string, string>();
  const byKey = new Map<string, RepoTab>();
  for (const raw of rawTabs) {
    if (typeof raw !== 'object' || raw === null) continue;
    const item = raw as Record<string, unknown>;
    if (typeof item.id !== 'string') continue;
    const path = typeof item.path === 'string' ? item.path : '';
    const tab: RepoTab = { id: item.id, path, name: typeof item.name === 'string' ? item.name : lastSegment(path), active: false };
    const link = normalizeParentLink(item.parentLink);
    if (link) tab.parentLink = link;
    const key = normalizeRepoPathKey(path);
    const earlier = key ? byKey.get(key) : undefined;
    if (earlier) {
      aliases.set(tab.id, earlier.id);
      if (!earlier.parentLink && tab.parentLink) earlier.parentLink = tab.parentLink;
      continue;
    }
    if (key) byKey.set(key, tab);
    tabs.push(tab);
  }
  const resolve = (id: string) => aliases.get(id) ?? id;
  const ids = new Set(tabs.map((tab) => tab.id));
  let activeTabId = typeof record.activeTabId === 'string' ? resolve(record.activeTabId) : null;
  if (!activeTabId || !ids.has(activeTabId)) activeTabId = tabs[0]?.id ?? null;
  for (const tab of tabs) tab.active = tab.id === activeTabId;
  const tabSignals: Record<string, TabSignal> = {};
  const storedSignals = (typeof record.tabSignals === 'object' && record.tabSignals !== null ? record.tabSignals : {}) as Record<string, unknown>;
  for (const [id, raw] of Object.entries(storedSignals)) {
    const target = resolve(id);
    if (!ids.has(target)) continue;
    const signal = cleanSignal(raw);
    tabSignals[target] = tabSignals[target] ? combineSignals(tabSignals[target], signal) : signal;
  }
  return { tabs, activeTabId, tabSignals };
}

function readJson(key: string, storage?: Storage): unknown {
  const text = readStored(key, storage);
  if (!text) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export interface RepoTabsState extends PersistedTabs {
  pendingTabParentLinks: Record<string, TabParentLink>;
  actions: {
    addTab(path: string, name: string): void;
    removeTab(id: string): void;
    activateTab(id: string): void;
    reorderTabs(tabs: RepoTab[]): void;
    replaceTab(id: string, newPath: string, name: string): void;
    setTabRepoId(id: string, repoId: string | undefined): void;
    setTabParentLink(id: string, link: TabParentLink | undefined): void;
    stagePendingTabParentLink(path: string, link: TabParentLink): void;
    consumePendingTabParentLink(path: string): TabParentLink | undefined;
    clearPendingTabParentLink(path: string): void;
    setTabSignal(id: string, partial: Partial<TabSignal>): void;
    acknowledgeTabSignal(id: string, fingerprint?: string): void;
    clearTabSignal(id: string): void;
  };
}

export function newTabId(now: number = Date.now()): string {
  const random = Array.from({ length: 5 }, () => Math.floor(Math.random() * 36).toString(36)).join('');
  return `new-tab-${now}-${random}`;
}

export function createRepoTabsStore(storage?: Storage): UseBoundStore<StoreApi<RepoTabsState>> {
  const store = create<RepoTabsState>()((set, get) => {
    const withActive = (tabs: RepoTab[], activeTabId: string | null) =>
      tabs.map((tab) => (tab.active === (tab.id === activeTabId) ? tab : { ...tab, active: tab.id === activeTabId }));
    const withoutSignal = (id: string) => {
      const { [id]: _dropped, ...rest } = get().tabSignals;
      return rest;
    };
    return {
      ...restoreTabs(readJson(TABS_STORAGE_KEY, storage)),
      pendingTabParentLinks: {},
      actions: {
        addTab(path, name) {
          const key = normalizeRepoPathKey(path);
          const existing = key ? get().tabs.find((tab) => normalizeRepoPathKey(tab.path) === key) : undefined;
          if (existing) {
            get().actions.activateTab(existing.id);
            return;
          }
          const id = path || newTabId();
          set({ tabs: withActive([...get().tabs, { id, path, name, active: true }], id), activeTabId: id });
        },
        removeTab(id) {
          const { tabs, activeTabId } = get();
          const index = tabs.findIndex((tab) => tab.id === id);
          if (index < 0) return;
          const remaining = tabs.filter((tab) => tab.id !== id);
          const nextActive = activeTabId === id ? (remaining[Math.max(0, index - 1)]?.id ?? null) : activeTabId;
          set({ tabs: withActive(remaining, nextActive), activeTabId: nextActive, tabSignals: withoutSignal(id) });
        },
        activateTab(id) {
          set({ tabs: withActive(get().tabs, id), activeTabId: id });
        },
        reorderTabs(tabs) {
          set({ tabs: [...tabs] });
        },
        replaceTab(id, newPath, name) {
          const key = normalizeRepoPathKey(newPath);
          const other = get().tabs.find((tab) => tab.id !== id && key && normalizeRepoPathKey(tab.path) === key);
          if (other) {
            const remaining = get().tabs.filter((tab) => tab.id !== id);
            set({ tabs: withActive(remaining, other.id), activeTabId: other.id, tabSignals: withoutSignal(id) });
            return;
          }
          const signals = withoutSignal(id);
          const moved = get().tabSignals[id];
          if (moved) signals[newPath] = moved;
          const activeTabId = get().activeTabId === id ? newPath : get().activeTabId;
          set({
            tabs: get().tabs.map((tab) => (tab.id === id ? { ...tab, id: newPath, path: newPath, name } : tab)),
            activeTabId,
            tabSignals: signals,
          });
        },
        setTabRepoId(id, repoId) {
          if (get().tabs.find((tab) => tab.id === id)?.repoId === repoId) return;
          set({ tabs: get().tabs.map((tab) => (tab.id === id ? { ...tab, repoId } : tab)) });
        },
        setTabParentLink(id, raw) {
          const link = raw ? normalizeParentLink(raw) : undefined;
          if (sameLink(get().tabs.find((tab) => tab.id === id)?.parentLink, link)) return;
          set({ tabs: get().tabs.map((tab) => (tab.id === id ? { ...tab, parentLink: link } : tab)) });
        },
        stagePendingTabParentLink(path, raw) {
          const link = normalizeParentLink(raw);
          const key = normalizeRepoPathKey(path);
          if (link && key) set({ pendingTabParentLinks: { ...get().pendingTabParentLinks, [key]: link } });
        },
        consumePendingTabParentLink(path) {
          const key = normalizeRepoPathKey(path);
          const link = get().pendingTabParentLinks[key];
          if (link) get().actions.clearPendingTabParentLink(path);
          return link;
        },
        clearPendingTabParentLink(path) {
          const { [normalizeRepoPathKey(path)]: _dropped, ...rest } = get().pendingTabParentLinks;
          set({ pendingTabParentLinks: rest });
        },
        setTabSignal(id, partial) {
          const old = get().tabSignals[id];
          const next = mergeSignal(old, partial);
          if (!signalChanged(old, next)) return;
          set({ tabSignals: { ...get().tabSignals, [id]: next } });
        },
        acknowledgeTabSignal(id, fingerprint) {
          const old = get().tabSignals[id];
          if (!old) return;
          const next = { ...old, changedSinceSeen: false, ...(fingerprint ? { historyFingerprint: fingerprint } : {}) };
          if (!signalChanged(old, next)) return;
          set({ tabSignals: { ...get().tabSignals, [id]: next } });
        },
        clearTabSignal(id) {
          if (id in get().tabSignals) set({ tabSignals: withoutSignal(id) });
        },
      },
    };
  });
  store.subscribe((state, previous) => {
    if (state.tabs === previous.tabs && state.activeTabId === previous.activeTabId && state.tabSignals === previous.tabSignals) return;
    const tabs = state.tabs.map(({ repoId: _repoId, ...tab }) => tab);
    writeStored(TABS_STORAGE_KEY, JSON.stringify({ tabs, activeTabId: state.activeTabId, tabSignals: state.tabSignals }), storage);
  });
  return store;
}

export interface RecentRepo {
  id: string;
  path: string;
  name: string;
  lastOpened: number;
}

export interface RecentsState {
  repos: RecentRepo[];
  add(path: string): void;
  remove(path: string): void;
  clear(): void;
}

export function createRecentsStore(storage?: Storage, now: () => number = Date.now): UseBoundStore<StoreApi<RecentsState>> {
  const stored = readJson(RECENTS_STORAGE_KEY, storage) as { repos?: unknown } | undefined;
  const repos = (Array.isArray(stored?.repos) ? stored.repos : []).filter(
    (repo): repo is RecentRepo => typeof repo === 'object' && repo !== null && typeof (repo as RecentRepo).path === 'string',
  );
  const store = create<RecentsState>()((set, get) => ({
    repos: repos.slice(0, 10),
    add(path) {
      const entry: RecentRepo = { id: path, path, name: lastSegment(path), lastOpened: now() };
      set({ repos: [entry, ...get().repos.filter((repo) => repo.path !== path)].slice(0, 10) });
    },
    remove(path) {
      set({ repos: get().repos.filter((repo) => repo.path !== path) });
    },
    clear: () => set({ repos: [] }),
  }));
  store.subscribe((state) => writeStored(RECENTS_STORAGE_KEY, JSON.stringify({ repos: state.repos }), storage));
  return store;
}

export interface RestorePoint {
  branch_ref?: string;
  operation?: string;
  before_commit?: string;
  after_commit?: string;
  reset_mode?: string;
  created_at?: number | string;
  plan?: unknown[];
  [field: string]: unknown;
}

export const restorePointKey = (point: RestorePoint) =>
  [point.branch_ref, point.operation, point.before_commit, point.after_commit, point.reset_mode ?? '', point.created_at]
    .map((part) => String(part ?? ''))
    .join('\0');

export function restorePointLabel(operation: string | undefined, resetMode?: string): string {
  switch (operation) {
    case 'reset':
      return resetMode === 'hard' ? 'Hard reset' : resetMode === 'soft' ? 'Soft reset' : 'Mixed reset';
    case 'interactive-rebase':
      return 'Interactive rebase';
    case 'cherry-pick':
      return 'Cherry-pick';
    case 'revert':
      return 'Revert';
    case 'merge':
      return 'Merge';
    default:
      return 'Rebase';
  }
}

export interface RecoveryTimelineState {
  checkpointsByRepoPath: Record<string, RestorePoint[]>;
  rememberCheckpoint(repoPath: string, record: RestorePoint | null | undefined): void;
  clearRepo(repoPath: string): void;
}

export function getRecoveryTimeline(state: Pick<RecoveryTimelineState, 'checkpointsByRepoPath'>, repoPath: string): RestorePoint[] {
  return state.checkpointsByRepoPath[normalizeRepoPathKey(repoPath)] ?? [];
}

export function createRecoveryTimelineStore(storage?: Storage): UseBoundStore<StoreApi<RecoveryTimelineState>> {
  const stored = readJson(TIMELINE_STORAGE_KEY, storage);
  const store = create<RecoveryTimelineState>()((set, get) => ({
    checkpointsByRepoPath: typeof stored === 'object' && stored !== null && !Array.isArray(stored) ? (stored as Record<string, RestorePoint[]>) : {},
    rememberCheckpoint(repoPath, record) {
      const key = normalizeRepoPathKey(repoPath);
      if (!key || !record) return;
      const copy: RestorePoint = { ...record, ...(Array.isArray(record.plan) ? { plan: [...record.plan] } : {}) };
      const seen = new Set<string>();
      const list = [copy, ...(get().checkpointsByRepoPath[key] ?? [])].filter((point) => {
        const identity = restorePointKey(point);
        if (seen.has(identity)) return false;
        seen.add(identity);
        return true;
      });
      set({ checkpointsByRepoPath: { ...get().checkpointsByRepoPath, [key]: list.slice(0, 12) } });
    },
    clearRepo(repoPath) {
      const { [normalizeRepoPathKey(repoPath)]: _dropped, ...rest } = get().checkpointsByRepoPath;
      set({ checkpointsByRepoPath: rest });
    },
  }));
  store.subscribe((state) => writeStored(TIMELINE_STORAGE_KEY, JSON.stringify(state.checkpointsByRepoPath), storage));
  return store;
}

/** The page's tab, recents and timeline stores. */
export const useRepoTabs = createRepoTabsStore();
export const useRecents = createRecentsStore();
export const useRecoveryTimeline = createRecoveryTimelineStore();
