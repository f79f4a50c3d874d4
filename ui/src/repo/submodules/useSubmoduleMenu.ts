// The submodule menu's wiring: its target, one action at a time, and what each action does.
import { useCallback, useRef, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { guardBridgeFailure } from '../../shared/recovery/recoveryStore';
import { joinRepoPath } from '../../shared/repoPaths/pathKey';
import { useRepo } from '../../session/pageSession';
import { useStatus } from '../../session/status/statusStore';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import { useSubmoduleContextMenu } from '../../session/refs/objectMenuStores';
import { usePlacedMenu } from '../../shared/menus/usePlacedMenu';
import { logFailure } from '../../shared/notices/failures';
import { openSubmoduleWithParentLink, submodulePathInRepo, unsafeSubmodulePathMessage } from './openSubmodule';
import { announceSubmoduleChange, openSubmoduleRecovery } from './submoduleRecovery';
import { SUBMODULE_MENU_TEXT as M, submoduleActionTitle, type SubmoduleAction } from './submoduleMenuText';

export type FormatText = (descriptor: MessageDescriptor, values?: Record<string, string>) => string;
const toast = () => useToastStore.getState();

export function useSubmoduleMenu(bridgeReady: boolean) {
  const intl = useIntl();
  const f: FormatText = (descriptor, values) => intl.formatMessage(descriptor, values);
  const menu = useSubmoduleContextMenu();
  const repoId = useRepo((state) => state.repoId);
  const repoPath = useRepo((state) => state.path);
  const [running, setRunning] = useState<SubmoduleAction | null>(null);
  const runningRef = useRef<Promise<void> | null>(null);
  const [pending, setPending] = useState<'deinit' | 'remove' | null>(null);
  const onClose = useCallback(() => menu.close(), [menu]);
  const placed = usePlacedMenu(menu.isOpen, menu.position.x, menu.position.y, onClose, { pinBottom: true });
  const target = menu.target;
  const dirty = !!target?.is_dirty;

  function start(action: SubmoduleAction, work: () => Promise<void>): Promise<void> {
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

  const ask = (kind: 'deinit' | 'remove') => {
    setPending(kind);
    menu.close();
  };

  const details = target
    ? [
        { label: f(M.detailSubmodule), value: target.name },
        { label: f(M.detailPath), value: target.path },
        { label: f(M.detailCommit), value: target.head_oid.slice(0, 12) },
        { label: f(M.detailDirty), value: f(dirty ? M.yes : M.no) },
      ]
    : [];

  return {
    f,
    menu,
    placed,
    onClose,
    target,
    name: target?.name ?? '',
    dirty,
    running,
    title: (text: MessageDescriptor, noBridge?: MessageDescriptor) => f(submoduleActionTitle(running, bridgeReady, text, noBridge)),
    open,
    system,
    update,
    ask,
    pending,
    closeDialog: () => setPending(null),
    destructive,
    details,
  };
}

export type SubmoduleMenu = ReturnType<typeof useSubmoduleMenu>;
