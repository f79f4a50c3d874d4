// Layout and display preferences of the interface, persisted under "ostrel-layout". Hydration is
// started by the root providers, never by itself.
import { create } from 'zustand';
import { createJSONStorage, persist, type StateStorage } from 'zustand/middleware';
import { applyThemeToDocument, getSystemTheme, LAYOUT_STORAGE_KEY, readStoredTheme, type ThemeId } from '../theme';
import { pageStorage, readStored, writeStored } from '../storage';
import { writeStoredTheme } from './themeStorage';
import {
  INFORMATION_DENSITIES,
  LAYOUT_PRESETS,
  type BranchFocusMode,
  type GitSidebarSections,
  type HistoryDensity,
  type InformationDensity,
  type LayoutPresetId,
  type LayoutSizing,
} from './presets';

export type ModeId = 'code' | 'review' | 'ops' | 'security' | 'fleet' | 'settings';
export type PresentationMode = 'guided' | 'clean' | 'custom';

export interface HistoryVisibleColumns {
  refs: boolean;
  graph: boolean;
  hash: boolean;
  author: boolean;
  date: boolean;
  safety: boolean;
  timeline: boolean;
}

export const DEFAULT_HISTORY_COLUMNS: HistoryVisibleColumns = {
  refs: true,
  graph: true,
  hash: true,
  author: true,
  date: true,
  safety: true,
  timeline: true,
};

export interface LayoutFields extends LayoutSizing {
  activeMode: ModeId | string;
  layoutMode: 'default' | 'custom';
  layoutPreset: LayoutPresetId | 'custom';
  enableGravity: boolean;
  activeSettingsTab: string;
  themeMode: ThemeId;
  dateFormat: 'absolute' | 'relative';
  textDiffViewMode: 'split' | 'unified';
  commitInspectorDiffMode: 'standard' | 'semantic';
  commitInspectorActiveTab: string;
  commitInspectorChangesViewMode: 'tree' | 'list';
  commitPanelViewMode: 'list' | 'tree';
  commitPanelMode: 'compact' | 'studio';
  commitPanelDock: 'right' | 'bottom';
  commitPanelHeight: number;
  commitPanelWidth: number;
  reviewDetailActiveTab: string;
  hooksPanelActiveTab: string;
  hooksPanelShowHelp: boolean;
  toolbarShowHelp: boolean;
  historyPanelShowHelp: boolean;
  statusPanelShowHelp: boolean;
  gitSidebarShowHelp: boolean;
  historySafetyTimelineOpen: boolean;
  gitSidebarSections: GitSidebarSections;
  aiSettingsSelectedProvider: string | null;
  commitComposerSelectedProvider: string | null;
  aiActionSelectedProvider: string | null;
  commitComposerAiCollapsed: boolean;
  autoStashEnabled: boolean;
  hooksEnabled: boolean;
  autoCollapseCommitPanel: boolean;
  defaultDiffMode: 'standard' | 'semantic';
  graphStyle: 'cyber' | 'simple';
  remoteAvatarsEnabled: boolean;
  historyVisibleColumns: HistoryVisibleColumns;
  inactiveTabSignalsEnabled: boolean;
  inactiveTabAutoFetchEnabled: boolean;
  branchFocusMode: BranchFocusMode;
  workspaceInformationDensity: InformationDensity | 'custom';
  workspacePresentationMode: PresentationMode;
}

type Setter<K extends keyof LayoutFields> = (value: LayoutFields[K]) => void;

