import { describe, expect, it, vi } from 'vitest';
import { createLayoutStore, hydrateLayoutStore, type LayoutFields } from '../../src/shared/layout/layoutStore';
import { LAYOUT_PRESET_IDS, LAYOUT_PRESETS } from '../../src/shared/layout/presets';
import { writeStoredTheme } from '../../src/shared/layout/themeStorage';

/** A storage in memory; `failWrites` makes every write throw as a full or disabled storage does. */
function memoryStorage(initial: Record<string, string> = {}, failWrites = false): Storage {
  const data = new Map(Object.entries(initial));
  return {
    get length() {
      return data.size;
    },
    clear: () => data.clear(),
    getItem: (key) => data.get(key) ?? null,
    key: (index) => [...data.keys()][index] ?? null,
    removeItem: (key) => void data.delete(key),
    setItem: (key, value) => {
      if (failWrites) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      data.set(key, String(value));
    },
  };
}

function storeWith(storage: Storage) {
  return createLayoutStore(() => storage);
}

const record = (storage: Storage) => JSON.parse(storage.getItem('ostrel-layout') ?? 'null');

describe('marking the layout custom', () => {
  type Case = [string, (store: ReturnType<typeof storeWith>) => void, Partial<LayoutFields>];
  it.each<Case>([
    ['a side panel width, even unchanged', (s) => s.getState().actions.setSidePanelWidth(300), { layoutMode: 'custom', layoutPreset: 'custom' }],
    ['toggling the side panel', (s) => s.getState().actions.toggleSidePanel(), { sidePanelVisible: false, layoutPreset: 'custom' }],
    ['the commit panel width unchanged', (s) => s.getState().actions.setCommitPanelWidth(320), { layoutMode: 'default', layoutPreset: 'classic' }],
    ['the commit panel width changed', (s) => s.getState().actions.setCommitPanelWidth(400), { layoutMode: 'custom', layoutPreset: 'custom' }],
    ['the graph orientation', (s) => s.getState().actions.setGraphOrientation('horizontal'), { layoutPreset: 'custom', workspacePresentationMode: 'custom' }],
    [
      'a help switch',
      (s) => s.getState().actions.setToolbarShowHelp(false),
      { layoutPreset: 'classic', workspaceInformationDensity: 'custom', workspacePresentationMode: 'custom' },
    ],
    [
      'a side bar section',
      (s) => s.getState().actions.setGitSidebarSection('stashes', true),
      { workspaceInformationDensity: 'custom', workspacePresentationMode: 'guided' },
    ],
    ['the graph style', (s) => s.getState().actions.setGraphStyle('simple'), { workspaceInformationDensity: 'balanced', workspacePresentationMode: 'custom' }],
    [
      'the default diff mode',
      (s) => s.getState().actions.setDefaultDiffMode('semantic'),
      { defaultDiffMode: 'semantic', commitInspectorDiffMode: 'semantic', layoutPreset: 'classic' },
    ],
  ])('%s', (_name, act, expected) => {
    const store = storeWith(memoryStorage());
    act(store);
    expect(store.getState()).toMatchObject(expected);
  });
});

describe('presets, densities and reset', () => {
  it.each(LAYOUT_PRESET_IDS)('applies the %s preset', (id) => {
    const store = storeWith(memoryStorage());
    store.getState().actions.setSidePanelWidth(999);
    store.getState().actions.applyLayoutPreset(id);
    expect(store.getState()).toMatchObject({
      ...LAYOUT_PRESETS[id].sizing,
      layoutPreset: id,
      layoutMode: id === 'classic' ? 'default' : 'custom',
    });
  });

  it('resets after the clean presentation, keeping the simple graph style', () => {
    const store = storeWith(memoryStorage());
    const { actions } = store.getState();
    actions.setWorkspacePresentationMode('clean');
    expect(store.getState()).toMatchObject({
      historyDensity: 'compact',
      graphStyle: 'simple',
      workspaceInformationDensity: 'minimal',
      branchFocusMode: 'focused-only',
    });
    actions.applyLayoutPreset('time-strip');
    actions.setHistoryColumnVisible('author', false);
    actions.setHistorySafetyTimelineOpen(true);
    actions.resetLayout();
    expect(store.getState()).toMatchObject({
      layoutPreset: 'classic',
      layoutMode: 'default',
      graphOrientation: 'vertical',
      historyDensity: 'comfortable',
      workspaceInformationDensity: 'balanced',
      workspacePresentationMode: 'guided',
      graphStyle: 'simple',
      historySafetyTimelineOpen: false,
    });
    expect(store.getState().historyVisibleColumns.author).toBe(true);
    expect(store.getState().gitSidebarSections).toEqual({
      local: true,
      remote: true,
      tags: true,
      stashes: false,
      worktrees: false,
      submodules: false,
      files: true,
    });
  });

  it('applies a density as a whole and marks the presentation custom', () => {
    const store = storeWith(memoryStorage());
    store.getState().actions.applyWorkspaceInformationDensity('full');
    expect(store.getState()).toMatchObject({ workspaceInformationDensity: 'full', workspacePresentationMode: 'custom', branchFocusMode: 'all' });
    expect(Object.values(store.getState().gitSidebarSections).every(Boolean)).toBe(true);
  });
});

