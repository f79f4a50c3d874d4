// The code mode's staging area: staged and unstaged changes, moved between the two sections by
// button, double click or drag, discarded after an explicit confirmation, with the composer below.
import { Minus, Plus, Undo2 } from 'lucide-react';
import {
  lazy,
  Suspense,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
  type DragEvent,
  type MouseEvent,
  type PointerEvent,
} from 'react';
import { useIntl } from 'react-intl';
import { callCommand } from '../bridge/bridge';
import { useFileContextMenu } from '../shared/menus/contextMenuStores';
import { useActiveDiff } from '../session/diff/activeDiffStore';
import { FileIcon } from '../shared/fileIcons/FileIcon';
import { FileTree } from '../repo';
import { ScrollingRows } from '../shared/WindowedRows';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { useToastStore } from '../shared/notices/toastStore';
import { useRecoveryDialog } from '../shared/recovery/recoveryStore';
import { discardWorkingTreeChanges, isUntrackedChange } from '../session/status/discardWorkingTree';
import { useRepo } from '../session/pageSession';
import { LtrData } from '../shared/DataText';
import type { ChangeRecord } from '../session/status/changeRecords';
import { fetchStatusChangesForRepo, optimisticallySetStatusPathsStagedForRepo, useStatus } from '../session/status/statusStore';
import { CHANGE_DRAG_TYPES, dropAction, payloadFromTransfer, pointerDragStarted, type ChangeDragPayload, type Section } from './changeDrag';
import { changeLetter, discardChanges, isActiveRow, isDetachedHead, moveChanges, TREE_REFRESH_EVENT, type ChangeActionDependencies } from './changeActions';
import { DiscardDialog } from './DiscardDialog';

const CommitComposer = lazy(() => import('./CommitComposer'));

const TONE_CLASS = { success: 'text-success', warning: 'text-warning', danger: 'text-danger', accent: 'text-accent' } as const;
const ICON_BUTTON = 'rounded p-0.5 text-text-muted hover:bg-surface-hover hover:text-text';
const SECTION_BUTTON = 'rounded border border-border px-1.5 py-0.5 text-[11px] hover:bg-surface-hover';

function actionDependencies(): ChangeActionDependencies {
  return {
    call: (command, args) => callCommand(command, args),
    setStaged: optimisticallySetStatusPathsStagedForRepo,
    refresh: () => useStatus.getState().refresh(),
    emitTreeRefresh: () => window.dispatchEvent(new Event(TREE_REFRESH_EVENT)),
    success: (message) => useToastStore.getState().success(message),
    error: (message) => useToastStore.getState().error(message),
    failure: (input) => {
      useRecoveryDialog.getState().openFromFailure({ ...input, currentRef: useRepo.getState().head });
    },
  };
}

const move = (direction: 'stage' | 'unstage', paths: string[]) => moveChanges(direction, useRepo.getState().repoId, paths, actionDependencies());

/** Stages or unstages the given paths as the section buttons do (the palette's Stage All and Unstage All). */
export const moveAllChanges = move;

interface PointerDrag {
  payload: ChangeDragPayload;
  x: number;
  y: number;
  active: boolean;
}

export interface CommitPanelProps {
  style?: CSSProperties;
  hideComposer?: boolean;
}

type DiscardTarget = { kind: 'all' } | { kind: 'file'; change: ChangeRecord };

