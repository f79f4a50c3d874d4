// The code mode's stage: a restoring card while a tab's repository reopens, the welcome screen
// without a repository, else the history workspace with the commit panel docked right or below,
// or the full-screen Commit Studio.
import { lazy, Suspense, useEffect, useRef, useState, type PointerEvent } from 'react';
import { useIntl } from 'react-intl';
import { BranchContextMenu } from '../../refs';
import { TagContextMenu } from '../../refs';
import { useHistory } from '../../session/history/historyStore';
import { HistoryPanel, leastHistoryWidth } from '../../history';
import { RepoToolbar } from '../toolbar/RepoToolbar';
import { WIP_NODE_ID } from '../../session/history/historyEntries';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useMergeWorkspace } from '../../session/mergeWorkspace/mergeWorkspaceStore';
import { useRepo } from '../../session/pageSession';
import { conflictOperationLabel } from '../../rewrite';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import { CommitStudio } from '../../commit';
import { Welcome } from './Welcome';
import { WelcomePicker, type WelcomePickerState } from './WelcomePicker';
import {
  COLLAPSED_PANEL,
  CONFLICT_PROBE_PATH,
  dragBottomDock,
  dragRightDock,
  fitStagePanes,
  INSPECTOR_FLOOR,
  INSPECTOR_LEAST,
  isCommitPanelCollapsed,
  stageView,
  unresolvedCount,
} from '../../commit';
import { loadCommitPanelSlot } from '../../commit';
import { loadCommitInspector } from '../../history';

// The commit panel arrives with its own module; until then its place is held.
const CommitPanelSlot = lazy(() => loadCommitPanelSlot());
const CommitInspector = lazy(() => loadCommitInspector().then((module) => ({ default: module.CommitInspector })));

function ConflictWorkspaceBanner() {
  const intl = useIntl();
  const repoId = useRepo((s) => s.repoId);
  const workspace = useMergeWorkspace();
  useEffect(() => {
    if (repoId) void useMergeWorkspace.getState().syncFromStatus(repoId, [{ path: CONFLICT_PROBE_PATH, conflicted: true }]);
  }, [repoId]);
  if (!workspace.isMergeActive || workspace.repoId !== repoId) return null;
  const open = (view: 'dashboard' | 'lens') => {
    useLayoutStore.getState().actions.setActiveMode('ops');
    useMergeWorkspace.getState().focusConflict(undefined, view);
  };
  return (
    <div data-testid="conflict-banner" className="absolute inset-x-3 top-2 z-20 rounded-lg border border-warning/50 bg-surface p-3 text-xs text-text shadow">
      <p className="font-semibold">
        {intl.formatMessage(
          { id: 'conflictBanner.title', defaultMessage: '{operation} blocked · {count} unresolved' },
          { operation: conflictOperationLabel(workspace.operation), count: unresolvedCount(workspace.conflicts) },
        )}
      </p>
      <p className="text-text-muted">
        {intl.formatMessage({
          id: 'conflictBanner.description',
          defaultMessage:
            'This repository is in the middle of a Git operation. Open the conflict workspace to choose a safe resolution, review the final result, then continue or abort from Operations.',
        })}
      </p>
      <div className="mt-2 flex gap-2">
        <button type="button" className="rounded border border-border px-2 py-1" onClick={() => open('dashboard')}>
          {intl.formatMessage({ id: 'conflictBanner.openPanel', defaultMessage: 'Open conflict panel' })}
        </button>
        <button type="button" className="rounded border border-border px-2 py-1" onClick={() => open('lens')}>
          {intl.formatMessage({ id: 'conflictBanner.openLens', defaultMessage: 'Open Tressel' })}
        </button>
      </div>
    </div>
  );
}

export default function CodeStageContent() {
  // The welcome screen's picker outlives the welcome screen: it closes once the open has settled.
  const [picker, setPicker] = useState<WelcomePickerState>({ open: false, mode: 'open' });
  return (
    <>
      <CodeStageView onWelcomePick={(mode) => setPicker({ open: true, mode })} />
      <WelcomePicker picker={picker} onPicker={setPicker} />
    </>
  );
}

