// The strip above the history: the current branch with its divergence and worktree state, branch
// checkout, fetch, pull and push (publish without upstream), new branch, tag and stash, the
// history scope and the shortcuts to a terminal and the file browser. Remote actions are confirmed.
import { ArrowDown, ArrowUp, ChevronDown, FolderOpen, GitBranch, Info, RefreshCw, Tag, Terminal, Archive } from 'lucide-react';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { isActionHandled } from '../../shared/recovery/handled';
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { useBranches } from '../../session/refs/referenceStores';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { useStatus } from '../../session/status/statusStore';
import { openSubmoduleWithParentLink } from '../../repo';
import { submodulesOf, useSubmodules } from '../../repo';
import { useSync } from '../../remote';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import { BranchCheckoutDropdown } from './BranchCheckoutDropdown';
import { pushDefaults, toolbarState } from '../../remote';
import { SyncGuide } from './SyncGuide';
import { ToolbarDialogs, type ToolbarDialog } from './ToolbarDialogs';
import { useToolbarRequests, type ToolbarRequest } from './toolbarRequests';
import { toolbarTitles } from './toolbarTitles';

const BUTTON =
  'inline-flex items-center gap-1 whitespace-nowrap rounded border border-border px-2 py-1 text-xs hover:bg-surface-hover disabled:cursor-not-allowed disabled:opacity-50';
const BADGE = 'rounded bg-accent/20 px-1 text-[10px] font-semibold';

const NO_DETAILS: BranchDetail[] = [];