export interface LayoutActions {
  setActiveMode: Setter<'activeMode'>;
  toggleSidePanel(): void;
  setSidePanelVisible: Setter<'sidePanelVisible'>;
  setSidePanelWidth: Setter<'sidePanelWidth'>;
  setInspectorWidth: Setter<'inspectorWidth'>;
  setTimelineWidth: Setter<'timelineWidth'>;
  setHistoryGraphWidth: Setter<'historyGraphWidth'>;
  setGraphOrientation: Setter<'graphOrientation'>;
  setHistoryDensity: Setter<'historyDensity'>;
  setCommitPanelDock: Setter<'commitPanelDock'>;
  setCommitPanelHeight: Setter<'commitPanelHeight'>;
  setCommitPanelWidth: Setter<'commitPanelWidth'>;
  setThemeMode: Setter<'themeMode'>;
  setDefaultDiffMode: Setter<'defaultDiffMode'>;
  setGraphStyle: Setter<'graphStyle'>;
  setToolbarShowHelp: Setter<'toolbarShowHelp'>;
  setHistoryPanelShowHelp: Setter<'historyPanelShowHelp'>;
  setStatusPanelShowHelp: Setter<'statusPanelShowHelp'>;
  setGitSidebarShowHelp: Setter<'gitSidebarShowHelp'>;
  setBranchFocusMode: Setter<'branchFocusMode'>;
  setGitSidebarSection(section: keyof GitSidebarSections, shown: boolean): void;
  setHistoryColumnVisible(column: keyof HistoryVisibleColumns, visible: boolean): void;
  setInactiveTabSignalsEnabled(on: boolean): void;
  setInactiveTabAutoFetchEnabled(on: boolean): void;
  setWorkspacePresentationMode(mode: PresentationMode | string): void;
  applyWorkspaceInformationDensity(density: InformationDensity): void;
  applyLayoutPreset(id: LayoutPresetId): void;
  resetLayout(): void;
  setEnableGravity: Setter<'enableGravity'>;
  setActiveSettingsTab: Setter<'activeSettingsTab'>;
  setDateFormat: Setter<'dateFormat'>;
  setTextDiffViewMode: Setter<'textDiffViewMode'>;
  setCommitInspectorDiffMode: Setter<'commitInspectorDiffMode'>;
  setCommitInspectorActiveTab: Setter<'commitInspectorActiveTab'>;
  setCommitInspectorChangesViewMode: Setter<'commitInspectorChangesViewMode'>;
  setCommitPanelViewMode: Setter<'commitPanelViewMode'>;
  setCommitPanelMode: Setter<'commitPanelMode'>;
  setReviewDetailActiveTab: Setter<'reviewDetailActiveTab'>;
  setHooksPanelActiveTab: Setter<'hooksPanelActiveTab'>;
  setHooksPanelShowHelp: Setter<'hooksPanelShowHelp'>;
  setHistorySafetyTimelineOpen: Setter<'historySafetyTimelineOpen'>;
  setAiSettingsSelectedProvider: Setter<'aiSettingsSelectedProvider'>;
  setCommitComposerSelectedProvider: Setter<'commitComposerSelectedProvider'>;
  setCommitComposerAiCollapsed: Setter<'commitComposerAiCollapsed'>;
  setAiActionSelectedProvider: Setter<'aiActionSelectedProvider'>;
  setAutoStashEnabled: Setter<'autoStashEnabled'>;
  setHooksEnabled: Setter<'hooksEnabled'>;
  setAutoCollapseCommitPanel: Setter<'autoCollapseCommitPanel'>;
  setRemoteAvatarsEnabled: Setter<'remoteAvatarsEnabled'>;
}

export type LayoutState = LayoutFields & { actions: LayoutActions };

export function defaultLayoutFields(storage: Storage | undefined = pageStorage()): LayoutFields {
  return {
    activeMode: 'code',
    layoutMode: 'default',
    layoutPreset: 'classic',
    ...LAYOUT_PRESETS.classic.sizing,
    enableGravity: true,
    activeSettingsTab: 'general',
    themeMode: readStoredTheme(storage) ?? getSystemTheme(),
    dateFormat: 'absolute',
    textDiffViewMode: 'split',
    commitInspectorDiffMode: 'standard',
    commitInspectorActiveTab: 'changes',
    commitInspectorChangesViewMode: 'tree',
    commitPanelViewMode: 'list',
    commitPanelMode: 'compact',
    commitPanelDock: 'right',
    commitPanelHeight: 320,
    commitPanelWidth: 320,
    reviewDetailActiveTab: 'overview',
    hooksPanelActiveTab: 'hooks',
    hooksPanelShowHelp: true,
    ...INFORMATION_DENSITIES.balanced,
    historySafetyTimelineOpen: false,
    aiSettingsSelectedProvider: null,
    commitComposerSelectedProvider: null,
    aiActionSelectedProvider: null,
    commitComposerAiCollapsed: true,
    autoStashEnabled: true,
    hooksEnabled: true,
    autoCollapseCommitPanel: true,
    defaultDiffMode: 'standard',
    graphStyle: 'cyber',
    remoteAvatarsEnabled: false,
    historyVisibleColumns: { ...DEFAULT_HISTORY_COLUMNS },
    inactiveTabSignalsEnabled: true,
    inactiveTabAutoFetchEnabled: false,
    workspaceInformationDensity: 'balanced',
    workspacePresentationMode: 'guided',
  };
}

