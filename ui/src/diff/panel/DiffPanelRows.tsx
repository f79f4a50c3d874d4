// The scrolling body of the diff panel: lines, and on a working-tree or staged diff each hunk's
// header and each change with the buttons that act on them.
import { type FocusEvent as ReactFocusEvent, type KeyboardEvent as ReactKeyboardEvent, type RefObject } from 'react';
import { useIntl } from 'react-intl';
import { DiffLineRow, DiffLines, type LineColumns } from '../lines/DiffLines';
import type { TextHunk } from '../lines/diffLines';
import { WindowedRows } from '../../shared/WindowedRows';
import { hunkHeader } from './diffPanelModel';
import type { LineActionKind } from './diffPanelModel';
import { actionKey, LINE_ACTION_LABEL, lineActionBusy, ROW_HEIGHT, type PanelRow } from './diffRows';
import type { PartialDiscard } from './DiffDiscardDialogs';
import { SMALL_BUTTON } from './DiffPanelHeader';

/** What the action buttons need to know and do. */
export interface RowActions {
  hunkKind: LineActionKind;
  changeKind: LineActionKind;
  discard: boolean;
  busy: boolean;
  isPending(kind: LineActionKind, hunkIndex: number, changeIndex?: number): boolean;
  stopOf(key: string): number;
  run(kind: LineActionKind, hunkIndex: number, changeIndex?: number): void;
  askDiscard(request: PartialDiscard): void;
}

export function DiffPanelRows({
  rows,
  hunks,
  viewMode,
  columns,
  scroller,
  actions,
  onKeyDown,
  onFocus,
}: {
  rows: PanelRow[];
  hunks: TextHunk[];
  viewMode: 'split' | 'unified';
  columns: LineColumns;
  scroller: RefObject<HTMLDivElement | null>;
  actions: RowActions;
  onKeyDown(event: ReactKeyboardEvent<HTMLDivElement>): void;
  onFocus(event: ReactFocusEvent<HTMLDivElement>): void;
}) {
  return (
    <div ref={scroller} className="min-h-0 flex-1 overflow-auto" dir="ltr" data-testid="diff-scroll" onKeyDown={onKeyDown} onFocus={onFocus}>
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
            if (row.kind === 'hunk') return <HunkRow hunk={hunks[row.hunkIndex]} hunkIndex={row.hunkIndex} actions={actions} />;
            return <ChangeRow hunk={hunks[row.hunkIndex]} hunkIndex={row.hunkIndex} changeIndex={row.changeIndex} actions={actions} />;
          }}
        />
      )}
    </div>
  );
}

function HunkRow({ hunk, hunkIndex, actions }: { hunk: TextHunk; hunkIndex: number; actions: RowActions }) {
  const intl = useIntl();
  return (
    <div
      className="flex items-center gap-2 border-t border-border bg-surface px-3 text-xs"
      style={{ height: ROW_HEIGHT.hunk }}
      data-testid="hunk-section"
      data-hunk-index={hunkIndex}
    >
      <span className="font-semibold">{intl.formatMessage({ id: 'diffPanel.hunkHeader', defaultMessage: 'Hunk {index}' }, { index: hunkIndex + 1 })}</span>
      <code className="min-w-0 flex-1 truncate opacity-70">{hunkHeader(hunk)}</code>
      <ActionButton action="hunk" kind={actions.hunkKind} hunkIndex={hunkIndex} actions={actions} onClick={() => actions.run(actions.hunkKind, hunkIndex)} />
      {actions.discard ? <DiscardButton kind="hunk" hunk={hunk} hunkIndex={hunkIndex} actions={actions} /> : null}
    </div>
  );
}

function ChangeRow({ hunk, hunkIndex, changeIndex, actions }: { hunk: TextHunk; hunkIndex: number; changeIndex: number; actions: RowActions }) {
  return (
    <div
      className="flex items-center gap-2 border-l-2 border-accent px-3"
      style={{ height: ROW_HEIGHT.change }}
      data-testid="change-group"
      data-change-index={changeIndex}
    >
      <ActionButton
        action="change"
        kind={actions.changeKind}
        hunkIndex={hunkIndex}
        changeIndex={changeIndex}
        actions={actions}
        onClick={() => actions.run(actions.changeKind, hunkIndex, changeIndex)}
      />
      {actions.discard ? <DiscardButton kind="change" hunk={hunk} hunkIndex={hunkIndex} changeIndex={changeIndex} actions={actions} /> : null}
    </div>
  );
}

/** The discard button of a hunk row or a change row: it asks for confirmation before anything runs. */
function DiscardButton({
  kind,
  hunk,
  hunkIndex,
  changeIndex,
  actions,
}: {
  kind: PartialDiscard['kind'];
  hunk: TextHunk;
  hunkIndex: number;
  changeIndex?: number;
  actions: RowActions;
}) {
  const action: LineActionKind = kind === 'hunk' ? 'discard-hunk' : 'discard-change';
  return (
    <ActionButton
      action={action}
      kind={action}
      hunkIndex={hunkIndex}
      changeIndex={changeIndex}
      actions={actions}
      danger
      onClick={() => actions.askDiscard({ kind, hunkIndex, changeIndex, oldStart: hunk.old_start ?? 0, newStart: hunk.new_start ?? 0 })}
    />
  );
}

function ActionButton({
  action,
  kind,
  hunkIndex,
  changeIndex,
  actions,
  danger = false,
  onClick,
}: {
  action: string;
  kind: LineActionKind;
  hunkIndex: number;
  changeIndex?: number;
  actions: RowActions;
  danger?: boolean;
  onClick(): void;
}) {
  const intl = useIntl();
  const key = actionKey(action, hunkIndex, changeIndex);
  return (
    <button
      type="button"
      className={danger ? `${SMALL_BUTTON} text-danger` : SMALL_BUTTON}
      disabled={actions.busy}
      data-diff-action={key}
      tabIndex={actions.stopOf(key)}
      onClick={onClick}
    >
      {intl.formatMessage(actions.isPending(kind, hunkIndex, changeIndex) ? lineActionBusy(kind) : LINE_ACTION_LABEL[kind])}
    </button>
  );
}
