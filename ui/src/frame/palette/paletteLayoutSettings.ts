// The layout settings the palette offers, as data: each reads "X" when on and "Set X" otherwise.
import type { LayoutActions, LayoutFields } from '../../shared/layout/layoutStore';
import type { Descriptor } from './paletteModel';

export interface LayoutSetting {
  value: string;
  isOn(layout: LayoutFields): boolean;
  on: Descriptor;
  set: Descriptor;
  hint: Descriptor;
  apply(actions: LayoutActions): void;
}

export const LAYOUT_SETTINGS: LayoutSetting[] = [
  {
    value: 'layout-graph-vertical',
    isOn: (layout) => layout.graphOrientation === 'vertical',
    on: { id: 'app.command.layout.graphVertical.active', defaultMessage: 'Graph Orientation: Vertical' },
    set: { id: 'app.command.layout.graphVertical.set', defaultMessage: 'Set Graph Orientation: Vertical' },
    hint: { id: 'app.command.layout.graphVertical.hint', defaultMessage: 'Keep the graph beside the commit list.' },
    apply: (actions) => actions.setGraphOrientation('vertical'),
  },
  {
    value: 'layout-graph-horizontal',
    isOn: (layout) => layout.graphOrientation === 'horizontal',
    on: { id: 'app.command.layout.graphHorizontal.active', defaultMessage: 'Graph Orientation: Horizontal' },
    set: { id: 'app.command.layout.graphHorizontal.set', defaultMessage: 'Set Graph Orientation: Horizontal' },
    hint: { id: 'app.command.layout.graphHorizontal.hint', defaultMessage: 'Move the graph into a time strip above the commits.' },
    apply: (actions) => actions.setGraphOrientation('horizontal'),
  },
  {
    value: 'layout-rows-comfortable',
    isOn: (layout) => layout.historyDensity === 'comfortable',
    on: { id: 'app.command.layout.rowsComfortable.active', defaultMessage: 'Commit Rows: Comfortable' },
    set: { id: 'app.command.layout.rowsComfortable.set', defaultMessage: 'Set Commit Rows: Comfortable' },
    hint: { id: 'app.command.layout.rowsComfortable.hint', defaultMessage: 'More breathing room for refs and metadata.' },
    apply: (actions) => actions.setHistoryDensity('comfortable'),
  },
  {
    value: 'layout-rows-compact',
    isOn: (layout) => layout.historyDensity === 'compact',
    on: { id: 'app.command.layout.rowsCompact.active', defaultMessage: 'Commit Rows: Compact' },
    set: { id: 'app.command.layout.rowsCompact.set', defaultMessage: 'Set Commit Rows: Compact' },
    hint: { id: 'app.command.layout.rowsCompact.hint', defaultMessage: 'Fit more commits on screen.' },
    apply: (actions) => actions.setHistoryDensity('compact'),
  },
  {
    value: 'layout-dock-right',
    isOn: (layout) => layout.commitPanelDock === 'right',
    on: { id: 'app.command.layout.dockRight.active', defaultMessage: 'Commit Panel: Right Dock' },
    set: { id: 'app.command.layout.dockRight.set', defaultMessage: 'Set Commit Panel: Right Dock' },
    hint: { id: 'app.command.layout.dockRight.hint', defaultMessage: 'Keep the commit area as a vertical rail.' },
    apply: (actions) => actions.setCommitPanelDock('right'),
  },
  {
    value: 'layout-dock-bottom',
    isOn: (layout) => layout.commitPanelDock === 'bottom',
    on: { id: 'app.command.layout.dockBottom.active', defaultMessage: 'Commit Panel: Bottom Dock' },
    set: { id: 'app.command.layout.dockBottom.set', defaultMessage: 'Set Commit Panel: Bottom Dock' },
    hint: { id: 'app.command.layout.dockBottom.hint', defaultMessage: 'Move the commit area into a bottom strip.' },
    apply: (actions) => actions.setCommitPanelDock('bottom'),
  },
  {
    value: 'layout-workspace-clean',
    isOn: (layout) => layout.workspacePresentationMode === 'clean',
    on: { id: 'app.command.layout.workspaceClean.active', defaultMessage: 'Workspace: Clean' },
    set: { id: 'app.command.layout.workspaceClean.set', defaultMessage: 'Set Workspace: Clean' },
    hint: { id: 'app.command.layout.workspaceClean.hint', defaultMessage: 'Compact the repo cockpit while keeping conflicts and recovery guidance visible.' },
    apply: (actions) => actions.setWorkspacePresentationMode('clean'),
  },
  {
    value: 'layout-workspace-guided',
    isOn: (layout) => layout.workspacePresentationMode === 'guided',
    on: { id: 'app.command.layout.workspaceGuided.active', defaultMessage: 'Workspace: Guided' },
    set: { id: 'app.command.layout.workspaceGuided.set', defaultMessage: 'Set Workspace: Guided' },
    hint: { id: 'app.command.layout.workspaceGuided.hint', defaultMessage: 'Restore the balanced guided workspace with inline help surfaces.' },
    apply: (actions) => actions.setWorkspacePresentationMode('guided'),
  },
  {
    value: 'layout-density-minimal',
    isOn: (layout) => layout.workspaceInformationDensity === 'minimal',
    on: { id: 'app.command.layout.densityMinimal.active', defaultMessage: 'Workspace Density: Minimal' },
    set: { id: 'app.command.layout.densityMinimal.set', defaultMessage: 'Set Workspace Density: Minimal' },
    hint: { id: 'app.command.layout.densityMinimal.hint', defaultMessage: 'Reduce inline guidance and extra branch noise.' },
    apply: (actions) => actions.applyWorkspaceInformationDensity('minimal'),
  },
  {
    value: 'layout-density-balanced',
    isOn: (layout) => layout.workspaceInformationDensity === 'balanced',
    on: { id: 'app.command.layout.densityBalanced.active', defaultMessage: 'Workspace Density: Balanced' },
    set: { id: 'app.command.layout.densityBalanced.set', defaultMessage: 'Set Workspace Density: Balanced' },
    hint: { id: 'app.command.layout.densityBalanced.hint', defaultMessage: 'Keep a balanced amount of guidance and refs.' },
    apply: (actions) => actions.applyWorkspaceInformationDensity('balanced'),
  },
  {
    value: 'layout-density-full',
    isOn: (layout) => layout.workspaceInformationDensity === 'full',
    on: { id: 'app.command.layout.densityFull.active', defaultMessage: 'Workspace Density: Full' },
    set: { id: 'app.command.layout.densityFull.set', defaultMessage: 'Set Workspace Density: Full' },
    hint: { id: 'app.command.layout.densityFull.hint', defaultMessage: 'Expose richer guidance, sidebar sections and branch context.' },
    apply: (actions) => actions.applyWorkspaceInformationDensity('full'),
  },
];
