// Ready-made layout sizings and information densities that the layout store applies as a whole.

export type GraphOrientation = 'vertical' | 'horizontal';
export type HistoryDensity = 'comfortable' | 'compact';

export interface LayoutSizing {
  sidePanelVisible: boolean;
  sidePanelWidth: number;
  inspectorWidth: number;
  timelineWidth: number;
  historyGraphWidth: number;
  graphOrientation: GraphOrientation;
  historyDensity: HistoryDensity;
}

export interface LayoutPreset {
  id: LayoutPresetId;
  label: string;
  description: string;
  sizing: LayoutSizing;
}

export const LAYOUT_PRESET_IDS = ['classic', 'wide-history', 'wide-inspector', 'graph-focus', 'dense-history', 'time-strip'] as const;
export type LayoutPresetId = (typeof LAYOUT_PRESET_IDS)[number];

function sizing(
  sidePanelWidth: number,
  inspectorWidth: number,
  timelineWidth: number,
  historyGraphWidth: number,
  graphOrientation: GraphOrientation,
  historyDensity: HistoryDensity,
): LayoutSizing {
  return { sidePanelVisible: true, sidePanelWidth, inspectorWidth, timelineWidth, historyGraphWidth, graphOrientation, historyDensity };
}

export const LAYOUT_PRESETS: Record<LayoutPresetId, LayoutPreset> = {
  classic: {
    id: 'classic',
    label: 'Classic',
    description: 'Balanced layout close to the current Ostrel default.',
    sizing: sizing(300, 450, 56, 0, 'vertical', 'comfortable'),
  },
  'wide-history': {
    id: 'wide-history',
    label: 'Wide History',
    description: 'Gives the graph and commit list more room, with a lighter inspector.',
    sizing: sizing(280, 360, 72, 340, 'vertical', 'compact'),
  },
  'wide-inspector': {
    id: 'wide-inspector',
    label: 'Wide Inspector',
    description: 'Leaves more space for commit details and review side panels.',
    sizing: sizing(300, 560, 48, 260, 'vertical', 'comfortable'),
  },
  'graph-focus': {
    id: 'graph-focus',
    label: 'Graph Focus',
    description: 'Expands graph and timeline for history-heavy workflows.',
    sizing: sizing(260, 340, 88, 420, 'vertical', 'compact'),
  },
  'dense-history': {
    id: 'dense-history',
    label: 'Dense History',
    description: 'Tight rows plus extra graph room for repositories with a lot of parallel branch activity.',
    sizing: sizing(248, 320, 102, 468, 'vertical', 'compact'),
  },
  'time-strip': {
    id: 'time-strip',
    label: 'Time Strip',
    description: 'A horizontal graph preset tuned for scanning long-lived timelines while keeping commit actions close.',
    sizing: sizing(264, 360, 56, 228, 'horizontal', 'comfortable'),
  },
};

export type BranchFocusMode = 'focused-only' | 'prioritized' | 'all';

export interface GitSidebarSections {
  local: boolean;
  remote: boolean;
  tags: boolean;
  stashes: boolean;
  worktrees: boolean;
  submodules: boolean;
  files: boolean;
}

export type InformationDensity = 'minimal' | 'balanced' | 'full';

export interface DensityRecord {
  toolbarShowHelp: boolean;
  historyPanelShowHelp: boolean;
  statusPanelShowHelp: boolean;
  gitSidebarShowHelp: boolean;
  gitSidebarSections: GitSidebarSections;
  branchFocusMode: BranchFocusMode;
}

function sections(shown: Array<keyof GitSidebarSections>): GitSidebarSections {
  const all: Array<keyof GitSidebarSections> = ['local', 'remote', 'tags', 'stashes', 'worktrees', 'submodules', 'files'];
  return Object.fromEntries(all.map((name) => [name, shown.includes(name)])) as unknown as GitSidebarSections;
}

function density(help: boolean, shown: Array<keyof GitSidebarSections>, branchFocusMode: BranchFocusMode): DensityRecord {
  return {
    toolbarShowHelp: help,
    historyPanelShowHelp: help,
    statusPanelShowHelp: help,
    gitSidebarShowHelp: help,
    gitSidebarSections: sections(shown),
    branchFocusMode,
  };
}

export const INFORMATION_DENSITIES: Record<InformationDensity, DensityRecord> = {
  minimal: density(false, ['local', 'remote', 'files'], 'focused-only'),
  balanced: density(true, ['local', 'remote', 'tags', 'files'], 'prioritized'),
  full: density(true, ['local', 'remote', 'tags', 'stashes', 'worktrees', 'submodules', 'files'], 'all'),
};
