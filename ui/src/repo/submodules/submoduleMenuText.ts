// The submodule menu's texts, and the one decision about them: which title an action shows while
// another runs or without the desktop shell.
import type { MessageDescriptor } from 'react-intl';

export const SUBMODULE_MENU_TEXT = {
  label: { id: 'submoduleContext.label', defaultMessage: 'Submodule actions for {name}' },
  dirtyHint: { id: 'submoduleContext.dirtyHint', defaultMessage: 'Commit or stash inside this submodule before committing the parent pointer.' },
  open: { id: 'submoduleContext.open', defaultMessage: 'Open' },
  opening: { id: 'submoduleContext.opening', defaultMessage: 'Opening' },
  term: { id: 'submoduleContext.terminal', defaultMessage: 'Term' },
  files: { id: 'submoduleContext.files', defaultMessage: 'Files' },
  update: { id: 'submoduleContext.update', defaultMessage: 'Update Submodule' },
  updating: { id: 'submoduleContext.updating', defaultMessage: 'Updating Submodule...' },
  deinit: { id: 'submoduleContext.deinit', defaultMessage: 'Deinit Submodule' },
  remove: { id: 'submoduleContext.remove', defaultMessage: 'Remove Submodule' },
  openDirtyTitle: {
    id: 'submoduleContext.title.openDirty',
    defaultMessage: 'Open submodule repository, commit or stash there first, then return to the parent.',
  },
  openTitle: { id: 'submoduleContext.title.open', defaultMessage: 'Open submodule repository' },
  termTitle: { id: 'submoduleContext.title.terminal', defaultMessage: 'Open Terminal' },
  revealTitle: { id: 'submoduleContext.title.reveal', defaultMessage: 'Reveal in Explorer' },
  updateTitle: { id: 'submoduleContext.title.update', defaultMessage: 'Update this submodule from its configured remote.' },
  deinitTitle: { id: 'submoduleContext.title.deinit', defaultMessage: 'Deinitialize this submodule working tree.' },
  removeTitle: { id: 'submoduleContext.title.remove', defaultMessage: 'Remove this submodule from the repository.' },
  busy: { id: 'submoduleContext.title.busy', defaultMessage: 'Another submodule action is already in progress.' },
  openRunning: { id: 'submoduleContext.title.openRunning', defaultMessage: 'Opening submodule repository...' },
  openNoBridge: { id: 'submoduleContext.title.openNoBridge', defaultMessage: 'Run the desktop shell to open submodules inside Ostrel.' },
  termNoBridge: { id: 'submoduleContext.title.terminalNoBridge', defaultMessage: 'Run the desktop shell to open a terminal for this submodule.' },
  revealNoBridge: { id: 'submoduleContext.title.revealNoBridge', defaultMessage: 'Run the desktop shell to reveal this submodule in the system file browser.' },
  needsRepoOpen: { id: 'submoduleContext.needsRepo.open', defaultMessage: 'Open a repository before opening submodules.' },
  needsRepoTerminal: { id: 'submoduleContext.needsRepo.terminal', defaultMessage: 'Open a repository before opening a terminal.' },
  needsRepoReveal: { id: 'submoduleContext.needsRepo.reveal', defaultMessage: 'Open a repository before revealing submodules.' },
  openFailed: { id: 'submoduleContext.toast.openFailed', defaultMessage: 'Failed to open submodule: {error}' },
  termFailed: { id: 'submoduleContext.toast.terminalFailed', defaultMessage: 'Failed to open terminal: {error}' },
  revealFailed: { id: 'submoduleContext.toast.revealFailed', defaultMessage: 'Failed to reveal: {error}' },
  updated: { id: 'submoduleContext.toast.updated', defaultMessage: 'Submodule updated.' },
  deinitialized: { id: 'submoduleContext.toast.deinitialized', defaultMessage: 'Submodule deinitialized.' },
  removed: { id: 'submoduleContext.toast.removed', defaultMessage: 'Submodule removal staged.' },
  badge: { id: 'submoduleContext.dialog.badge', defaultMessage: 'Repository Action' },
  detailSubmodule: { id: 'submoduleContext.dialog.detail.submodule', defaultMessage: 'Submodule' },
  detailPath: { id: 'submoduleContext.dialog.detail.path', defaultMessage: 'Path' },
  detailCommit: { id: 'submoduleContext.dialog.detail.commit', defaultMessage: 'Commit' },
  detailDirty: { id: 'submoduleContext.dialog.detail.dirty', defaultMessage: 'Dirty' },
  yes: { id: 'submoduleContext.dialog.yes', defaultMessage: 'Yes' },
  no: { id: 'submoduleContext.dialog.no', defaultMessage: 'No' },
  after: { id: 'submoduleContext.dialog.after', defaultMessage: 'After this action' },
  deinitDialogTitle: { id: 'submoduleContext.dialog.deinit.title', defaultMessage: 'Deinitialize submodule' },
  deinitConfirm: { id: 'submoduleContext.dialog.deinit.confirm', defaultMessage: 'Deinitialize' },
  deinitClean: {
    id: 'submoduleContext.dialog.deinit.description',
    defaultMessage: 'Deinitialize {name}? This removes its working tree until you update it again.',
  },
  deinitDirty: {
    id: 'submoduleContext.dialog.deinit.descriptionDirty',
    defaultMessage: 'Deinitialize {name}? It has local changes and forcing this can discard them.',
  },
  deinit1: { id: 'submoduleContext.dialog.deinit.after1', defaultMessage: 'The submodule working tree is removed until you initialize or update it again.' },
  deinit2: { id: 'submoduleContext.dialog.deinit.after2', defaultMessage: 'The superproject still keeps the submodule entry.' },
  deinit3Dirty: {
    id: 'submoduleContext.dialog.deinit.after3Dirty',
    defaultMessage: 'Because this submodule is dirty, Ostrel must force the deinit and local submodule edits can be lost.',
  },
  deinit3: { id: 'submoduleContext.dialog.deinit.after3', defaultMessage: 'No superproject history is rewritten by this operation.' },
  deinitNote: {
    id: 'submoduleContext.dialog.deinit.note',
    defaultMessage: 'Use deinitialize when you only want to unload the submodule working tree for now.',
  },
  deinitLoading: {
    id: 'submoduleContext.dialog.deinit.loading',
    defaultMessage: 'Ostrel is deinitializing the submodule working tree and refreshing submodules/status.',
  },
  deinitLoadingLabel: { id: 'submoduleContext.dialog.deinit.loadingLabel', defaultMessage: 'Deinitializing...' },
  removeDialogTitle: { id: 'submoduleContext.dialog.remove.title', defaultMessage: 'Remove submodule' },
  removeClean: {
    id: 'submoduleContext.dialog.remove.description',
    defaultMessage: 'Remove {name}? This stages the submodule removal and updates .gitmodules.',
  },
  removeDirty: {
    id: 'submoduleContext.dialog.remove.descriptionDirty',
    defaultMessage: 'Remove {name}? It has local changes and this will stage the submodule removal.',
  },
  remove1: {
    id: 'submoduleContext.dialog.remove.after1',
    defaultMessage: 'The submodule entry is removed from the index and the .gitmodules file is updated.',
  },
  remove2: { id: 'submoduleContext.dialog.remove.after2', defaultMessage: 'Git will stage the removal so it is reflected in the next commit.' },
  remove3Dirty: {
    id: 'submoduleContext.dialog.remove.after3Dirty',
    defaultMessage: 'Local submodule changes can be discarded because this path is being force removed.',
  },
  remove3: {
    id: 'submoduleContext.dialog.remove.after3',
    defaultMessage: 'The underlying repository remains recoverable if you have another clone or commit reference to it.',
  },
  removeNote: { id: 'submoduleContext.dialog.remove.note', defaultMessage: 'Use remove when the submodule should leave the repository entirely.' },
  removeLoading: {
    id: 'submoduleContext.dialog.remove.loading',
    defaultMessage: 'Ostrel is staging the submodule removal, updating metadata, and refreshing submodules/status.',
  },
  removeLoadingLabel: { id: 'submoduleContext.dialog.remove.loadingLabel', defaultMessage: 'Removing...' },
} satisfies Record<string, MessageDescriptor>;

export type SubmoduleAction = 'open' | 'update' | 'deinit' | 'remove' | 'terminal' | 'reveal';

const M = SUBMODULE_MENU_TEXT;

/** An action's title: busy while another runs (opening says so itself), the shell's absence where that matters. */
export function submoduleActionTitle(
  running: SubmoduleAction | null,
  bridgeReady: boolean,
  text: MessageDescriptor,
  noBridge?: MessageDescriptor,
): MessageDescriptor {
  if (running) return running === 'open' && text === M.openTitle ? M.openRunning : M.busy;
  if (!bridgeReady && noBridge) return noBridge;
  return text;
}