describe('inactive tab signals and auto-fetch', () => {
  it('never turns auto-fetch on while signals are off, and switching signals off clears it', () => {
    const store = storeWith(memoryStorage());
    const { actions } = store.getState();
    actions.setInactiveTabAutoFetchEnabled(true);
    expect(store.getState().inactiveTabAutoFetchEnabled).toBe(true);
    actions.setInactiveTabSignalsEnabled(false);
    expect(store.getState().inactiveTabAutoFetchEnabled).toBe(false);
    actions.setInactiveTabAutoFetchEnabled(true);
    expect(store.getState().inactiveTabAutoFetchEnabled).toBe(false);
  });
});

describe('hydration', () => {
  it('shows columns that a stored record lacks, keeps stored values, and forgets the safety timeline', async () => {
    const storage = memoryStorage({
      'ostrel-layout': JSON.stringify({
        state: { activeMode: 'review', historyVisibleColumns: { author: false }, historySafetyTimelineOpen: true, themeMode: 'ocean' },
        version: 0,
      }),
    });
    const store = storeWith(storage);
    await hydrateLayoutStore(store);
    expect(store.getState()).toMatchObject({ activeMode: 'review', themeMode: 'ocean', historySafetyTimelineOpen: false });
    expect(store.getState().historyVisibleColumns).toEqual({ refs: true, graph: true, hash: true, author: false, date: true, safety: true, timeline: true });
    expect(typeof store.getState().actions.setActiveMode).toBe('function');
    expect(document.documentElement.getAttribute('data-theme')).toBe('ocean');
  });

  it('persists every change without the safety timeline', async () => {
    const storage = memoryStorage();
    const store = storeWith(storage);
    await hydrateLayoutStore(store);
    store.getState().actions.setHistorySafetyTimelineOpen(true);
    store.getState().actions.setActiveMode('ops');
    const stored = record(storage);
    expect(stored.version).toBe(0);
    expect(stored.state.activeMode).toBe('ops');
    expect('historySafetyTimelineOpen' in stored.state).toBe(false);
    expect('actions' in stored.state).toBe(false);
  });

  it('replaces an unparsable record with a minimal one and starts from the defaults', async () => {
    const storage = memoryStorage({ 'ostrel-layout': '{not json', 'ostrel.theme': 'nord' });
    const store = storeWith(storage);
    expect(store.getState().themeMode).toBe('nord');
    await hydrateLayoutStore(store);
    expect(store.getState().activeMode).toBe('code');
    expect(record(storage)).toEqual({ state: { themeMode: 'nord' }, version: 0 });
  });
});

describe('theme writes', () => {
  it.each<[string, Record<string, string>, unknown]>([
    ['no record', {}, { state: { themeMode: 'nord' }, version: 0 }],
    ['the flat older form', { 'ostrel-layout': JSON.stringify({ themeMode: 'light', other: 1 }) }, { themeMode: 'nord', other: 1 }],
    [
      'a record with state',
      { 'ostrel-layout': JSON.stringify({ state: { activeMode: 'ops' }, version: 0 }) },
      { state: { activeMode: 'ops', themeMode: 'nord' }, version: 0 },
    ],
    ['an unparsable record', { 'ostrel-layout': '][' }, { state: { themeMode: 'nord' }, version: 0 }],
  ])('with %s', (_name, initial, expected) => {
    const storage = memoryStorage(initial);
    writeStoredTheme('nord', storage);
    expect(storage.getItem('ostrel.theme')).toBe('nord');
    expect(record(storage)).toEqual(expected);
  });

  it('setThemeMode writes both keys and then persists the whole record with the theme', () => {
    const storage = memoryStorage();
    const store = storeWith(storage);
    store.getState().actions.setThemeMode('nord');
    expect(store.getState().themeMode).toBe('nord');
    expect(storage.getItem('ostrel.theme')).toBe('nord');
    expect(record(storage)).toMatchObject({ state: { themeMode: 'nord', activeMode: 'code' }, version: 0 });
  });

  it('still changes the theme when storage refuses the write, and logs the failure', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const store = storeWith(memoryStorage({}, true));
    expect(() => store.getState().actions.setThemeMode('midnight')).not.toThrow();
    expect(store.getState().themeMode).toBe('midnight');
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });

  it('ignores a stored theme that is not one of the five', () => {
    const store = storeWith(memoryStorage({ 'ostrel-layout': JSON.stringify({ state: { themeMode: 'solarized' } }) }));
    expect(store.getState().themeMode).toBe('light');
  });
});
