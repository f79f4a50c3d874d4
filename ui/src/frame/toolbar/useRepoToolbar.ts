// The toolbar's wiring: the repository, sync, branch and submodule state it reads, the loads, the
// dropdown's outside click, running an action with its notice, and the palette's requests.
import { useEffect, useRef, useState, type RefObject } from 'react';
import { useIntl } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { isActionHandled } from '../../shared/recovery/handled';
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { useBranches } from '../../session/refs/referenceStores';
import { useRepo } from '../../session/pageSession';
import { useStatus } from '../../session/status/statusStore';
import { submodulesOf, useSubmodules } from '../../repo';
import { pushDefaults, toolbarState, useSync } from '../../remote';
import type { ToolbarDialog } from './toolbarDialogTypes';
import { useToolbarRequests, type ToolbarRequest } from './toolbarRequests';
import { toolbarTitles } from './toolbarTitles';

export const BUTTON =
  'inline-flex items-center gap-1 whitespace-nowrap rounded border border-border px-2 py-1 text-xs hover:bg-surface-hover disabled:cursor-not-allowed disabled:opacity-50';
export const BADGE = 'rounded bg-accent/20 px-1 text-[10px] font-semibold';

const NO_DETAILS: BranchDetail[] = [];

type Translate = (id: string, defaultMessage: string, values?: Record<string, unknown>) => string;

/** Closes the open dropdown when the pointer goes down outside `area`. */
function useOutsideClose(open: boolean, setOpen: (open: boolean) => void, area: RefObject<HTMLDivElement | null>) {
  useEffect(() => {
    if (!open) return undefined;
    const onDown = (event: MouseEvent) => {
      if (!area.current?.contains(event.target as Node)) setOpen(false);
    };
    window.addEventListener('mousedown', onDown);
    return () => window.removeEventListener('mousedown', onDown);
  }, [open, setOpen, area]);
}

/** Running a toolbar action with its notice, and opening the repository in a terminal or the file manager. */
function useToolbarCommands(t: Translate, repoPath: string | null | undefined) {
  const run = async (name: string, action: () => Promise<unknown>) => {
    try {
      await action();
      useToastStore.getState().success(t('repoToolbar.toast.actionCompleted', '{actionName} completed successfully', { actionName: name }));
    } catch (error) {
      if (isActionHandled(error)) return;
      useToastStore.getState().error(
        t('repoToolbar.toast.actionFailed', '{actionName} failed: {error}', {
          actionName: name,
          error: error instanceof Error ? error.message : String(error),
        }),
      );
    }
  };
  const open = async (command: 'rpc_open_terminal' | 'rpc_open_path') => {
    if (!repoPath) return;
    try {
      await sendCommand(command, { path: repoPath });
    } catch (error) {
      const text = error instanceof Error ? error.message : String(error);
      useToastStore
        .getState()
        .error(
          command === 'rpc_open_terminal'
            ? t('repoToolbar.terminal.error', 'Failed to open terminal: {error}', { error: text })
            : t('repoToolbar.explorer.error', 'Failed to open path: {error}', { error: text }),
        );
    }
  };

  return { run, open };
}

