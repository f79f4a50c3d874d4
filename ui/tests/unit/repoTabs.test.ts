import { describe, expect, it, vi } from 'vitest';
import { normalizeRepoPathKey } from '../../src/shared/repoPaths/pathKey';
import {
  createRecentsStore,
  createRecoveryTimelineStore,
  createRepoTabsStore,
  getRecoveryTimeline,
  restoreTabs,
  TABS_STORAGE_KEY,
} from '../../src/session/tabs/repoTabs';

describe('path keys', () => {
  it.each([
    ['C:\\Users\\Dev\\Repo\\', 'c:/users/dev/repo'],
    ['c:/users/dev/repo', 'c:/users/dev/repo'],
    ['\\\\Server\\Share', '//server/share'],
    [' /home/Dev/Repo/ ', '/home/Dev/Repo'],
    ['/home/dev/repo', '/home/dev/repo'],
    ['', ''],
    [undefined, ''],
  ])('%s -> %s', (path, key) => {
    expect(normalizeRepoPathKey(path)).toBe(key);
  });
});

describe('tabs', () => {
  it('activates the existing tab for the same repository spelled differently', () => {
    const store = createRepoTabsStore();
    store.getState().actions.addTab('/work/repo', 'repo');
    store.getState().actions.addTab('/work/other', 'other');
    store.getState().actions.addTab('/work/repo/', 'repo');
    expect(store.getState().tabs.map((tab) => `${tab.id}${tab.active ? '*' : ''}`)).toEqual(['/work/repo*', '/work/other']);
  });

  it('removing the active first tab activates the new first; removing the last leaves none', () => {
    const store = createRepoTabsStore();
    for (const path of ['/a', '/b']) store.getState().actions.addTab(path, path);
    store.getState().actions.activateTab('/a');
    store.getState().actions.removeTab('/a');
    expect(store.getState().activeTabId).toBe('/b');
    store.getState().actions.removeTab('/b');
    expect(store.getState().activeTabId).toBeNull();
  });

  it('restores two stored tabs of one folder as one, moving the active id and combining signals', () => {
    const restored = restoreTabs({
      tabs: [
        { id: '/w/repo', path: '/w/repo', name: 'repo' },
        { id: '/w/repo/', path: '/w/repo/', name: 'repo', parentLink: { kind: 'worktree', parentPath: '/w/main', relativePath: 'repo' } },
        { id: 'new-tab-1-abcde', path: '', name: '' },
        { id: 'new-tab-2-fghij', path: '', name: '' },
      ],
      activeTabId: '/w/repo/',
      tabSignals: {
        '/w/repo': { changeCount: 2, ahead: 'x', conflictActive: 'yes', lastUpdatedAt: 10 },
        '/w/repo/': { changeCount: 1, ahead: 3, behind: -1, hasUpstream: true, lastUpdatedAt: 20 },
        '/gone': { dirty: true },
      },
    });
    expect(restored.tabs.map((tab) => tab.id)).toEqual(['/w/repo', 'new-tab-1-abcde', 'new-tab-2-fghij']);
    expect(restored.tabs[0].parentLink).toEqual({ kind: 'worktree', parentPath: '/w/main', parentName: 'main', relativePath: 'repo' });
    expect(restored.activeTabId).toBe('/w/repo');
    expect(restored.tabSignals).toEqual({
      '/w/repo': { dirty: true, changeCount: 2, ahead: 3, behind: 0, hasUpstream: true, changedSinceSeen: false, lastUpdatedAt: 20 },
    });
  });

  it('an unreadable stored record counts as empty', () => {
    window.localStorage.setItem(TABS_STORAGE_KEY, '{broken');
    expect(createRepoTabsStore().getState()).toMatchObject({ tabs: [], activeTabId: null, tabSignals: {} });
  });

  it('writes a signal only when something besides its time changed', () => {
    const store = createRepoTabsStore();
    store.getState().actions.addTab('/a', 'a');
    const writes = vi.spyOn(Storage.prototype, 'setItem');
    store.getState().actions.setTabSignal('/a', { changeCount: 2, lastUpdatedAt: 1 });
    store.getState().actions.setTabSignal('/a', { lastUpdatedAt: 2 });
    store.getState().actions.setTabSignal('/a', { conflictActive: true, conflictCount: 3, conflictOperation: 'merge' });
    store.getState().actions.setTabSignal('/a', { conflictActive: false });
    expect(writes).toHaveBeenCalledTimes(3);
    expect(store.getState().tabSignals['/a']).toMatchObject({ changeCount: 2, conflictActive: false, conflictCount: 0 });
    expect(store.getState().tabSignals['/a'].conflictOperation).toBeUndefined();
    writes.mockRestore();
  });

  it('keeps the change when storage refuses the write', () => {
    const refuse = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const store = createRepoTabsStore();
    store.getState().actions.addTab('/a', 'a');
    expect(store.getState().activeTabId).toBe('/a');
    expect(warn).toHaveBeenCalled();
    refuse.mockRestore();
    warn.mockRestore();
  });
});

describe('recents and timeline', () => {
  it('recents put the path first, without exact duplicates, at most ten', () => {
    const store = createRecentsStore(undefined, () => 7);
    for (let index = 0; index < 12; index++) store.getState().add(`/r${index}`);
    store.getState().add('/r5');
    expect(store.getState().repos.map((repo) => repo.path)).toEqual(['/r5', '/r11', '/r10', '/r9', '/r8', '/r7', '/r6', '/r4', '/r3', '/r2']);
    expect(store.getState().repos[0]).toEqual({ id: '/r5', path: '/r5', name: 'r5', lastOpened: 7 });
  });

  it('the timeline keeps one entry per restore point, at most twelve, by path key', () => {
    const store = createRecoveryTimelineStore();
    const point = (n: number) => ({ branch_ref: 'refs/heads/main', operation: 'rebase', before_commit: `b${n}`, after_commit: `a${n}`, created_at: n });
    store.getState().rememberCheckpoint('/w/repo', point(0));
    store.getState().rememberCheckpoint('/w/repo/', point(0));
    expect(getRecoveryTimeline(store.getState(), '/w/repo')).toHaveLength(1);
    for (let n = 1; n <= 12; n++) store.getState().rememberCheckpoint('/w/repo', point(n));
    const list = getRecoveryTimeline(store.getState(), '/w/repo');
    expect([list.length, list[0].created_at, list[11].created_at]).toEqual([12, 12, 1]);
    store.getState().rememberCheckpoint('', point(99));
    store.getState().rememberCheckpoint('/w/repo', null);
    expect(getRecoveryTimeline(store.getState(), '/w/repo')).toHaveLength(12);
  });
});