function CodeStageView({ onWelcomePick }: { onWelcomePick(mode: WelcomePickerState['mode']): void }) {
  const intl = useIntl();
  const repoId = useRepo((s) => s.repoId);
  const repoPath = useRepo((s) => s.path);
  const lastError = useRepo((s) => s.lastError);
  const tabPath = useRepoTabs((s) => s.tabs.find((tab) => tab.id === s.activeTabId)?.path);
  const selectedCommitId = useHistory((s) => s.selectedCommitId);
  const autoCollapse = useLayoutStore((s) => s.autoCollapseCommitPanel);
  const dock = useLayoutStore((s) => s.commitPanelDock);
  const width = useLayoutStore((s) => s.commitPanelWidth);
  const height = useLayoutStore((s) => s.commitPanelHeight);
  const inspectorWidth = useLayoutStore((s) => s.inspectorWidth);
  const timelineWidth = useLayoutStore((s) => s.timelineWidth);
  const studio = useLayoutStore((s) => s.commitPanelMode === 'studio');
  const [reopened, setReopened] = useState(false);
  const resize = useRef<{ start: number; at: number } | null>(null);
  const [stage, setStage] = useState<HTMLDivElement | null>(null);
  const [stageWidth, setStageWidth] = useState(0);

  useEffect(() => setReopened(false), [selectedCommitId]);
  // The workspace appears after the restoring card or the welcome screen: it is measured once it is there.
  useEffect(() => {
    if (!stage) return undefined;
    const measure = () => setStageWidth(stage.clientWidth);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(stage);
    return () => observer.disconnect();
  }, [stage]);

  const view = stageView(tabPath, repoPath, repoId, lastError);
  if (view === 'restoring') {
    return (
      <div className="flex h-full items-center justify-center" data-testid="restoring">
        <div className="rounded-lg border border-border bg-surface p-4 text-sm text-text">
          <p className="font-semibold">{intl.formatMessage({ id: 'codeStage.restoring.title', defaultMessage: 'Restoring Workspace' })}</p>
          <p className="text-text-muted">
            {intl.formatMessage({
              id: 'codeStage.restoring.description',
              defaultMessage: 'Reopening the selected repository and restoring its dashboard context.',
            })}
          </p>
        </div>
      </div>
    );
  }
  if (view === 'welcome') return <Welcome onPick={onWelcomePick} />;
  if (studio) {
    return (
      <div className="relative h-full min-h-0" data-testid="code-workspace" data-studio="true">
        <BranchContextMenu />
        <TagContextMenu />
        <ConflictWorkspaceBanner />
        <CommitStudio />
      </div>
    );
  }

  const bottom = dock === 'bottom';
  const inspectorShown = selectedCommitId !== null && selectedCommitId !== WIP_NODE_ID;
  const historyLeast = leastHistoryWidth(timelineWidth);
  const autoCollapsed = isCommitPanelCollapsed(autoCollapse, selectedCommitId, reopened);
  const panes = fitStagePanes(stageWidth, historyLeast, { right: !bottom, width, open: !autoCollapsed }, inspectorShown, reopened);
  const collapsed = autoCollapsed || panes.foldDock;
  const size = collapsed ? COLLAPSED_PANEL : bottom ? Math.max(320, height) : panes.dockWidth;
  const onHandleDown = (event: PointerEvent<HTMLDivElement>) => {
    resize.current = { start: size, at: bottom ? event.clientY : event.clientX };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };
  const onHandleMove = (event: PointerEvent<HTMLDivElement>) => {
    const started = resize.current;
    if (!started) return;
    const actions = useLayoutStore.getState().actions;
    if (bottom) actions.setCommitPanelHeight(dragBottomDock(started.start, started.at, event.clientY));
    else actions.setCommitPanelWidth(dragRightDock(started.start, started.at, event.clientX));
  };
  return (
    <div ref={setStage} className={`flex h-full min-h-0 ${bottom ? 'flex-col' : 'flex-row'}`} data-testid="code-workspace">
      {/* One branch and one tag menu for the whole stage: the sidebar and the history open them. */}
      <BranchContextMenu />
      <TagContextMenu />
      <div className="relative min-h-0 min-w-0 flex-1">
        <ConflictWorkspaceBanner />
        <div className="flex h-full min-h-0 flex-col">
          <RepoToolbar />
          <div className="flex min-h-0 flex-1">
            {/* In a narrow window the inspector gives way first, down to its floor and then to its
                least width, so the history keeps the room its rows need to read. */}
            <div className="flex-1" style={{ minWidth: `min(${historyLeast}px, calc(100% - ${INSPECTOR_LEAST}px))` }}>
              <HistoryPanel renderRefContextMenus={false} />
            </div>
            {inspectorShown && !panes.hideInspector ? (
              <div
                data-testid="inspector-dock"
                className="h-full shrink overflow-hidden border-s border-border bg-surface"
                style={{ width: Math.min(1200, Math.max(INSPECTOR_FLOOR, inspectorWidth)), minWidth: `min(${INSPECTOR_LEAST}px, 50%)` }}
              >
                <Suspense fallback={null}>
                  <CommitInspector />
                </Suspense>
              </div>
            ) : null}
          </div>
        </div>
      </div>
      {collapsed ? null : (
        <div
          role="separator"
          aria-orientation={bottom ? 'horizontal' : 'vertical'}
          className={`${bottom ? 'h-1 cursor-row-resize' : 'w-1 cursor-col-resize'} shrink-0 bg-border hover:bg-accent`}
          onPointerDown={onHandleDown}
          onPointerMove={onHandleMove}
          onPointerUp={() => {
            resize.current = null;
          }}
        />
      )}
      <div
        data-testid="commit-panel-dock"
        data-collapsed={collapsed ? 'true' : 'false'}
        className="shrink-0 overflow-hidden border-border bg-surface"
        style={bottom ? { height: size } : { width: size }}
      >
        {collapsed ? (
          <div className="flex h-full flex-col items-center gap-2 p-2 text-[10px] text-text-muted">
            <span>{intl.formatMessage({ id: 'codeStage.collapsed.focus', defaultMessage: 'Focus' })}</span>
            <span className="font-semibold">{intl.formatMessage({ id: 'codeStage.collapsed.commitPanel', defaultMessage: 'Commit Panel' })}</span>
            <button type="button" className="rounded border border-border px-1.5 py-0.5" onClick={() => setReopened(true)}>
              {intl.formatMessage({ id: 'codeStage.collapsed.open', defaultMessage: 'Open' })}
            </button>
          </div>
        ) : (
          <Suspense fallback={null}>
            <CommitPanelSlot />
          </Suspense>
        )}
      </div>
    </div>
  );
}