export function useRepoToolbar() {
  const intl = useIntl();
  const t = (id: string, defaultMessage: string, values?: Record<string, unknown>) =>
    intl.formatMessage({ id, defaultMessage }, values as Record<string, string>);
  const repoId = useRepo((s) => s.repoId);
  const repoPath = useRepo((s) => s.path);
  const head = useRepo((s) => s.head);
  const remotes = useRepo((s) => s.remotes);
  const sync = useSync();
  const branchesRepo = useBranches((s) => s.repoId);
  const branchesLoading = useBranches((s) => s.loading);
  const storedDetails = useBranches((s) => s.localDetails);
  const localDetails = repoId && branchesRepo === repoId ? storedDetails : NO_DETAILS;
  const branchesKnown = !!repoId && branchesRepo === repoId && !(branchesLoading && storedDetails.length === 0);
  const changeCount = useStatus((s) => s.changeCount);
  const revision = useHistory((s) => s.currentRevision);
  const submodules = useSubmodules((s) => submodulesOf(s, repoId));
  const presentation = useLayoutStore((s) => s.workspacePresentationMode);
  const showHelp = useLayoutStore((s) => s.toolbarShowHelp);
  const layout = useLayoutStore((s) => s.actions);
  const [dialog, setDialog] = useState<ToolbarDialog>(null);
  const [rebase, setRebase] = useState(false);
  const [checkoutNew, setCheckoutNew] = useState(true);
  const [dropdown, setDropdown] = useState(false);
  const branchArea = useRef<HTMLDivElement>(null);

  const state = toolbarState({
    repoId,
    head,
    localDetails,
    syncUpstream: sync.upstream,
    syncAhead: sync.ahead,
    syncBehind: sync.behind,
    changeCount,
    branchesKnown,
  });
  const remoteNames = remotes.map((remote) => remote.name);
  const defaults = pushDefaults(state.upstreamRef, remoteNames, state.currentBranch);
  const busy = sync.loading;
  const dirtySubmodules = submodules.filter((item) => item.is_dirty);
  const clean = presentation === 'clean';

  useEffect(() => {
    if (repoId) void useSync.getState().load(repoId);
    else useSync.getState().clear();
    if (repoId && useSubmodules.getState().repoId !== repoId) void useSubmodules.getState().load(repoId);
  }, [repoId]);

  useOutsideClose(dropdown, setDropdown, branchArea);

  const { run, open } = useToolbarCommands(t, repoPath);

  const titles = toolbarTitles(t, state, { busy, repoId, remoteNames });
  const { fetchTitle, busyTitle, pullTitle, pushTitle } = titles;

  const pressPush = () => {
    if (state.upstream && remoteNames.length > 0) void run(t('repoToolbar.action.push', 'Push'), () => useSync.getState().push(repoId));
    else setDialog('push');
  };

  // A request from the palette runs what the button runs; where the button is disabled, its
  // title (which says why) shows as a notice instead.
  const pending = useToolbarRequests((s) => s.pending);
  useEffect(() => {
    const kind = useToolbarRequests.getState().take();
    if (!kind) return;
    const refuse = (why: string) => void useToastStore.getState().show(why, 'info');
    const handlers: Record<ToolbarRequest, () => void> = {
      checkout: () => (repoId ? setDropdown(true) : refuse(fetchTitle)),
      'new-branch': () => (!repoId || busy ? refuse(repoId ? busyTitle : fetchTitle) : (setCheckoutNew(true), setDialog('branch'))),
      'new-tag': () => (!repoId || busy ? refuse(repoId ? busyTitle : fetchTitle) : setDialog('tag')),
      fetch: () => (!repoId || busy ? refuse(fetchTitle) : void run(t('repoToolbar.action.fetch', 'Fetch'), () => useSync.getState().fetch(repoId))),
      pull: () => (!state.canPull || busy ? refuse(pullTitle) : (setRebase(false), setDialog('pull'))),
      push: () => (!state.canPush || busy ? refuse(pushTitle) : pressPush()),
      'push-options': () => (!state.canPush || busy ? refuse(pushTitle) : setDialog('push')),
      stash: () => (repoId && state.dirty ? setDialog('stash') : refuse(t('repoToolbar.statusDot.clean', 'Worktree is clean.'))),
      'history-scope': () => void (repoId && useHistory.getState().setRevision(revision === 'ALL' ? (head ?? 'HEAD') : 'ALL')),
      terminal: () => void open('rpc_open_terminal'),
      explorer: () => void open('rpc_open_path'),
    };
    handlers[kind]();
    // Runs once per request, with the toolbar's state at that moment.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pending]);

  return {
    t,
    ...titles,
    repoId,
    repoPath,
    head,
    state,
    busy,
    revision,
    dirtySubmodules,
    clean,
    showHelp,
    layout,
    dropdown,
    setDropdown,
    branchArea,
    dialog,
    setDialog,
    rebase,
    setRebase,
    checkoutNew,
    setCheckoutNew,
    changeCount,
    defaults,
    remoteNames,
    run,
    open,
    pressPush,
  };
}

export type RepoToolbarModel = ReturnType<typeof useRepoToolbar>;