export function RepoToolbar() {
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

  useEffect(() => {
    if (!dropdown) return undefined;
    const onDown = (event: MouseEvent) => {
      if (!branchArea.current?.contains(event.target as Node)) setDropdown(false);
    };
    window.addEventListener('mousedown', onDown);
    return () => window.removeEventListener('mousedown', onDown);
  }, [dropdown]);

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

  const { statusText, dotTitle, busyTitle, fetchTitle, pullTitle, pushTitle, pushLabel, contextLabel, contextDetail } = toolbarTitles(t, state, {
    busy,
    repoId,
    remoteNames,
  });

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

  const group = (label: string, children: ReactNode) => (
    <div role="group" aria-label={label} className="flex flex-wrap items-center gap-1">
      {children}
    </div>
  );

  return (
    <div
      data-testid="repo-toolbar"
      className={`relative z-10 flex shrink-0 flex-col border-b border-border bg-surface text-text ${clean ? 'min-h-12' : 'min-h-14'}`}
    >
      {/* In a narrow column the actions wrap onto another row, in view and never under the panel
          beside it; the dropdown is placed against the toolbar. */}
      <div data-testid="repo-toolbar-strip" className={`flex min-w-0 flex-wrap items-center gap-x-3 gap-y-1 px-3 py-1.5 ${clean ? 'min-h-12' : 'min-h-14'}`}>
        {group(
          t('repoToolbar.section.context', 'Repository context'),
          <>
            <div ref={branchArea}>
              <button
                type="button"
                data-testid="branch-button"
                className="flex min-w-[118px] max-w-[164px] shrink-0 items-center gap-1 rounded border border-border px-2 py-0.5 text-start hover:bg-surface-hover"
                aria-expanded={dropdown}
                onClick={() => setDropdown((value) => !value)}
              >
                <span className="min-w-0 flex-1">
                  <span className="block text-[10px] text-text-muted">{contextLabel}</span>
                  <LtrData className="block truncate text-xs font-semibold">{state.label}</LtrData>
                </span>
                {state.divergence ? (
                  <LtrData data-testid="divergence" className={BADGE}>
                    {state.divergence}
                  </LtrData>
                ) : null}
                <ChevronDown size={12} />
              </button>
              {dropdown && repoId ? <BranchCheckoutDropdown repoId={repoId} head={head} onDone={() => setDropdown(false)} /> : null}
            </div>
            <span title={dotTitle} className={`h-2 w-2 rounded-full ${state.dirty || !state.upstream ? 'bg-warning' : 'bg-success'}`} />
            <span data-testid="toolbar-status" className="whitespace-nowrap text-xs text-text-muted">
              {statusText}
            </span>
            {state.currentBranch && state.status !== 'loading' ? (
              state.upstream ? (
                <span
                  className="hidden whitespace-nowrap rounded border border-border px-1.5 text-[10px] xl:inline"
                  title={t('repoToolbar.upstreamPill.title', 'Upstream tracking reference')}
                >
                  {t('repoToolbar.upstreamPill.label', 'Tracking {upstream}', { upstream: state.upstream })}
                </span>
              ) : (
                <span
                  className="hidden whitespace-nowrap rounded border border-warning/50 px-1.5 text-[10px] xl:inline"
                  title={t('repoToolbar.publishPendingPill.title', 'This branch exists only locally until it is published.')}
                >
                  {t('repoToolbar.status.publishPending', 'Publish pending')}
                </span>
              )
            ) : null}
            {dirtySubmodules.length > 0 && repoPath ? (
              <button
                type="button"
                className="rounded border border-warning/50 px-1.5 text-[10px]"
                title={t(
                  'repoToolbar.dirtySubmodules.title',
                  '{count, plural, one {# submodule has uncommitted changes} other {# submodules have uncommitted changes}}',
                  { count: dirtySubmodules.length },
                )}
                onClick={() => {
                  const tabs = useRepoTabs.getState().actions;
                  void openSubmoduleWithParentLink({
                    repoPath,
                    submodulePath: dirtySubmodules[0].path,
                    openRepo: (path) => useRepo.getState().open(path),
                    stagePendingTabParentLink: tabs.stagePendingTabParentLink,
                    clearPendingTabParentLink: tabs.clearPendingTabParentLink,
                  });
                }}
              >
                {t('repoToolbar.dirtySubmodules.badge', 'SM')} {t('repoToolbar.dirtySubmodules.label', '{count} dirty', { count: dirtySubmodules.length })}
              </button>
            ) : null}
          </>,
        )}
        {group(
          t('repoToolbar.section.repositoryActions', 'Repository actions'),
          <>
            <button
              type="button"
              className={BUTTON}
              disabled={!repoId || busy}
              onClick={() => {
                setCheckoutNew(true);
                setDialog('branch');
              }}
            >
              <GitBranch size={13} />
              {t('repoToolbar.action.newBranch', 'New Branch')}
            </button>
            <button type="button" className={BUTTON} disabled={!repoId || busy} onClick={() => setDialog('tag')}>
              <Tag size={13} />
              {t('repoToolbar.action.newTag', 'New Tag')}
            </button>
          </>,
        )}
        {group(
          t('repoToolbar.section.syncActions', 'Sync actions'),
          <>
            <button
              type="button"
              className={BUTTON}
              title={fetchTitle}
              disabled={!repoId || busy}
              onClick={() => void run(t('repoToolbar.action.fetch', 'Fetch'), () => useSync.getState().fetch(repoId))}
            >
              <RefreshCw size={13} className={busy ? 'animate-spin' : ''} />
              {t('repoToolbar.action.fetch', 'Fetch')}
            </button>
            <button
              type="button"
              className={BUTTON}
              title={pullTitle}
              disabled={!state.canPull || busy}
              onClick={() => {
                setRebase(false);
                setDialog('pull');
              }}
            >
              <ArrowDown size={13} />
              {t('repoToolbar.action.pull', 'Pull')}
              {state.behind > 0 ? (
                <LtrData data-testid="pull-badge" className={BADGE}>
                  {state.behind}
                </LtrData>
              ) : null}
            </button>
            <span role="group" aria-label={t('repoToolbar.pushSplit.ariaLabel', 'Push actions')} className="inline-flex">
              <button type="button" className={`${BUTTON} rounded-e-none`} title={pushTitle} disabled={!state.canPush || busy} onClick={pressPush}>
                <ArrowUp size={13} />
                {pushLabel}
                {state.ahead > 0 ? (
                  <LtrData data-testid="push-badge" className={BADGE}>
                    {state.ahead}
                  </LtrData>
                ) : null}
              </button>
              <button
                type="button"
                className={`${BUTTON} rounded-s-none border-s-0`}
                aria-label={t('repoToolbar.pushOptions.title', 'Open push options for remote, branch, tags, upstream and force-with-lease.')}
                title={
                  state.canPush ? t('repoToolbar.pushOptions.title', 'Open push options for remote, branch, tags, upstream and force-with-lease.') : pushTitle
                }
                disabled={!state.canPush || busy}
                onClick={() => setDialog('push')}
              >
                <ChevronDown size={12} />
              </button>
            </span>
            <button
              type="button"
              className={`${BUTTON} ${revision === 'ALL' ? 'bg-accent/15' : ''}`}
              aria-pressed={revision === 'ALL'}
              disabled={!repoId}
              onClick={() => void useHistory.getState().setRevision(revision === 'ALL' ? (head ?? 'HEAD') : 'ALL')}
            >
              {revision === 'ALL' ? t('repoToolbar.action.onlyCurrent', 'Only Current') : t('repoToolbar.action.showAll', 'Show All')}
            </button>
          </>,
        )}
        <span className="flex-1" />
        {group(
          t('repoToolbar.section.utilities', 'Utilities'),
          <>
            <button
              type="button"
              className={BUTTON}
              title={
                clean
                  ? t('repoToolbar.workspacePresentation.title.clean', 'Switch to the guided workspace with hints.')
                  : t('repoToolbar.workspacePresentation.title.guided', 'Switch to the clean workspace without hints.')
              }
              onClick={() => layout.setWorkspacePresentationMode(clean ? 'guided' : 'clean')}
            >
              {clean ? t('repoToolbar.action.guided', 'Guided') : t('repoToolbar.action.clean', 'Clean')}
            </button>
            <button type="button" className={BUTTON} disabled={!repoId || !state.dirty} onClick={() => setDialog('stash')}>
              <Archive size={13} />
              {t('repoToolbar.action.stash', 'Stash')}
            </button>
            <button
              type="button"
              className={BUTTON}
              title={t('repoToolbar.terminal.title', 'Open Terminal')}
              disabled={!repoPath}
              onClick={() => void open('rpc_open_terminal')}
            >
              <Terminal size={13} />
              {t('repoToolbar.action.terminal', 'Terminal')}
            </button>
            <button
              type="button"
              className={BUTTON}
              title={t('repoToolbar.explorer.title', 'Open in Explorer')}
              disabled={!repoPath}
              onClick={() => void open('rpc_open_path')}
            >
              <FolderOpen size={13} />
              {t('repoToolbar.action.explorer', 'Explorer')}
            </button>
            {!showHelp && !clean ? (
              <button
                type="button"
                className="rounded-full border border-border p-1"
                aria-label={t('repoToolbar.syncGuide.show', 'Show sync guide')}
                onClick={() => layout.setToolbarShowHelp(true)}
              >
                <Info size={13} />
              </button>
            ) : null}
          </>,
        )}
      </div>
      {showHelp && !clean ? <SyncGuide t={t} /> : null}

      <ToolbarDialogs
        t={t}
        dialog={dialog}
        setDialog={setDialog}
        rebase={rebase}
        setRebase={setRebase}
        checkoutNew={checkoutNew}
        setCheckoutNew={setCheckoutNew}
        repoId={repoId}
        head={head}
        changeCount={changeCount}
        state={state}
        defaults={defaults}
        remoteNames={remoteNames}
        contextDetail={contextDetail}
        run={run}
      />
    </div>
  );
}
