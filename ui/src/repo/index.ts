// What the repo feature offers the rest of the page; everything else in the folder is its own.
export { FileContextMenu } from './fileTree/FileContextMenu';
export { FileTree } from './fileTree/FileTree';
export { RepoFileTree } from './fileTree/RepoFileTree';
export { CommandOutputDialog, GuidanceDialog } from './guidance/GuidanceDialogs';
export { useRepoHygiene } from './hygiene/hygieneStore';
export type { PickerFlow } from './picker/RepoPicker';
export { MaintenanceSection, PartialSection, SparseSection } from './shape/ShapeSections';
export { AddSubmoduleDialog } from './submodules/AddSubmoduleDialog';
export { SubmoduleContextMenu } from './submodules/SubmoduleContextMenu';
export { openSubmoduleWithParentLink } from './submodules/openSubmodule';
export { REFRESH_SUBMODULES_EVENT } from './submodules/submoduleRecovery';
export { submodulesOf, useSubmodules } from './submodules/submoduleStore';
export { ParentLinkButton } from './tabs/ParentLinkButton';
export { TabStrip } from './tabs/TabStrip';
export { useWorkspaceTabs } from './tabs/useWorkspaceTabs';

// Parts other features load on demand, each in a chunk of its own.
export const loadHygieneDialog = () => import('./hygiene/HygieneDialog');
export const loadRepoPicker = () => import('./picker/RepoPicker');
