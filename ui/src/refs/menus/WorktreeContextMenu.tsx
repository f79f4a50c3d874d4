// The worktree menu: open as a linked tab, open a terminal, reveal in the file browser, and
// delete a linked worktree. The main worktree and the one that is open cannot be deleted here.
import { useCallback, useRef, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { guardBridgeFailure } from '../../shared/recovery/recoveryStore';
import { openWorktreeTab } from '../../session/tabs/openWorktreeTab';
import { worktreeRowLabel, type WorktreeItem } from '../../session/refs/sidebarModel';
import { useWorktrees } from '../../session/refs/worktreeStore';
import { MenuSurface } from '../../shared/menus/MenuSurface';
import { normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import { useWorktreeContextMenu } from '../../session/refs/objectMenuStores';
import { MENU_ITEM_DANGER, MENU_QUICK, usePlacedMenu } from '../../shared/menus/usePlacedMenu';

const M = {
  label: { id: 'worktreeContext.label', defaultMessage: 'Worktree actions for {label}' },
  main: { id: 'worktreeContext.badge.main', defaultMessage: 'Main' },
  locked: { id: 'worktreeContext.badge.locked', defaultMessage: 'Locked' },
  open: { id: 'worktreeContext.open', defaultMessage: 'Open' },
  opening: { id: 'worktreeContext.opening', defaultMessage: 'Opening' },
  term: { id: 'worktreeContext.terminal', defaultMessage: 'Term' },
  files: { id: 'worktreeContext.files', defaultMessage: 'Files' },
  revealing: { id: 'worktreeContext.revealing', defaultMessage: 'Revealing' },
  delete: { id: 'worktreeContext.delete', defaultMessage: 'Delete worktree' },
  openRunning: { id: 'worktreeContext.title.openRunning', defaultMessage: 'Opening this worktree in Ostrel...' },
  busy: { id: 'worktreeContext.title.busy', defaultMessage: 'Another worktree action is already in progress.' },
  openCurrent: { id: 'worktreeContext.title.openCurrent', defaultMessage: 'This worktree is already active in Ostrel.' },
  openIdle: { id: 'worktreeContext.title.open', defaultMessage: 'Open this worktree in Ostrel.' },
  openNoBridge: { id: 'worktreeContext.title.openNoBridge', defaultMessage: 'Run the desktop shell to open worktrees inside Ostrel.' },
  termRunning: { id: 'worktreeContext.title.terminalRunning', defaultMessage: 'Opening a terminal in this worktree...' },
  termIdle: { id: 'worktreeContext.title.terminal', defaultMessage: 'Open a terminal in this worktree.' },
  termNoBridge: { id: 'worktreeContext.title.terminalNoBridge', defaultMessage: 'Run the desktop shell to open a terminal for this worktree.' },
  revealRunning: { id: 'worktreeContext.title.revealRunning', defaultMessage: 'Revealing this worktree in the system file browser...' },
  revealIdle: { id: 'worktreeContext.title.reveal', defaultMessage: 'Reveal this worktree in Explorer.' },
  revealNoBridge: { id: 'worktreeContext.title.revealNoBridge', defaultMessage: 'Run the desktop shell to reveal this worktree in the system file browser.' },
  deleteMain: { id: 'worktreeContext.title.deleteMain', defaultMessage: 'The main worktree cannot be deleted from this menu.' },
  deleteCurrent: { id: 'worktreeContext.title.deleteCurrent', defaultMessage: 'Close or switch away before deleting this worktree.' },
  deleteIdle: { id: 'worktreeContext.title.delete', defaultMessage: 'Delete this worktree.' },
  deleteNoBridge: { id: 'worktreeContext.title.deleteNoBridge', defaultMessage: 'Run the desktop shell to delete worktrees.' },
  openFailed: { id: 'worktreeContext.toast.openFailed', defaultMessage: 'Failed to open worktree: {error}' },
  termFailed: { id: 'worktreeContext.toast.terminalFailed', defaultMessage: 'Failed to open terminal: {error}' },
  revealFailed: { id: 'worktreeContext.toast.revealFailed', defaultMessage: 'Failed to reveal worktree: {error}' },
  deleted: { id: 'worktreeContext.toast.deleted', defaultMessage: 'Worktree deleted.' },
  deleteFailed: { id: 'worktreeContext.toast.deleteFailed', defaultMessage: 'Failed to delete worktree: {error}' },
  dialogDescription: { id: 'worktreeContext.dialog.description', defaultMessage: 'Delete worktree at {path}?' },
  dialogBadge: { id: 'worktreeContext.dialog.badge', defaultMessage: 'Repository Action' },
  detailPath: { id: 'worktreeContext.dialog.detail.path', defaultMessage: 'Path' },
  detailCheckout: { id: 'worktreeContext.dialog.detail.checkout', defaultMessage: 'Checkout' },
  detailKind: { id: 'worktreeContext.dialog.detail.kind', defaultMessage: 'Kind' },
  unknown: { id: 'worktreeContext.dialog.unknown', defaultMessage: 'Unknown' },
  kindMain: { id: 'worktreeContext.dialog.kindMain', defaultMessage: 'Main worktree' },
  kindLinked: { id: 'worktreeContext.dialog.kindLinked', defaultMessage: 'Linked worktree' },
  after: { id: 'worktreeContext.dialog.after', defaultMessage: 'After this action' },
  after1: { id: 'worktreeContext.dialog.after1', defaultMessage: 'Git unregisters the linked worktree and removes its working directory from disk.' },
  after2: { id: 'worktreeContext.dialog.after2', defaultMessage: 'The branch or commit referenced by that worktree is not deleted automatically.' },
  after3: { id: 'worktreeContext.dialog.after3', defaultMessage: 'Git can refuse the delete if the worktree still has local changes or is otherwise busy.' },
  noteCurrent: {
    id: 'worktreeContext.dialog.noteCurrent',
    defaultMessage: 'Close or switch away from this worktree before deleting it. Ostrel will not delete the worktree that is currently open.',
  },
  noteSafe: {
    id: 'worktreeContext.dialog.noteSafe',
    defaultMessage: 'This uses the safe delete path. Git will stop instead of forcing removal if the worktree is still dirty.',
  },
  loading: { id: 'worktreeContext.dialog.loading', defaultMessage: 'Ostrel is deleting the linked worktree and refreshing the worktree list.' },
  loadingLabel: { id: 'worktreeContext.dialog.loadingLabel', defaultMessage: 'Deleting...' },
  refuseCurrent: { id: 'worktreeContext.dialog.refuseCurrent', defaultMessage: 'Close or switch away from this worktree before deleting it.' },
} satisfies Record<string, MessageDescriptor>;

type Action = 'open' | 'reveal' | 'terminal' | 'delete';
const toast = () => useToastStore.getState();

export function WorktreeContextMenu({ bridgeReady }: { bridgeReady: boolean }) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string>) => intl.formatMessage(descriptor, values);
  const menu = useWorktreeContextMenu();
  const items = useWorktrees((state) => state.items) as WorktreeItem[];
  const repoPath = useRepo((state) => state.path);
  const [running, setRunning] = useState<Action | null>(null);
  const runningRef = useRef<{ action: Action; promise: Promise<void> } | null>(null);
  const [pendingDelete, setPendingDelete] = useState<string | null>(null);
  const onClose = useCallback(() => menu.close(), [menu]);
  const { ref, style } = usePlacedMenu(menu.isOpen, menu.x, menu.y, onClose, { pinBottom: true, pinRight: true });

  const path = pendingDelete ?? menu.path ?? '';
  const item: WorktreeItem = items.find((entry) => entry.path === path) ?? { path };
  const current = !!repoPath && normalizeRepoPathKey(item.path) === normalizeRepoPathKey(repoPath);
  const label = item.head || item.commit || worktreeRowLabel(item) || item.path;
  const mainPath = items.find((entry) => entry.is_main)?.path;

  function start(action: Action, work: () => Promise<void>): Promise<void> {
    if (runningRef.current) return runningRef.current.promise;
    setRunning(action);
    const promise = work().finally(() => {
      runningRef.current = null;
      setRunning(null);
    });
    runningRef.current = { action, promise };
    return promise;
  }

  const fail = (error: unknown, hover: string, text: MessageDescriptor, skipHandled = false) => {
    if (guardBridgeFailure(error, hover)) return;
    if (skipHandled && isActionHandled(error)) return;
    toast().error(f(text, { error: errorText(error) }));
  };

  const titles = {
    open: running === 'open' ? f(M.openRunning) : running ? f(M.busy) : !bridgeReady ? f(M.openNoBridge) : current ? f(M.openCurrent) : f(M.openIdle),
    terminal: running === 'terminal' ? f(M.termRunning) : running ? f(M.busy) : bridgeReady ? f(M.termIdle) : f(M.termNoBridge),
    reveal: running === 'reveal' ? f(M.revealRunning) : running ? f(M.busy) : bridgeReady ? f(M.revealIdle) : f(M.revealNoBridge),
    delete: running ? f(M.busy) : !bridgeReady ? f(M.deleteNoBridge) : item.is_main ? f(M.deleteMain) : current ? f(M.deleteCurrent) : f(M.deleteIdle),
  };

  const open = () =>
    start('open', async () => {
      const tabs = useRepoTabs.getState().actions;
      try {
        const opened = await openWorktreeTab(item.path, {
          openRepo: (target) => useRepo.getState().open(target),
          parentRepoPath: mainPath ?? repoPath ?? '',
          stagePendingTabParentLink: tabs.stagePendingTabParentLink,
          clearPendingTabParentLink: tabs.clearPendingTabParentLink,
        });
        if (opened) menu.close();
      } catch (error) {
        fail(error, titles.open, M.openFailed, true);
      }
    });

  const system = (action: 'terminal' | 'reveal') =>
    start(action, async () => {
      try {
        await sendCommand(action === 'terminal' ? 'rpc_open_terminal' : 'rpc_open_path', { path: item.path });
        menu.close();
      } catch (error) {
        fail(error, titles[action], action === 'terminal' ? M.termFailed : M.revealFailed);
      }
    });

  return (
    <>
      {menu.isOpen ? (
        <MenuSurface ref={ref} style={style} onDismiss={onClose} aria-label={f(M.label, { label })} className="w-[16rem] p-1" data-menu="worktree">
          <div className="flex flex-col gap-0.5 px-2.5 py-1.5">
            <p className="flex items-center gap-1.5 text-sm font-semibold">
              <LtrData className="truncate">{label}</LtrData>
              {item.is_main ? <span className="rounded-full border border-border px-1.5 text-[10px]">{f(M.main)}</span> : null}
              {item.locked ? <span className="rounded-full border border-border px-1.5 text-[10px]">{f(M.locked)}</span> : null}
            </p>
            <LtrData className="truncate text-[11px] text-text-muted">{item.path}</LtrData>
          </div>
          <div className="flex gap-1 px-1 pb-1">
            <button type="button" className={MENU_QUICK} title={titles.open} disabled={!bridgeReady || current || !!running} onClick={() => void open()}>
              {running === 'open' ? f(M.opening) : f(M.open)}
            </button>
            <button type="button" className={MENU_QUICK} title={titles.terminal} disabled={!bridgeReady || !!running} onClick={() => void system('terminal')}>
              {running === 'terminal' ? f(M.opening) : f(M.term)}
            </button>
            <button type="button" className={MENU_QUICK} title={titles.reveal} disabled={!bridgeReady || !!running} onClick={() => void system('reveal')}>
              {running === 'reveal' ? f(M.revealing) : f(M.files)}
            </button>
          </div>
          <button
            type="button"
            role="menuitem"
            className={MENU_ITEM_DANGER}
            title={titles.delete}
            disabled={!bridgeReady || !!item.is_main || current || !!running}
            onClick={() => {
              setPendingDelete(item.path);
              menu.close();
            }}
          >
            {f(M.delete)}
          </button>
        </MenuSurface>
      ) : null}
      <ActionDialog
        isOpen={pendingDelete !== null}
        title={f(M.delete)}
        confirmLabel={f(M.delete)}
        description={f(M.dialogDescription, { path })}
        badge={f(M.dialogBadge)}
        danger
        riskLevel="high"
        details={[
          { label: f(M.detailPath), value: path },
          { label: f(M.detailCheckout), value: item.head || item.commit || f(M.unknown) },
          { label: f(M.detailKind), value: f(item.is_main ? M.kindMain : M.kindLinked) },
        ]}
        infoBoxes={[{ title: f(M.after), tone: 'danger', items: [f(M.after1), f(M.after2), f(M.after3)] }]}
        note={item.is_main ? f(M.deleteMain) : current ? f(M.noteCurrent) : f(M.noteSafe)}
        loadingMessage={f(M.loading)}
        loadingLabel={f(M.loadingLabel)}
        maxWidthClass="max-w-2xl"
        onClose={() => setPendingDelete(null)}
        onConfirm={() =>
          start('delete', async () => {
            if (current) throw new Error(f(M.refuseCurrent));
            if (item.is_main) throw new Error(f(M.deleteMain));
            try {
              await useWorktrees.getState().remove(path, false);
              toast().success(f(M.deleted));
            } catch (error) {
              if (!isActionHandled(error)) toast().error(f(M.deleteFailed, { error: errorText(error) }));
              throw error;
            }
          })
        }
      />
    </>
  );
}
