// The parts of a commit row. The row is the list's hot path (a quarter of a million rows scroll
// through it), so the summary line and the drag handle are drawn by plain functions the row calls:
// each row stays one component, with no extra element of React's own per row.
import type { ReactNode } from 'react';
import type { IntlShape } from 'react-intl';
import type { HistoryEntry } from '../../session/history/historyEntries';
import { commitSafetyBadges } from '../inspector/commitSafety';
import { highlightSegments, type Orientation } from './historyPanelModel';

/** How every row of a list is drawn: the list takes it from the panel and hands it to each row. */
export interface CommitRowLook {
  orientation: Orientation;
  filter: string;
  showHash: boolean;
  showAuthor: boolean;
  showDate: boolean;
  showSafety: boolean;
  /** The row's text has less than 7rem: its badges give way to the summary. */
  narrowText: boolean;
  relativeDates: boolean;
  refsWidth: number;
  graphOffset: number;
}

/** What the list hands each row. */
export interface CommitRowProps extends CommitRowLook {
  entry: HistoryEntry;
  /** The row's offset from the top of its list in pixels: the list places and sizes every row. */
  top: number;
  height: number;
  laneColor: string;
  selected: boolean;
  multiSelected: boolean;
  compareBase: boolean;
  currentCheckout: boolean;
  dropTarget: boolean;
  dimmed: boolean;
  refs: ReactNode;
  onClick(event: React.MouseEvent, id: string): void;
  onContextMenu(event: React.MouseEvent, id: string): void;
  onHandlePointerDown?(event: React.PointerEvent, id: string): void;
}

export function Highlighted({ text, filter }: { text: string; filter: string }) {
  const pieces = highlightSegments(text, filter);
  // Text without a match stays one text node: most rows have nothing marked.
  if (pieces.length === 1 && !pieces[0].match) return <>{text}</>;
  return (
    <>
      {pieces.map((piece, index) =>
        piece.match ? (
          <mark key={index} className="rounded-sm bg-warning/30 text-inherit">
            {piece.text}
          </mark>
        ) : (
          <span key={index}>{piece.text}</span>
        ),
      )}
    </>
  );
}

/**
 * A text cut short with an ellipsis, as `truncate` cuts it, but clipped instead of hidden: a box
 * that hides its overflow is a scroll container, with a layer and a scroll area of its own that
 * every frame of a scroll goes through again, in each of the rows.
 */
export const CLIPPED_TEXT = 'overflow-clip text-ellipsis whitespace-nowrap';

/** A short badge before the summary; in a narrow list the badges give way before the summary does. */
function rowBadge(narrowText: boolean, label: string, tone: string, title?: string) {
  return narrowText ? null : (
    <span title={title} className={`shrink-0 rounded border px-1 text-[10px] font-semibold uppercase leading-4 ${tone}`}>
      {label}
    </span>
  );
}

/** The summary's line: its badges, the summary, the short hash and the drop hint. */
export function summaryLine(props: CommitRowProps, intl: IntlShape, isWip: boolean, hash: string) {
  const { entry, filter } = props;
  const horizontal = props.orientation === 'horizontal';
  return (
    <>
      {props.compareBase
        ? rowBadge(props.narrowText, intl.formatMessage({ id: 'commitRow.compareBase', defaultMessage: 'Base' }), 'border-info/40 text-info')
        : null}
      {props.currentCheckout
        ? rowBadge(
            props.narrowText,
            intl.formatMessage({ id: 'commitRow.current', defaultMessage: 'Current' }),
            'border-success/40 text-success',
            intl.formatMessage({ id: 'commitRow.currentCheckoutTitle', defaultMessage: 'Current checkout' }),
          )
        : null}
      {props.showSafety && !isWip && !props.narrowText
        ? commitSafetyBadges(entry).map((safety) => (
            <span
              key={safety.tone}
              title={safety.title}
              data-safety-tone={safety.tone}
              className="shrink-0 rounded border border-warning/40 px-1 text-[10px] leading-4 text-warning"
            >
              {safety.label}
            </span>
          ))
        : null}
      {entry.isAiAuthored
        ? rowBadge(
            props.narrowText,
            intl.formatMessage({ id: 'commitRow.aiAuthored.label', defaultMessage: 'AI' }),
            'border-tag/40 text-tag',
            intl.formatMessage(
              { id: 'commitRow.aiAuthored.title', defaultMessage: 'Machine-authored: {signature}. Detected from commit trailers or author identity.' },
              { signature: entry.aiSignature || entry.author || '' },
            ),
          )
        : null}
      {/* A summary cut short by its column is read whole from its title. */}
      <span
        dir="auto"
        className={`min-w-0 ${CLIPPED_TEXT} ${isWip ? 'italic text-text-muted' : 'text-text'}`}
        data-testid="commit-summary"
        title={entry.summary}
      >
        <Highlighted text={entry.summary} filter={filter} />
      </span>
      {props.showHash && (props.selected || horizontal) && !isWip ? <code className="shrink-0 font-mono text-[10px] text-text-muted">{hash}</code> : null}
      {props.dropTarget ? (
        <span className="shrink-0 text-[10px] font-semibold text-success">
          {intl.formatMessage({ id: 'commitRow.dropToMerge', defaultMessage: 'Drop to merge into current branch' })}
        </span>
      ) : null}
    </>
  );
}

/** The drag handle, shown on hover by its colour: an opacity of its own would give every row one more layer to paint. */
export function dragHandle(props: CommitRowProps, intl: IntlShape, isWip: boolean, hash: string) {
  const { entry } = props;
  return (
    <span
      role="img"
      className={`mx-0.5 shrink-0 text-[9px] leading-none tracking-tighter text-transparent group-hover:text-current/60 ${isWip ? 'cursor-not-allowed' : 'cursor-grab'}`}
      title={
        isWip
          ? intl.formatMessage({ id: 'commitRow.dragUnavailableTitle', defaultMessage: 'Uncommitted changes cannot be dragged' })
          : intl.formatMessage({ id: 'commitRow.dragHandleTitle', defaultMessage: 'Drag this handle onto another commit to start a guarded merge' })
      }
      aria-label={intl.formatMessage({ id: 'commitRow.dragCommitLabel', defaultMessage: 'Drag commit {hash} to another commit to merge' }, { hash })}
      onPointerDown={
        isWip
          ? undefined
          : (event) => {
              event.stopPropagation();
              props.onHandlePointerDown?.(event, entry.id);
            }
      }
    >
      ⠿
    </span>
  );
}