const CUSTOM = { layoutMode: 'custom', layoutPreset: 'custom' } as const;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Local storage whose failures are logged instead of thrown (see shared/storage). */
function safeStorage(storage: () => Storage | undefined): StateStorage {
  return {
    getItem: (name) => readStored(name, storage()),
    setItem: (name, value) => void writeStored(name, value, storage()),
    removeItem: (name) => {
      try {
        storage()?.removeItem(name);
      } catch (error) {
        console.warn(`Could not remove "${name}" from local storage`, error);
      }
    },
  };
}

export function createLayoutStore(storage: () => Storage | undefined = pageStorage) {
  const store = create<LayoutState>()(
    persist(
      (set, get) => {
        const simple =
          <K extends keyof LayoutFields>(key: K): Setter<K> =>
          (value) =>
            set({ [key]: value } as Pick<LayoutFields, K>);
        const markingCustom =
          <K extends keyof LayoutFields>(key: K): Setter<K> =>
          (value) =>
            set({ [key]: value, ...CUSTOM } as Partial<LayoutFields>);
        const customWhenChanged =
          <K extends keyof LayoutFields>(key: K): Setter<K> =>
          (value) =>
            set(get()[key] === value ? ({ [key]: value } as Partial<LayoutFields>) : ({ [key]: value, ...CUSTOM } as Partial<LayoutFields>));
        const densityCustom =
          <K extends keyof LayoutFields>(key: K): Setter<K> =>
          (value) =>
            set({ [key]: value, workspaceInformationDensity: 'custom', workspacePresentationMode: 'custom' } as Partial<LayoutFields>);
        const applyDensity = (density: InformationDensity): Partial<LayoutFields> => ({
          ...INFORMATION_DENSITIES[density],
          gitSidebarSections: { ...INFORMATION_DENSITIES[density].gitSidebarSections },
          workspaceInformationDensity: density,
        });
        const applyPreset = (id: LayoutPresetId): Partial<LayoutFields> => ({
          ...LAYOUT_PRESETS[id].sizing,
          layoutPreset: id,
          layoutMode: id === 'classic' ? 'default' : 'custom',
        });

        const actions: LayoutActions = {
          setActiveMode: simple('activeMode'),
          toggleSidePanel: () => set({ sidePanelVisible: !get().sidePanelVisible, ...CUSTOM }),
          setSidePanelVisible: markingCustom('sidePanelVisible'),
          setSidePanelWidth: markingCustom('sidePanelWidth'),
          setInspectorWidth: markingCustom('inspectorWidth'),
          setTimelineWidth: markingCustom('timelineWidth'),
          setHistoryGraphWidth: markingCustom('historyGraphWidth'),
          setGraphOrientation: (value) => set({ graphOrientation: value, ...CUSTOM, workspacePresentationMode: 'custom' }),
          setHistoryDensity: (value: HistoryDensity) => set({ historyDensity: value, ...CUSTOM, workspacePresentationMode: 'custom' }),
          setCommitPanelDock: customWhenChanged('commitPanelDock'),
          setCommitPanelHeight: customWhenChanged('commitPanelHeight'),
          setCommitPanelWidth: customWhenChanged('commitPanelWidth'),
          setThemeMode: (theme) => {
            // A failed storage write is logged inside; the theme still changes in memory.
            writeStoredTheme(theme, storage());
            set({ themeMode: theme });
          },
          setDefaultDiffMode: (mode) => set({ defaultDiffMode: mode, commitInspectorDiffMode: mode }),
          setGraphStyle: (style) => set({ graphStyle: style, workspacePresentationMode: 'custom' }),
          setToolbarShowHelp: densityCustom('toolbarShowHelp'),
          setHistoryPanelShowHelp: densityCustom('historyPanelShowHelp'),
          setStatusPanelShowHelp: densityCustom('statusPanelShowHelp'),
          setGitSidebarShowHelp: densityCustom('gitSidebarShowHelp'),
          setBranchFocusMode: densityCustom('branchFocusMode'),
          setGitSidebarSection: (section, shown) =>
            set({ gitSidebarSections: { ...get().gitSidebarSections, [section]: shown }, workspaceInformationDensity: 'custom' }),
          setHistoryColumnVisible: (column, visible) => set({ historyVisibleColumns: { ...get().historyVisibleColumns, [column]: visible } }),
          setInactiveTabSignalsEnabled: (on) =>
            set(on ? { inactiveTabSignalsEnabled: true } : { inactiveTabSignalsEnabled: false, inactiveTabAutoFetchEnabled: false }),
          setInactiveTabAutoFetchEnabled: (on) => set({ inactiveTabAutoFetchEnabled: get().inactiveTabSignalsEnabled ? on : false }),
          setWorkspacePresentationMode: (mode) =>
            set(
              mode === 'clean'
                ? {
                    historyDensity: 'compact',
                    graphStyle: 'simple',
                    commitComposerAiCollapsed: true,
                    autoCollapseCommitPanel: true,
                    ...applyDensity('minimal'),
                    workspacePresentationMode: 'clean',
                  }
                : { historyDensity: 'comfortable', ...applyDensity('balanced'), workspacePresentationMode: mode as PresentationMode },
            ),
          applyWorkspaceInformationDensity: (density) => set({ ...applyDensity(density), workspacePresentationMode: 'custom' }),
          applyLayoutPreset: (id) => set(applyPreset(id)),
          resetLayout: () =>
            set({
              ...applyPreset('classic'),
              commitPanelDock: 'right',
              commitPanelMode: 'compact',
              commitPanelHeight: 320,
              historySafetyTimelineOpen: false,
              remoteAvatarsEnabled: false,
              historyVisibleColumns: { ...DEFAULT_HISTORY_COLUMNS },
              ...applyDensity('balanced'),
              workspacePresentationMode: 'guided',
            }),
          setEnableGravity: simple('enableGravity'),
          setActiveSettingsTab: simple('activeSettingsTab'),
          setDateFormat: simple('dateFormat'),
          setTextDiffViewMode: simple('textDiffViewMode'),
          setCommitInspectorDiffMode: simple('commitInspectorDiffMode'),
          setCommitInspectorActiveTab: simple('commitInspectorActiveTab'),
          setCommitInspectorChangesViewMode: simple('commitInspectorChangesViewMode'),
          setCommitPanelViewMode: simple('commitPanelViewMode'),
          setCommitPanelMode: simple('commitPanelMode'),
          setReviewDetailActiveTab: simple('reviewDetailActiveTab'),
          setHooksPanelActiveTab: simple('hooksPanelActiveTab'),
          setHooksPanelShowHelp: simple('hooksPanelShowHelp'),
          setHistorySafetyTimelineOpen: simple('historySafetyTimelineOpen'),
          setAiSettingsSelectedProvider: simple('aiSettingsSelectedProvider'),
          setCommitComposerSelectedProvider: simple('commitComposerSelectedProvider'),
          setCommitComposerAiCollapsed: simple('commitComposerAiCollapsed'),
          setAiActionSelectedProvider: simple('aiActionSelectedProvider'),
          setAutoStashEnabled: simple('autoStashEnabled'),
          setHooksEnabled: simple('hooksEnabled'),
          setAutoCollapseCommitPanel: simple('autoCollapseCommitPanel'),
          setRemoteAvatarsEnabled: simple('remoteAvatarsEnabled'),
        };
        return { ...defaultLayoutFields(storage()), actions };
      },
      {
        name: LAYOUT_STORAGE_KEY,
        version: 0,
        skipHydration: true,
        storage: createJSONStorage(() => safeStorage(storage)),
        partialize: (state) => {
          const { actions: _actions, historySafetyTimelineOpen: _transient, ...persisted } = state;
          return persisted;
        },
        merge: (persisted, current) => {
          const stored = isRecord(persisted) ? persisted : {};
          const { actions: _ignored, historySafetyTimelineOpen: _transient, ...fields } = stored;
          const columns = isRecord(fields.historyVisibleColumns) ? fields.historyVisibleColumns : {};
          return {
            ...current,
            ...(fields as Partial<LayoutFields>),
            historyVisibleColumns: { ...DEFAULT_HISTORY_COLUMNS, ...(columns as Partial<HistoryVisibleColumns>) },
          };
        },
        // Runs after success and after failure (a record that did not parse keeps the defaults,
        // and this write replaces it with a minimal record).
        onRehydrateStorage: () => () => {
          const { themeMode } = store.getState();
          writeStoredTheme(themeMode, storage());
          applyThemeToDocument(themeMode);
        },
      },
    ),
  );
  return store;
}

export type LayoutStore = ReturnType<typeof createLayoutStore>;

/** The page's layout store. */
export const useLayoutStore = createLayoutStore();

/** Starts hydration from storage; resolves when it has finished, also when it failed. */
export async function hydrateLayoutStore(store: LayoutStore = useLayoutStore): Promise<void> {
  try {
    await store.persist.rehydrate();
  } catch (error) {
    console.warn('Could not restore the stored layout', error);
  }
}
