// The submodule menu: open as a linked tab, terminal, reveal, update, deinitialise and remove. A
// declared path comes from ".gitmodules", anyone's content: only a relative path inside the
// repository is opened, shown or revealed.
import { useCallback, useRef, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { guardBridgeFailure } from '../../shared/recovery/recoveryStore';
import { MenuSurface } from '../../shared/menus/MenuSurface';
import { joinRepoPath } from '../../shared/repoPaths/pathKey';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { useStatus } from '../../session/status/statusStore';
import { openSubmoduleWithParentLink, submodulePathInRepo, unsafeSubmodulePathMessage } from './openSubmodule';
import { announceSubmoduleChange, openSubmoduleRecovery } from './submoduleRecovery';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import { useSubmoduleContextMenu } from '../../session/refs/objectMenuStores';
import { MENU_ITEM, MENU_ITEM_DANGER, MENU_QUICK, MENU_SEPARATOR, usePlacedMenu } from '../../shared/menus/usePlacedMenu';
import { logFailure } from '../../shared/notices/failures';

const M = {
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

type Action = 'open' | 'update' | 'deinit' | 'remove' | 'terminal' | 'reveal';
const toast = () => useToastStore.getState();

export function SubmoduleContextMenu({ bridgeReady }: { bridgeReady: boolean }) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string>) => intl.formatMessage(descriptor, values);
  const menu = useSubmoduleContextMenu();
  const repoId = useRepo((state) => state.repoId);
  const repoPath = useRepo((state) => state.path);
  const [running, setRunning] = useState<Action | null>(null);
  const runningRef = useRef<Promise<void> | null>(null);
  const [pending, setPending] = useState<'deinit' | 'remove' | null>(null);
  const onClose = useCallback(() => menu.close(), [menu]);
  const { ref, style } = usePlacedMenu(menu.isOpen, menu.position.x, menu.position.y, onClose, { pinBottom: true });
  const target = menu.target;

  function start(action: Action, work: () => Promise<void>): Promise<void> {
    if (runningRef.current) return runningRef.current;
    setRunning(action);
    const promise = work().finally(() => {
      runningRef.current = null;
      setRunning(null);
    });
    runningRef.current = promise;
    return promise;
  }

  async function afterChange(notice: MessageDescriptor) {
    await useStatus.getState().refresh().catch(logFailure('Refreshing the status after the submodule change failed'));
    announceSubmoduleChange();
    toast().success(f(notice));
  }

  const open = () =>
    start('open', async () => {
      if (!target) return;
      if (!repoPath) {
        toast().error(f(M.needsRepoOpen));
        menu.close();
        return;
      }
      const tabs = useRepoTabs.getState().actions;
      try {
        await openSubmoduleWithParentLink({
          repoPath,
          submodulePath: target.path,
          openRepo: (path) => useRepo.getState().open(path),
          stagePendingTabParentLink: tabs.stagePendingTabParentLink,
          clearPendingTabParentLink: tabs.clearPendingTabParentLink,
        });
      } catch (error) {
        if (!guardBridgeFailure(error, 'Open submodule') && !isActionHandled(error)) toast().error(f(M.openFailed, { error: errorText(error) }));
      } finally {
        menu.close();
      }
    });

  const system = (action: 'terminal' | 'reveal') => {
    if (runningRef.current || !target) return;
    void start(action, async () => {
      try {
        if (!repoPath) {
          toast().error(f(action === 'terminal' ? M.needsRepoTerminal : M.needsRepoReveal));
          return;
        }
        const relative = submodulePathInRepo(repoPath, target.path);
        if (relative === null) {
          toast().error(unsafeSubmodulePathMessage(target.path));
          return;
        }
        await sendCommand(action === 'terminal' ? 'rpc_open_terminal' : 'rpc_open_path', { path: joinRepoPath(repoPath, relative) });
      } catch (error) {
        if (!guardBridgeFailure(error, action === 'terminal' ? 'Open submodule terminal' : 'Reveal submodule')) {
          toast().error(f(action === 'terminal' ? M.termFailed : M.revealFailed, { error: errorText(error) }));
        }
      } finally {
        menu.close();
      }
    });
  };

  const update = () =>
    start('update', async () => {
      if (!target || !repoId) return;
      try {
        await sendCommand('rpc_submodule_update', { repoId, path: target.path });
        await afterChange(M.updated);
        menu.close();
      } catch (error) {
        if (!guardBridgeFailure(error, 'Update submodule')) openSubmoduleRecovery({ action: 'submodule-update', error, path: target.path, name: target.name });
      }
    });

  const dirty = !!target?.is_dirty;
  const idle = (text: MessageDescriptor, noBridge?: MessageDescriptor) =>
    running ? f(running === 'open' && text === M.openTitle ? M.openRunning : M.busy) : !bridgeReady && noBridge ? f(noBridge) : f(text);
  const destructive = (kind: 'deinit' | 'remove') =>
    start(kind, async () => {
      if (!target || !repoId) return;
      try {
        await sendCommand(kind === 'deinit' ? 'rpc_submodule_deinit' : 'rpc_submodule_remove', { repoId, path: target.path, force: dirty });
        await afterChange(kind === 'deinit' ? M.deinitialized : M.removed);
      } catch (error) {
        if (!guardBridgeFailure(error, kind === 'deinit' ? 'Deinitialize submodule' : 'Remove submodule')) {
          openSubmoduleRecovery({ action: kind === 'deinit' ? 'submodule-deinit' : 'submodule-remove', error, path: target.path, name: target.name });
        }
      }
    });

  const details = target
    ? [
        { label: f(M.detailSubmodule), value: target.name },
        { label: f(M.detailPath), value: target.path },
        { label: f(M.detailCommit), value: target.head_oid.slice(0, 12) },
        { label: f(M.detailDirty), value: f(dirty ? M.yes : M.no) },
      ]
    : [];
  const name = target?.name ?? '';

  return (
    <>
      {menu.isOpen && target ? (
        <MenuSurface ref={ref} style={style} onDismiss={onClose} aria-label={f(M.label, { name })} className="w-[16rem] p-1" data-menu="submodule">
          <div className="flex flex-col gap-0.5 px-2.5 py-1.5">
            <p className="flex items-center gap-1.5 text-sm font-semibold">
              <LtrData className="truncate">{name}</LtrData>
              <LtrData className="font-mono text-[11px] font-normal text-text-muted">{target.head_oid.slice(0, 7)}</LtrData>
              {dirty ? (
                <span className="rounded-full border border-[var(--color-warning)]/50 px-1.5 text-[10px] text-[var(--color-warning)]">DIRTY</span>
              ) : null}
            </p>
            {dirty ? <p className="text-[11px] text-text-muted">{f(M.dirtyHint)}</p> : null}
          </div>
          <div className="flex gap-1 px-1 pb-1">
            <button
              type="button"
              className={MENU_QUICK}
              title={idle(dirty ? M.openDirtyTitle : M.openTitle, M.openNoBridge)}
              disabled={!!running}
              onClick={() => void open()}
            >
              {running === 'open' ? f(M.opening) : f(M.open)}
            </button>
            <button type="button" className={MENU_QUICK} title={idle(M.termTitle, M.termNoBridge)} disabled={!!running} onClick={() => system('terminal')}>
              {f(M.term)}
            </button>
            <button type="button" className={MENU_QUICK} title={idle(M.revealTitle, M.revealNoBridge)} disabled={!!running} onClick={() => system('reveal')}>
              {f(M.files)}
            </button>
          </div>
          <button type="button" role="menuitem" className={MENU_ITEM} title={idle(M.updateTitle)} disabled={!!running} onClick={() => void update()}>
            {running === 'update' ? f(M.updating) : f(M.update)}
          </button>
          <button
            type="button"
            role="menuitem"
            className={MENU_ITEM_DANGER}
            title={idle(M.deinitTitle)}
            disabled={!!running}
            onClick={() => {
              setPending('deinit');
              menu.close();
            }}
          >
            {f(M.deinit)}
          </button>
          <div className={MENU_SEPARATOR} />
          <button
            type="button"
            role="menuitem"
            className={MENU_ITEM_DANGER}
            title={idle(M.removeTitle)}
            disabled={!!running}
            onClick={() => {
              setPending('remove');
              menu.close();
            }}
          >
            {f(M.remove)}
          </button>
        </MenuSurface>
      ) : null}
      <ActionDialog
        isOpen={pending === 'deinit'}
        title={f(M.deinitDialogTitle)}
        confirmLabel={f(M.deinitConfirm)}
        description={f(dirty ? M.deinitDirty : M.deinitClean, { name })}
        badge={f(M.badge)}
        danger
        riskLevel={dirty ? 'high' : 'medium'}
        details={details}
        infoBoxes={[{ title: f(M.after), tone: dirty ? 'warning' : 'info', items: [f(M.deinit1), f(M.deinit2), f(dirty ? M.deinit3Dirty : M.deinit3)] }]}
        note={f(M.deinitNote)}
        loadingMessage={f(M.deinitLoading)}
        loadingLabel={f(M.deinitLoadingLabel)}
        maxWidthClass="max-w-2xl"
        onClose={() => setPending(null)}
        onConfirm={() => destructive('deinit')}
      />
      <ActionDialog
        isOpen={pending === 'remove'}
        title={f(M.removeDialogTitle)}
        confirmLabel={f(M.removeDialogTitle)}
        description={f(dirty ? M.removeDirty : M.removeClean, { name })}
        badge={f(M.badge)}
        danger
        riskLevel="high"
        details={details}
        infoBoxes={[{ title: f(M.after), tone: 'danger', items: [f(M.remove1), f(M.remove2), f(dirty ? M.remove3Dirty : M.remove3)] }]}
        note={f(M.removeNote)}
        loadingMessage={f(M.removeLoading)}
        loadingLabel={f(M.removeLoadingLabel)}
        maxWidthClass="max-w-2xl"
        onClose={() => setPending(null)}
        onConfirm={() => destructive('remove')}
      />
    </>
  );
}
