// The patch of one file, standard or semantic, split or unified. On a working-tree or staged diff
// it stages, unstages and discards single hunks and changes; every such action first re-reads the
// diff and acts only if the hunk is still the one on screen.
import { useCallback, useMemo, useRef, useState, type FocusEvent as ReactFocusEvent, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { useIntl } from 'react-intl';
import { callCommand } from '../../bridge/bridge';
import { sendCommand } from '../../bridge/commands';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { DiffLineRow, DiffLines, LINE_ROW_HEIGHT, lineColumns } from '../lines/DiffLines';
import { loadTextPatch } from '../../session/diff/diffRequests';
import { semanticHunksToLines, semanticHunksToPatch, textHunksToLines } from '../lines/diffLines';
import type { DisplayLine, TextHunk } from '../lines/diffLines';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { discardWorkingTreeChanges, isUntrackedChange } from '../../session/status/discardWorkingTree';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { WindowedRows } from '../../shared/WindowedRows';
import { useStatus } from '../../session/status/statusStore';
import { useActiveDiff } from '../../session/diff/activeDiffStore';
import {
  actionsFor,
  changeGroups,
  diffTargetKind,
  failureText,
  hunkHeader,
  partialDiscardDescription,
  runLineAction,
  showsSemantic,
  stalePatchError,
} from './diffPanelModel';
import type { LineActionKind } from './diffPanelModel';
import { DiffPanelStates } from './DiffPanelStates';
import { useDiffLoad, type TextDiff } from './useDiffLoad';

export interface DiffPanelProps {
  path?: string;
  oldSha?: string | null;
  newSha?: string | null;
}

interface Pending {
  kind: LineActionKind;
  hunkIndex: number;
  changeIndex?: number;
}

interface PartialDiscard {
  kind: 'hunk' | 'change';
  hunkIndex: number;
  changeIndex?: number;
  oldStart: number;
  newStart: number;
}

/** One drawn row of the panel: a hunk's header with its actions, a change's actions, or a line. */
type PanelRow =
  { kind: 'hunk'; hunkIndex: number } | { kind: 'change'; hunkIndex: number; changeIndex: number } | { kind: 'line'; line: DisplayLine; inChange: boolean };

const ROW_HEIGHT: Record<PanelRow['kind'], number> = { hunk: 30, change: 28, line: LINE_ROW_HEIGHT };

/** The panel's rows: hunks with their actions when lines can be acted on, else the lines alone. */
function panelRows(hunks: TextHunk[], lineActions: boolean, semanticLines: DisplayLine[] | null): PanelRow[] {
  if (!lineActions) return (semanticLines ?? textHunksToLines(hunks)).map((line) => ({ kind: 'line', line, inChange: false }));
  const rows: PanelRow[] = [];
  hunks.forEach((hunk, hunkIndex) => {
    rows.push({ kind: 'hunk', hunkIndex });
    for (const group of changeGroups(hunk)) {
      if (group.changed) rows.push({ kind: 'change', hunkIndex, changeIndex: group.changeIndex ?? 0 });
      for (const line of group.lines) rows.push({ kind: 'line', line, inChange: group.changed });
    }
  });
  return rows;
}

/** The action that holds the list's Tab stop until another is focused: the first hunk's. */
const FIRST_ACTION = 'hunk:0:';

// One empty list while no diff is loaded, so the rows made from it stay the same between renders.
const NO_HUNKS: TextHunk[] = [];
const SMALL_BUTTON = 'rounded border border-border px-2 py-0.5 text-xs hover:bg-surface-hover disabled:opacity-50';

export function DiffPanel({ path: pathProp, oldSha, newSha }: DiffPanelProps) {
  const intl = useIntl();
  const repoId = useRepo((state) => state.repoId);
  const selectedPath = useStatus((state) => state.selectedPath);
  const changes = useStatus((state) => state.changes);
  const defaultDiffMode = useLayoutStore((state) => state.defaultDiffMode);
  const viewMode = useLayoutStore((state) => state.textDiffViewMode);
  const layoutActions = useLayoutStore((state) => state.actions);
  const path = pathProp || selectedPath || '';

  const { textDiff, setTextDiff, semanticDiff, error, loading, semantic, setSemantic, semanticState, reloadDiff } = useDiffLoad({
    repoId,
    path,
    oldSha,
    newSha,
    defaultDiffMode,
  });
  const [pending, setPending] = useState<Pending | null>(null);
  const [discardFileOpen, setDiscardFileOpen] = useState(false);
  const [partialDiscard, setPartialDiscard] = useState<PartialDiscard | null>(null);
  const scroller = useRef<HTMLDivElement>(null);
  // The hunk and change actions are one stop of the Tab order, the one last focused (the first at
  // first); arrow keys move between them. A long diff would otherwise hold the keyboard in its
  // rows, every row drawn as focus reaches it bringing more stops, and the regions after it
  // would never be reached.
  const [actionStop, setActionStop] = useState<string | null>(null);
  const stopOf = (key: string) => (key === (actionStop ?? FIRST_ACTION) ? 0 : -1);
  const onActionKey = (event: ReactKeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    const target = event.target as HTMLElement;
    if (!target.dataset.diffAction || !scroller.current) return;
    const all = [...scroller.current.querySelectorAll<HTMLElement>('[data-diff-action]')];
    const next = all[all.indexOf(target) + (event.key === 'ArrowDown' ? 1 : -1)];
    if (!next) return;
    event.preventDefault();
    next.focus();
  };
  const onActionFocus = (event: ReactFocusEvent<HTMLDivElement>) => {
    const key = (event.target as HTMLElement).dataset.diffAction;
    if (key) setActionStop(key);
  };

  const targetKind = diffTargetKind(oldSha, newSha);
  const actions = actionsFor(targetKind);
  const unstagedEntry = changes.find((change) => change.path === path && !change.staged);
  const untracked = !!unstagedEntry && isUntrackedChange(unstagedEntry);
  const semanticDisplay = showsSemantic(semantic, semanticState, semanticDiff);
  const hunks = textDiff?.hunks ?? NO_HUNKS;
  // git-core never lists an untracked file's hunks, so positions could only name something else.
  const lineActions = !!repoId && !!path && hunks.length > 0 && !semanticDisplay && !!actions && !(targetKind === 'working' && untracked);

  const rows = useMemo(
    () => panelRows(hunks, lineActions, semanticDisplay ? semanticHunksToLines(semanticDiff?.hunks) : null),
    [hunks, lineActions, semanticDisplay, semanticDiff],
  );
  const columns = useMemo(
    () =>
      lineColumns(
        rows.flatMap((row) => (row.kind === 'line' ? [row.line] : [])),
        viewMode,
      ),
    [rows, viewMode],
  );

  const summary = (hunkIndex: number, changeIndex?: number) =>
    changeIndex === undefined
      ? intl.formatMessage({ id: 'diffPanel.recovery.targetHunk', defaultMessage: 'Hunk {index}' }, { index: hunkIndex + 1 })
      : intl.formatMessage(
          { id: 'diffPanel.recovery.targetChangeInHunk', defaultMessage: 'Change {change} in hunk {hunk}' },
          { change: changeIndex + 1, hunk: hunkIndex + 1 },
        );

  const successText = (kind: LineActionKind) => {
    switch (kind) {
      case 'stage-hunk':
        return intl.formatMessage({ id: 'diffPanel.toast.hunkStaged', defaultMessage: 'Hunk staged.' });
      case 'unstage-hunk':
        return intl.formatMessage({ id: 'diffPanel.toast.hunkUnstaged', defaultMessage: 'Hunk unstaged.' });
      case 'stage-change':
        return intl.formatMessage({ id: 'diffPanel.toast.changeStaged', defaultMessage: 'Change staged.' });
      case 'unstage-change':
        return intl.formatMessage({ id: 'diffPanel.toast.changeUnstaged', defaultMessage: 'Change unstaged.' });
      case 'discard-hunk':
        return intl.formatMessage({ id: 'diffPanel.toast.hunkDiscarded', defaultMessage: 'Hunk discarded.' });
      default:
        return intl.formatMessage({ id: 'diffPanel.toast.changeDiscarded', defaultMessage: 'Change discarded.' });
    }
  };

  const runAction = useCallback(
    async (kind: LineActionKind, hunkIndex: number, changeIndex?: number) => {
      if (!repoId || !path || pending) return;
      const shown = hunks[hunkIndex];
      if (!shown) return;
      const recoveryAction = kind.startsWith('discard') ? 'discard' : kind.startsWith('unstage') ? 'unstage' : 'stage';
      setPending({ kind, hunkIndex, changeIndex });
      try {
        const outcome = await runLineAction(
          { kind, repoId, path, hunkIndex, changeIndex, shown, oldSha, newSha },
          {
            readDiff: (request) =>
              sendCommand('rpc_diff_get', { ...request, oldSha: request.oldSha ?? undefined, newSha: request.newSha ?? undefined }) as Promise<TextDiff>,
            call: (command, args) => callCommand(command, args),
          },
        );
        if (!outcome.sent) {
          setTextDiff(outcome.fresh ?? { hunks: [] });
          useRecoveryDialog.getState().openFromFailure({
            currentRef: useRepo.getState().head,
            action: recoveryAction,
            error: stalePatchError(path),
            targetRef: path,
            targetSummary: summary(hunkIndex, changeIndex),
          });
          return;
        }
        await useStatus.getState().refresh();
        reloadDiff();
        useToastStore.getState().success(successText(kind));
      } catch (failure) {
        useRecoveryDialog.getState().openFromFailure({
          currentRef: useRepo.getState().head,
          action: recoveryAction,
          error: failure,
          targetRef: path,
          targetSummary: summary(hunkIndex, kind.endsWith('change') ? (changeIndex ?? 0) : undefined),
        });
      } finally {
        setPending(null);
      }
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [repoId, path, oldSha, newSha, hunks, pending],
  );

  const copy = async () => {
    const toasts = useToastStore.getState();
    try {
      // The standard copy is git's own patch of the file: the display hunks lose modes,
      // carriage returns, the missing final newline and binary data.
      const text = semanticDisplay ? semanticHunksToPatch(semanticDiff?.hunks) : repoId && path ? await loadTextPatch({ repoId, path, oldSha, newSha }) : '';
      if (!text.trim()) {
        toasts.error(intl.formatMessage({ id: 'diffPanel.toast.noContentToCopy', defaultMessage: 'No diff content to copy.' }));
        return;
      }
      await navigator.clipboard.writeText(text);
      toasts.success(
        semanticDisplay
          ? intl.formatMessage({ id: 'diffPanel.toast.semanticCopied', defaultMessage: 'Semantic diff copied.' })
          : intl.formatMessage({ id: 'diffPanel.toast.diffCopied', defaultMessage: 'Diff copied.' }),
      );
    } catch (failure) {
      toasts.error(intl.formatMessage({ id: 'diffPanel.toast.copyFailed', defaultMessage: 'Failed to copy diff: {error}' }, { error: failureText(failure) }));
    }
  };

  const toggleSemantic = () => {
    const next = !semantic;
    setSemantic(next);
    layoutActions.setDefaultDiffMode(next ? 'semantic' : 'standard');
  };

  if (!repoId || !path || (loading && !textDiff && !semanticDiff) || error)
    return <DiffPanelStates repoId={repoId} path={path} loading={loading && !textDiff && !semanticDiff} error={error} onRetry={reloadDiff} />;

  const busy = pending !== null;
  const isPending = (kind: LineActionKind, hunkIndex: number, changeIndex?: number) =>
    pending?.kind === kind && pending.hunkIndex === hunkIndex && pending.changeIndex === changeIndex;
  const busyLabel = (kind: LineActionKind) =>
    kind.startsWith('discard')
      ? intl.formatMessage({ id: 'diffPanel.action.discarding', defaultMessage: 'Discarding...' })
      : intl.formatMessage({ id: 'diffPanel.action.applying', defaultMessage: 'Applying...' });
  const hunkKind: LineActionKind = actions?.hunk === 'unstage' ? 'unstage-hunk' : 'stage-hunk';
  const changeKind: LineActionKind = actions?.hunk === 'unstage' ? 'unstage-change' : 'stage-change';
  const hunkLabel =
    actions?.hunk === 'unstage'
      ? intl.formatMessage({ id: 'diffPanel.action.unstageHunk', defaultMessage: 'Unstage hunk' })
      : intl.formatMessage({ id: 'diffPanel.action.stageHunk', defaultMessage: 'Stage hunk' });
  const changeLabel =
    actions?.hunk === 'unstage'
      ? intl.formatMessage({ id: 'diffPanel.action.unstageChange', defaultMessage: 'Unstage change' })
      : intl.formatMessage({ id: 'diffPanel.action.stageChange', defaultMessage: 'Stage change' });
  const discardHunkLabel = intl.formatMessage({ id: 'diffPanel.action.discardHunk', defaultMessage: 'Discard hunk' });
  const discardChangeLabel = intl.formatMessage({ id: 'diffPanel.action.discardChange', defaultMessage: 'Discard change' });
  /** The discard button of a hunk row or a change row: it asks for confirmation before anything runs. */
  const discardButton = (kind: PartialDiscard['kind'], hunkIndex: number, changeIndex?: number) => {
    const hunk = hunks[hunkIndex];
    const action: LineActionKind = kind === 'hunk' ? 'discard-hunk' : 'discard-change';
    return (
      <button
        type="button"
        className={`${SMALL_BUTTON} text-danger`}
        disabled={busy}
        data-diff-action={`${action}:${hunkIndex}:${changeIndex ?? ''}`}
        tabIndex={stopOf(`${action}:${hunkIndex}:${changeIndex ?? ''}`)}
        onClick={() => setPartialDiscard({ kind, hunkIndex, changeIndex, oldStart: hunk.old_start ?? 0, newStart: hunk.new_start ?? 0 })}
      >
        {isPending(action, hunkIndex, changeIndex) ? busyLabel(action) : kind === 'hunk' ? discardHunkLabel : discardChangeLabel}
      </button>
    );
  };
  const discardFileLabel = intl.formatMessage({ id: 'diffPanel.discard.file.confirm', defaultMessage: 'Discard file' });
  const discardFileQuestion = intl.formatMessage({ id: 'diffPanel.discard.file.description', defaultMessage: 'Discard unstaged changes in {path}?' }, { path });
  const offersDiscardFile = targetKind === 'working' && !!unstagedEntry;
  const explicitDecision = intl.formatMessage({ id: 'diffPanel.badge.explicitDecision', defaultMessage: 'Explicit decision' });
  const fileLabel = intl.formatMessage({ id: 'diffPanel.detail.file', defaultMessage: 'File' });
  const scopeLabel = intl.formatMessage({ id: 'diffPanel.detail.scope', defaultMessage: 'Scope' });
  const whatWillDo = intl.formatMessage({ id: 'diffPanel.discard.whatWillDo', defaultMessage: 'What Ostrel will do' });
  const recoveryLimit = intl.formatMessage({ id: 'diffPanel.discard.recoveryLimit', defaultMessage: 'Recovery limit' });

  return (
    <section className="flex h-full min-h-0 flex-col text-text" data-testid="diff-panel" data-diff-kind={targetKind}>
      <header className="flex flex-wrap items-center gap-2 border-b border-border px-3 py-2 text-sm">
        <LtrData className="max-w-[300px] truncate font-mono" title={path} data-testid="diff-path">
          {path}
        </LtrData>
        {semanticDisplay ? (
          <span className="rounded bg-accent/15 px-1.5 text-[10px] font-semibold text-accent">
            {intl.formatMessage({ id: 'diffPanel.badge.semantic', defaultMessage: 'SEMANTIC' })}
          </span>
        ) : null}
        <span
          className="cursor-help opacity-60"
          title={intl.formatMessage({ id: 'diffPanel.semantic.helpTitle', defaultMessage: 'Semantic Mode (Logic Diff)' })}
        >
          ?
        </span>
        <button
          type="button"
          className={SMALL_BUTTON}
          aria-pressed={semantic}
          onClick={toggleSemantic}
          title={
            semantic
              ? intl.formatMessage({ id: 'diffPanel.toggle.standard.title', defaultMessage: 'Switch to Standard Git Diff' })
              : intl.formatMessage({ id: 'diffPanel.toggle.semantic.title', defaultMessage: 'Enable Semantic Diff (Logic Awareness)' })
          }
        >
          {semantic
            ? intl.formatMessage({ id: 'diffPanel.toggle.semanticMode', defaultMessage: 'Semantic Mode' })
            : intl.formatMessage({ id: 'diffPanel.toggle.standard', defaultMessage: 'Standard' })}
        </button>
        <span className="opacity-60">{intl.formatMessage({ id: 'diffPanel.view', defaultMessage: 'View' })}</span>
        <button
          type="button"
          className={SMALL_BUTTON}
          aria-pressed={viewMode === 'unified'}
          title={intl.formatMessage({ id: 'diffPanel.view.unifiedTitle', defaultMessage: 'Unified View' })}
          onClick={() => layoutActions.setTextDiffViewMode('unified')}
        >
          {intl.formatMessage({ id: 'diffPanel.view.unified', defaultMessage: 'Unified' })}
        </button>
        <button
          type="button"
          className={SMALL_BUTTON}
          aria-pressed={viewMode === 'split'}
          title={intl.formatMessage({ id: 'diffPanel.view.splitTitle', defaultMessage: 'Split View' })}
          onClick={() => layoutActions.setTextDiffViewMode('split')}
        >
          {intl.formatMessage({ id: 'diffPanel.view.split', defaultMessage: 'Split' })}
        </button>
        <button
          type="button"
          className={SMALL_BUTTON}
          onClick={copy}
          title={
            semanticDisplay
              ? intl.formatMessage({ id: 'diffPanel.copy.semanticDiff', defaultMessage: 'Copy semantic diff' })
              : intl.formatMessage({ id: 'diffPanel.copy.standardPatch', defaultMessage: 'Copy standard patch' })
          }
        >
          {semanticDisplay
            ? intl.formatMessage({ id: 'diffPanel.copy.semanticDiff', defaultMessage: 'Copy semantic diff' })
            : intl.formatMessage({ id: 'diffPanel.copy.patch', defaultMessage: 'Copy patch' })}
        </button>
        {offersDiscardFile ? (
          <button type="button" className={`${SMALL_BUTTON} text-danger`} title={discardFileQuestion} onClick={() => setDiscardFileOpen(true)}>
            {discardFileLabel}
          </button>
        ) : null}
      </header>
      {semantic && (semanticState === 'fallback' || semanticState === 'unavailable') ? (
        <div
          className="flex items-center gap-2 border-b border-border bg-warning/10 px-3 py-1.5 text-xs"
          data-testid="semantic-notice"
          data-state={semanticState}
        >
          <span className="rounded bg-warning/25 px-1.5 font-semibold">
            {semanticState === 'fallback'
              ? intl.formatMessage({ id: 'diffPanel.semantic.fallback.title', defaultMessage: 'Semantic fallback' })
              : intl.formatMessage({ id: 'diffPanel.semantic.unavailable.title', defaultMessage: 'Semantic unavailable' })}
          </span>
          <span>
            {semanticState === 'fallback'
              ? intl.formatMessage({
                  id: 'diffPanel.semantic.fallback.message',
                  defaultMessage: 'Semantic diff is not available for this change. Showing standard Git diff.',
                })
              : intl.formatMessage({
                  id: 'diffPanel.semantic.unavailable.message',
                  defaultMessage: 'Semantic diff is temporarily unavailable. Showing standard Git diff.',
                })}
          </span>
        </div>
      ) : null}
      <div ref={scroller} className="min-h-0 flex-1 overflow-auto" dir="ltr" data-testid="diff-scroll" onKeyDown={onActionKey} onFocus={onActionFocus}>
        {rows.length === 0 ? (
          <DiffLines lines={[]} mode={viewMode} />
        ) : (
          <WindowedRows
            count={rows.length}
            heightOf={(index) => ROW_HEIGHT[rows[index].kind]}
            keyOf={(index) => index}
            scrollRef={scroller}
            minWidth={columns.minWidth}
            render={(index) => {
              const row = rows[index];
              if (row.kind === 'line')
                return <DiffLineRow line={row.line} mode={viewMode} columns={columns} className={row.inChange ? 'border-l-2 border-accent' : ''} />;
              if (row.kind === 'hunk') {
                const hunk = hunks[row.hunkIndex];
                return (
                  <div
                    className="flex items-center gap-2 border-t border-border bg-surface px-3 text-xs"
                    style={{ height: ROW_HEIGHT.hunk }}
                    data-testid="hunk-section"
                    data-hunk-index={row.hunkIndex}
                  >
                    <span className="font-semibold">
                      {intl.formatMessage({ id: 'diffPanel.hunkHeader', defaultMessage: 'Hunk {index}' }, { index: row.hunkIndex + 1 })}
                    </span>
                    <code className="min-w-0 flex-1 truncate opacity-70">{hunkHeader(hunk)}</code>
                    <button
                      type="button"
                      className={SMALL_BUTTON}
                      disabled={busy}
                      data-diff-action={`hunk:${row.hunkIndex}:`}
                      tabIndex={stopOf(`hunk:${row.hunkIndex}:`)}
                      onClick={() => void runAction(hunkKind, row.hunkIndex)}
                    >
                      {isPending(hunkKind, row.hunkIndex) ? busyLabel(hunkKind) : hunkLabel}
                    </button>
                    {actions?.discard ? discardButton('hunk', row.hunkIndex) : null}
                  </div>
                );
              }
              return (
                <div
                  className="flex items-center gap-2 border-l-2 border-accent px-3"
                  style={{ height: ROW_HEIGHT.change }}
                  data-testid="change-group"
                  data-change-index={row.changeIndex}
                >
                  <button
                    type="button"
                    className={SMALL_BUTTON}
                    disabled={busy}
                    data-diff-action={`change:${row.hunkIndex}:${row.changeIndex}`}
                    tabIndex={stopOf(`change:${row.hunkIndex}:${row.changeIndex}`)}
                    onClick={() => void runAction(changeKind, row.hunkIndex, row.changeIndex)}
                  >
                    {isPending(changeKind, row.hunkIndex, row.changeIndex) ? busyLabel(changeKind) : changeLabel}
                  </button>
                  {actions?.discard ? discardButton('change', row.hunkIndex, row.changeIndex) : null}
                </div>
              );
            }}
          />
        )}
      </div>
      <ActionDialog
        isOpen={partialDiscard !== null}
        title={partialDiscard?.kind === 'change' ? discardChangeLabel : discardHunkLabel}
        confirmLabel={partialDiscard?.kind === 'change' ? discardChangeLabel : discardHunkLabel}
        description={intl.formatMessage(partialDiscardDescription(partialDiscard?.kind ?? 'hunk'), { path })}
        badge={explicitDecision}
        danger
        riskLevel="high"
        details={
          partialDiscard
            ? [
                { label: fileLabel, value: path },
                {
                  label: scopeLabel,
                  value: summary(partialDiscard.hunkIndex, partialDiscard.kind === 'change' ? (partialDiscard.changeIndex ?? 0) : undefined),
                },
                {
                  label: intl.formatMessage({ id: 'diffPanel.detail.indexStagedChanges', defaultMessage: 'Index/staged changes' }),
                  value: intl.formatMessage({ id: 'diffPanel.detail.keptUntouched', defaultMessage: 'Kept untouched' }),
                },
              ]
            : []
        }
        infoBoxes={[
          {
            title: whatWillDo,
            tone: 'danger',
            items: [
              intl.formatMessage({
                id: 'diffPanel.discard.partial.applyReverse',
                defaultMessage: 'Apply the selected unstaged patch in reverse to the working tree.',
              }),
              intl.formatMessage({
                id: 'diffPanel.discard.partial.keepOtherHunks',
                defaultMessage: 'Keep other hunks and staged content for this file untouched when Git can isolate the patch cleanly.',
              }),
            ],
          },
          {
            title: recoveryLimit,
            tone: 'warning',
            items: [
              intl.formatMessage({
                id: 'diffPanel.discard.partial.noRestorePoint',
                defaultMessage: 'Partial discard does not currently create an undo/redo Quarn restore point.',
              }),
              intl.formatMessage({
                id: 'diffPanel.discard.partial.stashFirst',
                defaultMessage: 'Use stash or commit first if you may need this exact local edit later.',
              }),
            ],
          },
        ]}
        note={intl.formatMessage({
          id: 'diffPanel.discard.partial.note',
          defaultMessage:
            'If the file changed since the diff was loaded, Ostrel will stop and show the stale-patch recovery flow instead of forcing the discard.',
        })}
        loadingMessage={intl.formatMessage({
          id: 'diffPanel.discard.partial.loading',
          defaultMessage: 'Ostrel is applying the selected patch in reverse and refreshing the working tree.',
        })}
        loadingLabel={busyLabel('discard-hunk')}
        maxWidthClass="max-w-xl"
        onClose={() => setPartialDiscard(null)}
        onConfirm={async () => {
          const request = partialDiscard;
          if (!request) return;
          setPartialDiscard(null);
          await runAction(
            request.kind === 'change' ? 'discard-change' : 'discard-hunk',
            request.hunkIndex,
            request.kind === 'change' ? request.changeIndex : undefined,
          );
        }}
      />
      <ActionDialog
        isOpen={discardFileOpen}
        title={intl.formatMessage({ id: 'diffPanel.discard.file.title', defaultMessage: 'Discard unstaged file' })}
        description={discardFileQuestion}
        confirmLabel={discardFileLabel}
        badge={explicitDecision}
        danger
        riskLevel="high"
        details={[
          { label: fileLabel, value: path },
          {
            label: intl.formatMessage({ id: 'diffPanel.detail.action', defaultMessage: 'Action' }),
            value: untracked
              ? intl.formatMessage({ id: 'diffPanel.discard.deleteUntracked', defaultMessage: 'Delete untracked file from disk' })
              : intl.formatMessage({ id: 'diffPanel.discard.restoreWorkingTree', defaultMessage: 'Restore working tree file' }),
          },
          { label: scopeLabel, value: intl.formatMessage({ id: 'diffPanel.discard.unstagedOnly', defaultMessage: 'Unstaged changes only' }) },
        ]}
        infoBoxes={[
          {
            title: whatWillDo,
            tone: 'danger',
            items: [
              untracked
                ? intl.formatMessage({ id: 'diffPanel.discard.removeUntracked', defaultMessage: 'Remove this untracked file from disk.' })
                : intl.formatMessage({
                    id: 'diffPanel.discard.restoreTracked',
                    defaultMessage: 'Restore this tracked file in the working tree to its current Git state.',
                  }),
              intl.formatMessage({ id: 'diffPanel.discard.keepStaged', defaultMessage: 'Keep staged changes for the same path untouched.' }),
            ],
          },
          {
            title: recoveryLimit,
            tone: 'warning',
            items: [
              intl.formatMessage({
                id: 'diffPanel.discard.noRestorePoint',
                defaultMessage: 'Discard does not currently create an undo/redo Quarn restore point.',
              }),
              intl.formatMessage({ id: 'diffPanel.discard.stashFirst', defaultMessage: 'Use stash or commit first if you may need this local change later.' }),
            ],
          },
        ]}
        note={intl.formatMessage({
          id: 'diffPanel.discard.file.note',
          defaultMessage: 'This is not undoable from Quarn restore points today. Use stash if you may need this local change later.',
        })}
        loadingMessage={intl.formatMessage({
          id: 'diffPanel.discard.file.loading',
          defaultMessage: 'Ostrel is discarding this unstaged file and refreshing the working tree.',
        })}
        loadingLabel={busyLabel('discard-hunk')}
        maxWidthClass="max-w-xl"
        onClose={() => setDiscardFileOpen(false)}
        onConfirm={async () => {
          if (!unstagedEntry || !repoId) return;
          try {
            const active = useActiveDiff.getState();
            await discardWorkingTreeChanges({
              repoId,
              targetChanges: [unstagedEntry],
              activeDiff: active.activeDiff,
              closeDiff: active.closeDiff,
              refreshStatus: () => useStatus.getState().refresh(),
              emitTreeRefresh: () => window.dispatchEvent(new Event('ostrel:refreshTree')),
            });
            reloadDiff();
            useToastStore.getState().success(intl.formatMessage({ id: 'diffPanel.toast.unstagedFileDiscarded', defaultMessage: 'Unstaged file discarded.' }));
          } catch (failure) {
            useRecoveryDialog.getState().openFromFailure({
              currentRef: useRepo.getState().head,
              action: 'discard',
              error: failure,
              targetRef: unstagedEntry.path,
              targetSummary: intl.formatMessage({ id: 'diffPanel.discard.unstagedFile', defaultMessage: 'Discard unstaged file' }),
            });
          } finally {
            setDiscardFileOpen(false);
          }
        }}
      />
    </section>
  );
}