export default function CommitPanel({ style, hideComposer = false }: CommitPanelProps) {
  const intl = useIntl();
  const head = useRepo((s) => s.head);
  const stagedChanges = useStatus((s) => s.stagedChanges);
  const unstagedChanges = useStatus((s) => s.unstagedChanges);
  const changes = useStatus((s) => s.changes);
  const selectedPath = useStatus((s) => s.selectedPath);
  const selectedStaged = useStatus((s) => s.selectedStaged);
  const activeDiff = useActiveDiff((s) => s.activeDiff);
  const viewMode = useLayoutStore((s) => s.commitPanelViewMode);
  const panelMode = useLayoutStore((s) => s.commitPanelMode);
  const [discard, setDiscard] = useState<DiscardTarget | null>(null);
  const [hoverZone, setHoverZone] = useState<Section | null>(null);
  const dragMemory = useRef<ChangeDragPayload | null>(null);
  const pointerDrag = useRef<PointerDrag | null>(null);
  const swallowClick = useRef(false);
  const studio = panelMode === 'studio';

  // The in-memory copy of a native drag lives until the drag ends or drops anywhere.
  useEffect(() => {
    const forget = () => {
      dragMemory.current = null;
    };
    window.addEventListener('dragend', forget);
    window.addEventListener('drop', forget);
    return () => {
      window.removeEventListener('dragend', forget);
      window.removeEventListener('drop', forget);
    };
  }, []);

  const drop = useCallback(
    (payload: ChangeDragPayload | null, target: Section) => {
      const action = dropAction(payload, target, changes);
      if (action) void move(action.action, action.paths);
    },
    [changes],
  );

  // Pointer drags work where the native mechanism does not.
  useEffect(() => {
    const zoneAt = (x: number, y: number): Section | null => {
      const element = document.elementFromPoint(x, y)?.closest('[data-drop-zone]');
      const zone = element?.getAttribute('data-drop-zone');
      return zone === 'staged' || zone === 'unstaged' ? zone : null;
    };
    const onMove = (event: globalThis.PointerEvent) => {
      const drag = pointerDrag.current;
      if (!drag) return;
      if (!drag.active && !pointerDragStarted(event.clientX - drag.x, event.clientY - drag.y)) return;
      drag.active = true;
      const zone = zoneAt(event.clientX, event.clientY);
      setHoverZone(zone && zone !== (drag.payload.isStaged ? 'staged' : 'unstaged') ? zone : null);
    };
    const onUp = (event: globalThis.PointerEvent) => {
      const drag = pointerDrag.current;
      pointerDrag.current = null;
      setHoverZone(null);
      if (!drag?.active) return;
      // Only the click that ends this drag is ignored.
      swallowClick.current = true;
      setTimeout(() => {
        swallowClick.current = false;
      }, 0);
      const zone = zoneAt(event.clientX, event.clientY);
      if (zone) drop(drag.payload, zone);
    };
    const onCancel = () => {
      pointerDrag.current = null;
      setHoverZone(null);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onCancel);
    return () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onCancel);
    };
  }, [drop]);

  const startNativeDrag = (event: DragEvent, payload: ChangeDragPayload) => {
    const text = JSON.stringify(payload);
    for (const type of CHANGE_DRAG_TYPES) event.dataTransfer.setData(type, text);
    event.dataTransfer.effectAllowed = 'move';
    dragMemory.current = payload;
    pointerDrag.current = null;
  };

  const openRow = (change: ChangeRecord) => {
    useStatus.getState().select(change.path, change.staged);
    useActiveDiff.getState().openWorkingTreeDiff(change.path, change.staged);
  };

  const renderRow = (change: ChangeRecord, nameOnly: boolean) => {
    const { letter, tone } = changeLetter(change.change);
    const active = isActiveRow(change, activeDiff, selectedPath, selectedStaged);
    const name = nameOnly ? change.path.split('/').pop() || change.path : change.path;
    const onPointerDown = (event: PointerEvent) => {
      if (event.button !== 0 || (event.target as HTMLElement).closest('button')) return;
      pointerDrag.current = { payload: { paths: [change.path], isStaged: change.staged }, x: event.clientX, y: event.clientY, active: false };
    };
    const onContextMenu = (event: MouseEvent) => {
      event.preventDefault();
      useFileContextMenu
        .getState()
        .open(event.clientX, event.clientY, { path: change.path, isDirectory: false, status: change.staged ? 'staged' : 'modified' });
    };
    return (
      <div
        role="button"
        tabIndex={0}
        data-testid="change-row"
        data-path={change.path}
        data-staged={change.staged ? 'true' : 'false'}
        data-active={active ? 'true' : 'false'}
        title={change.path}
        draggable
        onDragStart={(event) => startNativeDrag(event, { paths: [change.path], isStaged: change.staged })}
        onPointerDown={onPointerDown}
        onClick={() => {
          if (swallowClick.current) {
            swallowClick.current = false;
            return;
          }
          openRow(change);
        }}
        onDoubleClick={() => void move(change.staged ? 'unstage' : 'stage', [change.path])}
        onKeyDown={(event) => {
          if (event.target !== event.currentTarget || (event.key !== 'Enter' && event.key !== ' ')) return;
          event.preventDefault();
          openRow(change);
        }}
        onContextMenu={onContextMenu}
        className={`group flex h-full cursor-pointer select-none items-center gap-1.5 px-2 text-xs ${active ? 'bg-accent/15 text-text' : 'text-text hover:bg-surface-hover'}`}
      >
        <span className={`w-3 shrink-0 text-center font-mono font-semibold ${TONE_CLASS[tone]}`}>{letter}</span>
        <FileIcon name={change.path.split('/').pop() || change.path} className="h-3.5 w-3.5 shrink-0" />
        <LtrData className="min-w-0 flex-1 truncate">{name}</LtrData>
        <span className="hidden shrink-0 gap-0.5 group-hover:flex group-focus-within:flex">
          {change.staged ? (
            <button
              type="button"
              className={ICON_BUTTON}
              aria-label={intl.formatMessage({ id: 'commitPanel.row.unstagePath', defaultMessage: 'Unstage {path}' }, { path: change.path })}
              onClick={(event) => {
                event.stopPropagation();
                void move('unstage', [change.path]);
              }}
            >
              <Minus size={13} />
            </button>
          ) : (
            <>
              <button
                type="button"
                className={ICON_BUTTON}
                aria-label={intl.formatMessage({ id: 'commitPanel.row.discardPath', defaultMessage: 'Discard {path}' }, { path: change.path })}
                onClick={(event) => {
                  event.stopPropagation();
                  setDiscard({ kind: 'file', change });
                }}
              >
                <Undo2 size={13} />
              </button>
              <button
                type="button"
                className={ICON_BUTTON}
                aria-label={intl.formatMessage({ id: 'commitPanel.row.stagePath', defaultMessage: 'Stage {path}' }, { path: change.path })}
                onClick={(event) => {
                  event.stopPropagation();
                  void move('stage', [change.path]);
                }}
              >
                <Plus size={13} />
              </button>
            </>
          )}
        </span>
        <LtrData className="shrink-0 font-mono text-[10px] text-text-muted">
          {change.binary ? (
            intl.formatMessage({ id: 'commitPanel.row.binary', defaultMessage: 'BIN' })
          ) : (
            <>
              <span className="text-success">+{change.additions ?? 0}</span> <span className="text-danger">-{change.deletions ?? 0}</span>
            </>
          )}
        </LtrData>
      </div>
    );
  };

  const renderList = (section: Section, list: ChangeRecord[]) => {
    const status = section === 'staged' ? 'staged' : 'modified';
    if (viewMode === 'tree') {
      return (
        <FileTree
          items={list}
          getItemPath={pathOf}
          renderItem={(change) => renderRow(change, true)}
          defaultExpanded
          virtualizedMinHeight={100}
          className="min-h-0 flex-1"
          onFolderContextMenu={(event, path) => useFileContextMenu.getState().open(event.clientX, event.clientY, { path, isDirectory: true, status })}
          onDragStart={(event, paths) => startNativeDrag(event, { paths, isStaged: section === 'staged' })}
        />
      );
    }
    return (
      <ScrollingRows
        items={list}
        keyOf={(change) => `${change.staged ? 's' : 'u'}:${change.path}`}
        render={(change) => renderRow(change, false)}
        className="min-h-0 flex-1"
      />
    );
  };

  const sectionBlock = (section: Section) => {
    const staged = section === 'staged';
    const list = staged ? stagedChanges : unstagedChanges;
    return (
      <section
        data-drop-zone={section}
        data-testid={`section-${section}`}
        data-drop-target={hoverZone === section ? 'true' : 'false'}
        className={`flex min-h-[7rem] flex-1 flex-col rounded border ${hoverZone === section ? 'border-accent bg-accent/10' : 'border-transparent'}`}
        onDragOver={(event) => {
          event.preventDefault();
          event.dataTransfer.dropEffect = 'move';
        }}
        onDrop={(event) => {
          event.preventDefault();
          drop(
            payloadFromTransfer((type) => event.dataTransfer.getData(type), dragMemory.current),
            section,
          );
          dragMemory.current = null;
        }}
      >
        <header className="flex items-center gap-1.5 px-2 py-1 text-[11px] font-semibold uppercase tracking-wide text-text-muted">
          <span className="flex-1">
            {staged
              ? intl.formatMessage({ id: 'commitPanel.section.stagedChanges', defaultMessage: 'Staged Changes' })
              : intl.formatMessage({ id: 'commitPanel.section.unstagedChanges', defaultMessage: 'Unstaged Changes' })}
          </span>
          {list.length > 0 && staged ? (
            <button type="button" className={SECTION_BUTTON} onClick={() => void move('unstage', list.map(pathOf))}>
              {intl.formatMessage({ id: 'app.scm.unstageAll', defaultMessage: 'Unstage All' })}
            </button>
          ) : null}
          {list.length > 0 && !staged ? (
            <>
              <button type="button" className={SECTION_BUTTON} onClick={() => setDiscard({ kind: 'all' })}>
                {intl.formatMessage({ id: 'app.scm.discardAll', defaultMessage: 'Discard All' })}
              </button>
              <button type="button" className={SECTION_BUTTON} onClick={() => void move('stage', list.map(pathOf))}>
                {intl.formatMessage({ id: 'app.scm.stageAll', defaultMessage: 'Stage All' })}
              </button>
            </>
          ) : null}
          <LtrData className="rounded bg-surface-hover px-1.5">{list.length}</LtrData>
        </header>
        {list.length === 0 ? (
          <div className="px-3 py-2 text-xs text-text-muted">
            <p className="font-semibold text-text">
              {staged
                ? intl.formatMessage({ id: 'commitPanel.empty.staged.title', defaultMessage: 'No staged changes yet.' })
                : intl.formatMessage({ id: 'commitPanel.empty.unstaged.title', defaultMessage: 'No unstaged changes.' })}
            </p>
            <p>
              {staged
                ? intl.formatMessage({
                    id: 'commitPanel.empty.staged.hint',
                    defaultMessage: 'Stage files from the Changes section when you are ready to include them in the next commit.',
                  })
                : intl.formatMessage({
                    id: 'commitPanel.empty.unstaged.hint',
                    defaultMessage: 'This working tree is clean. New edits will appear here before you stage or discard them.',
                  })}
            </p>
          </div>
        ) : (
          renderList(section, list)
        )}
      </section>
    );
  };

  const discardTargets = useMemo(() => (discard?.kind === 'file' ? [discard.change] : unstagedChanges), [discard, unstagedChanges]);
  const runDiscard = async () => {
    const diff = useActiveDiff.getState();
    const all = discard?.kind !== 'file';
    await discardChanges(useRepo.getState().repoId, discardTargets, {
      ...actionDependencies(),
      discard: (input) => discardWorkingTreeChanges(all ? { ...input, readUnstaged: () => fetchStatusChangesForRepo(input.repoId) } : input),
      activeDiff: diff.activeDiff,
      closeDiff: diff.closeDiff,
    });
  };

  const layout = useLayoutStore.getState().actions;
  const activeReview = activeDiff?.path ?? selectedPath;
  return (
    <div data-testid="commit-panel" className="flex h-full min-h-0 flex-col gap-2 overflow-hidden bg-surface p-2 text-text" style={style}>
      {isDetachedHead(head) ? (
        <div role="alert" className="rounded border border-warning/60 bg-warning/10 px-2 py-1.5 text-xs">
          <p className="font-semibold">{intl.formatMessage({ id: 'warning.detachedHead.title', defaultMessage: 'Detached HEAD' })}</p>
          <p className="text-text-muted">
            {intl.formatMessage({ id: 'warning.detachedHead.desc', defaultMessage: 'You are in a detached state. Commits will not belong to any branch.' })}
          </p>
        </div>
      ) : null}
      <header className="flex flex-wrap items-center gap-2 text-sm">
        <h2 className="min-w-fit flex-1 whitespace-nowrap font-semibold">
          {studio
            ? intl.formatMessage({ id: 'commitPanel.studio.title', defaultMessage: 'Review Studio' })
            : intl.formatMessage({ id: 'app.commit.title', defaultMessage: 'Commit' })}
        </h2>
        <div role="group" className="flex shrink-0 overflow-hidden rounded border border-border text-[11px]">
          {(['compact', 'studio'] as const).map((mode) => (
            <button
              key={mode}
              type="button"
              aria-pressed={panelMode === mode}
              className={`px-1.5 py-0.5 ${panelMode === mode ? 'bg-accent text-accent-contrast' : 'hover:bg-surface-hover'}`}
              onClick={() => layout.setCommitPanelMode(mode)}
            >
              {mode === 'compact'
                ? intl.formatMessage({ id: 'commitPanel.mode.compact', defaultMessage: 'Compact' })
                : intl.formatMessage({ id: 'commitPanel.mode.studio', defaultMessage: 'Studio' })}
            </button>
          ))}
        </div>
        <button
          type="button"
          className={SECTION_BUTTON}
          title={intl.formatMessage({ id: 'commitPanel.view.toggle', defaultMessage: 'Toggle tree view' })}
          onClick={() => layout.setCommitPanelViewMode(viewMode === 'tree' ? 'list' : 'tree')}
        >
          {viewMode === 'tree'
            ? intl.formatMessage({ id: 'commitPanel.view.showList', defaultMessage: 'Show changes as list' })
            : intl.formatMessage({ id: 'commitPanel.view.showTree', defaultMessage: 'Show changes as tree' })}
        </button>
        <LtrData data-testid="change-count" className="rounded bg-surface-hover px-1.5 text-xs">
          {changes.length}
        </LtrData>
      </header>
      {/* Inside the Commit Studio its header already says all of this. */}
      {studio && !hideComposer ? (
        <div data-testid="studio-summary" className="rounded border border-border p-2 text-xs">
          <p className="font-semibold">{intl.formatMessage({ id: 'commitPanel.studio.title', defaultMessage: 'Review Studio' })}</p>
          <p className="text-text-muted">
            {intl.formatMessage({ id: 'commitPanel.studio.lead', defaultMessage: 'Curate the next commit with more context.' })}
          </p>
          <p className="text-text-muted">
            {intl.formatMessage({
              id: 'commitPanel.studio.hint',
              defaultMessage: 'Open a file to review its diff, then stage exactly what belongs in this commit.',
            })}
          </p>
          <p className="mt-1 flex gap-3">
            <span>
              {intl.formatMessage({ id: 'commitPanel.studio.staged', defaultMessage: 'Staged' })} <LtrData>{stagedChanges.length}</LtrData>
            </span>
            <span>
              {intl.formatMessage({ id: 'commitPanel.studio.unstaged', defaultMessage: 'Unstaged' })} <LtrData>{unstagedChanges.length}</LtrData>
            </span>
          </p>
          <p>
            {intl.formatMessage({ id: 'commitPanel.studio.activeReview', defaultMessage: 'Active review:' })}{' '}
            {activeReview ? (
              <LtrData>{activeReview}</LtrData>
            ) : (
              intl.formatMessage({ id: 'commitPanel.studio.noFileSelected', defaultMessage: 'No file selected yet' })
            )}
          </p>
        </div>
      ) : null}
      <div className="flex min-h-0 flex-1 flex-col gap-2 overflow-hidden">
        {sectionBlock('staged')}
        {sectionBlock('unstaged')}
      </div>
      {hideComposer ? null : (
        <Suspense fallback={null}>
          <CommitComposer variant={studio ? 'studio' : 'dock'} />
        </Suspense>
      )}
      <DiscardDialog
        isOpen={discard !== null}
        target={discard?.kind === 'file' ? { path: discard.change.path, untracked: isUntrackedChange(discard.change) } : null}
        onClose={() => setDiscard(null)}
        onConfirm={runDiscard}
      />
    </div>
  );
}

const pathOf = (change: ChangeRecord) => change.path;
