// Keeps the tabs and the open repository together: activating a tab opens its repository (an
// empty tab closes it), opening a repository anywhere brings or adds its tab, the active tab's
// signal follows the live stores, and inactive tabs are probed in the background.
import { useEffect } from 'react';
import { callCommand } from '../../bridge/bridge';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useMergeWorkspace } from '../../session/mergeWorkspace/mergeWorkspaceStore';
import { normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import { openRepositoryPath } from '../../session/openRepositoryPath';
import { useRepo } from '../../session/pageSession';
import { useStatus } from '../../session/status/statusStore';
import { useSubmodules } from '../submodules/submoduleStore';
import { useSync } from '../../remote';
import { useHistory } from '../../session/history/historyStore';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import { createTabPoller, type ProbeCall } from './tabProbe';
import type { TabSignal } from '../../session/tabs/tabSignals';

function lastSegment(path: string): string {
  const parts = path.split(/[\\/]/).filter(Boolean);
  return parts.length ? parts[parts.length - 1] : 'Repository';
}

function activeTab() {
  const { tabs, activeTabId } = useRepoTabs.getState();
  return tabs.find((tab) => tab.id === activeTabId);
}

/** Brings the tab of a newly opened repository forward, or makes one. */
export function followOpenRepository(path: string): void {
  const tabs = useRepoTabs.getState();
  const key = normalizeRepoPathKey(path);
  if (!key) return;
  const link = tabs.actions.consumePendingTabParentLink(path);
  const existing = tabs.tabs.find((tab) => normalizeRepoPathKey(tab.path) === key);
  if (existing) {
    if (link) tabs.actions.setTabParentLink(existing.id, link);
    if (tabs.activeTabId !== existing.id) tabs.actions.activateTab(existing.id);
    return;
  }
  const current = activeTab();
  if (current && !current.path) tabs.actions.replaceTab(current.id, path, lastSegment(path));
  else tabs.actions.addTab(path, lastSegment(path));
  if (link) tabs.actions.setTabParentLink(path, link);
}

/** The active tab's signal from the live stores of the open repository. */
export function liveSignal(repoId: string, stored: TabSignal | undefined): Partial<TabSignal> {
  const status = useStatus.getState();
  const sync = useSync.getState();
  const workspace = useMergeWorkspace.getState();
  const submodules = useSubmodules.getState();
  const history = useHistory.getState();
  const live: Partial<TabSignal> = { changedSinceSeen: false };
  if (status.repoId === repoId) {
    live.changeCount = status.changeCount;
    const conflicted = new Set(status.changes.filter((change) => change.conflicted).map((change) => change.path)).size;
    if (workspace.repoId !== repoId) {
      live.conflictActive = conflicted > 0;
      live.conflictCount = conflicted;
    }
  }
  if (submodules.repoId === repoId) live.submoduleDirtyCount = submodules.items.filter((item) => item.is_dirty).length;
  live.dirty = (live.changeCount ?? stored?.changeCount ?? 0) > 0 || (live.submoduleDirtyCount ?? stored?.submoduleDirtyCount ?? 0) > 0;
  if (sync.repoId === repoId) {
    live.ahead = sync.ahead;
    live.behind = sync.behind;
    if (!sync.loading) live.hasUpstream = !!sync.upstream;
  }
  if (workspace.repoId === repoId) {
    live.conflictActive = workspace.isMergeActive;
    live.conflictCount = workspace.conflicts.length;
    if (workspace.operation !== 'none') live.conflictOperation = workspace.operation;
  }
  const point = useRepo.getState().rebaseCheckpoint as Record<string, unknown> | null;
  live.checkpointAvailable = !!point;
  live.checkpointCanUndo = point?.can_undo === true;
  live.checkpointCanRedo = point?.can_redo === true;
  if (point && typeof point.operation === 'string') live.checkpointOperation = point.operation;
  if (point && typeof point.reset_mode === 'string') live.checkpointResetMode = point.reset_mode;
  const fingerprint = history as unknown as { repoId?: string; historyFingerprint?: string | null };
  if (fingerprint.repoId === repoId && typeof fingerprint.historyFingerprint === 'string') live.historyFingerprint = fingerprint.historyFingerprint;
  return live;
}

export function useWorkspaceTabs(): void {
  // Tab → open repository, the stored active tab's at start too: nothing else reopens it.
  useEffect(() => {
    let previous: string | null = null;
    const follow = () => {
      const state = useRepoTabs.getState();
      if (state.activeTabId === previous) return;
      previous = state.activeTabId;
      const tab = activeTab();
      if (!tab) return;
      state.actions.acknowledgeTabSignal(tab.id);
      const repo = useRepo.getState();
      if (!tab.path) {
        if (repo.repoId) void repo.close();
        return;
      }
      if (normalizeRepoPathKey(tab.path) === normalizeRepoPathKey(repo.path)) return;
      if (repo.repoId && tab.repoId) void repo.activateCachedSession(tab.repoId, tab.path);
      else void openRepositoryPath({ path: tab.path, openRepo: (path) => useRepo.getState().open(path) });
    };
    follow();
    return useRepoTabs.subscribe(follow);
  }, []);

  // Open repository → tab, and its id on the tab.
  useEffect(() => {
    let previousPath = useRepo.getState().path;
    const follow = () => {
      const { path, repoId } = useRepo.getState();
      if (path && path !== previousPath) followOpenRepository(path);
      previousPath = path;
      const tab = activeTab();
      if (tab && repoId && path && normalizeRepoPathKey(tab.path) === normalizeRepoPathKey(path)) useRepoTabs.getState().actions.setTabRepoId(tab.id, repoId);
    };
    follow();
    return useRepo.subscribe(follow);
  }, []);

  // Live values → the active tab's signal.
  useEffect(() => {
    const compose = () => {
      const { repoId, path } = useRepo.getState();
      const tab = activeTab();
      if (!repoId || !tab || normalizeRepoPathKey(tab.path) !== normalizeRepoPathKey(path)) return;
      const stored = useRepoTabs.getState().tabSignals[tab.id];
      useRepoTabs.getState().actions.setTabSignal(tab.id, { ...liveSignal(repoId, stored), lastUpdatedAt: Date.now() });
    };
    const stops = [useStatus, useSync, useMergeWorkspace, useSubmodules, useRepo].map((store) =>
      (store as { subscribe(listener: () => void): () => void }).subscribe(compose),
    );
    return () => stops.forEach((stop) => stop());
  }, []);

  // The submodule list of the open repository, reloaded on request.
  useEffect(() => {
    let loadedFor: string | null = null;
    const load = () => {
      const { repoId } = useRepo.getState();
      if (repoId && repoId !== loadedFor) {
        loadedFor = repoId;
        void useSubmodules.getState().load(repoId);
      }
    };
    const reload = () => {
      const { repoId } = useRepo.getState();
      if (repoId && useSubmodules.getState().repoId === repoId) void useSubmodules.getState().load(repoId);
    };
    load();
    const stop = useRepo.subscribe(load);
    window.addEventListener('ostrel:refreshSubmodules', reload);
    return () => {
      stop();
      window.removeEventListener('ostrel:refreshSubmodules', reload);
    };
  }, []);

  // Background probes of the inactive tabs.
  const enabled = useLayoutStore((state) => state.inactiveTabSignalsEnabled);
  useEffect(() => {
    if (!enabled) return;
    const poller = createTabPoller({
      call: callCommand as ProbeCall,
      tabs: () => useRepoTabs.getState(),
      setRepoId: (id, repoId) => useRepoTabs.getState().actions.setTabRepoId(id, repoId),
      store: (id, signal) => useRepoTabs.getState().actions.setTabSignal(id, signal),
      fetchEnabled: () => useLayoutStore.getState().inactiveTabAutoFetchEnabled,
    });
    poller.start();
    return () => poller.stop();
  }, [enabled]);
}
