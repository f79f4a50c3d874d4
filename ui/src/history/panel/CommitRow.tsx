// One row of the commit list: drag handle, lane bar, badges, the summary with filter matches
// marked, and author and date. Every text from the repository renders as text.
import { memo, type ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { commitSafetyBadges } from '../inspector/commitSafety';
import { WIP_NODE_ID, type HistoryEntry } from '../../session/history/historyEntries';
import { RelativeTime } from '../../shared/locale/RelativeTime';
import { highlightSegments, type Orientation } from './historyPanelModel';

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

/** The drag handle and the lane bar before a row's text, and the author and date column after it. */
const ROW_MARKS_PX = 20;
const AUTHOR_DATE_PX = 96;
const NARROW_TEXT_PX = 112;

/** Whether a row's text, in a list `listWidth` wide, has less than 7rem (every row has the same). */
export function rowTextIsNarrow(listWidth: number, refsWidth: number, graphOffset: number, authorDateShown: boolean): boolean {
  return listWidth > 0 && listWidth - refsWidth - graphOffset - ROW_MARKS_PX - (authorDateShown ? AUTHOR_DATE_PX : 0) < NARROW_TEXT_PX;
}

export const authorName = (author: string | undefined) => (author ?? '').split('<')[0].trim();

export interface CommitRowProps {
  entry: HistoryEntry;
  /** The row's offset from the top of its list in pixels: the list places and sizes every row. */
  top: number;
  height: number;
  orientation: Orientation;
  laneColor: string;
  filter: string;
  selected: boolean;
  multiSelected: boolean;
  compareBase: boolean;
  currentCheckout: boolean;
  dropTarget: boolean;
  dimmed: boolean;
  showHash: boolean;
  showAuthor: boolean;
  showDate: boolean;
  showSafety: boolean;
  /** The row's text has less than 7rem: its badges give way to the summary. */
  narrowText: boolean;
  relativeDates: boolean;
  refs: ReactNode;
  refsWidth: number;
  graphOffset: number;
  onClick(event: React.MouseEvent, id: string): void;
  onContextMenu(event: React.MouseEvent, id: string): void;
  onHandlePointerDown?(event: React.PointerEvent, id: string): void;
}

function CommitRowView(props: CommitRowProps) {
  const intl = useIntl();
  const { entry, orientation, filter } = props;
  const isWip = entry.id === WIP_NODE_ID;
  const hash = entry.id.slice(0, 7);
  const author = authorName(entry.author);
  const absoluteDate = intl.formatDate(entry.timestamp, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' });
  const date = props.relativeDates ? <RelativeTime timestamp={entry.timestamp} /> : absoluteDate;
  // In a narrow list the badges give way before the summary does.
  const badge = (label: string, tone: string, title?: string) =>
    props.narrowText ? null : (
      <span title={title} className={`shrink-0 rounded border px-1 text-[10px] font-semibold uppercase leading-4 ${tone}`}>
        {label}
      </span>
    );
  const horizontal = orientation === 'horizontal';
  // The summary's line: its badges, the summary, the short hash and the drop hint.
  const line = (
    <>
      {props.compareBase ? badge(intl.formatMessage({ id: 'commitRow.compareBase', defaultMessage: 'Base' }), 'border-info/40 text-info') : null}
      {props.currentCheckout
        ? badge(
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
        ? badge(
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
  return (
    <div
      role="row"
      aria-selected={props.selected}
      data-commit-id={entry.id}
      data-history-selected={props.selected ? 'true' : 'false'}
      data-history-compare-base={props.compareBase ? 'true' : 'false'}
      data-history-current-checkout={props.currentCheckout ? 'true' : 'false'}
      onClick={(event) => props.onClick(event, entry.id)}
      onContextMenu={(event) => props.onContextMenu(event, entry.id)}
      onPointerDown={(event) => {
        const target = event.target as HTMLElement;
        if (isWip || target.closest('button, a, [role="button"], input, textarea, select, [contenteditable="true"]')) return;
        props.onHandlePointerDown?.(event, entry.id);
      }}
      style={{
        // Laying one row out never touches the others.
        position: 'absolute',
        top: 0,
        left: 0,
        height: props.height,
        contain: 'size layout style',
        transform: `translateY(${props.top}px)`,
        opacity: props.dimmed ? 0.35 : 1,
      }}
      className={`group flex w-full cursor-default select-none items-center text-xs ${
        props.selected ? 'bg-accent/15' : props.multiSelected ? 'bg-accent/8' : props.dropTarget ? 'bg-success/15' : 'hover:bg-surface-hover'
      }`}
    >
      {/* The graph's column, drawn over the row, is the margin after the badges: one element less per row. */}
      {/* Without a refs column its padding would push the text past the graph's edge by a sliver. */}
      <div
        className={`flex h-full shrink-0 items-center gap-1 overflow-clip ${props.refsWidth > 0 ? 'px-1' : ''}`}
        style={{ width: props.refsWidth, marginRight: props.graphOffset }}
      >
        {props.refs}
      </div>
      {/* Shown on hover by its colour: an opacity of its own would give every row one more layer to paint. */}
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
      <span className="mr-1.5 h-4 w-0.5 shrink-0 rounded" style={{ backgroundColor: props.laneColor }} />
      {horizontal ? (
        <div className="flex min-w-0 flex-1 flex-col justify-center">
          <div className="flex min-w-0 items-center gap-1.5">{line}</div>
          {props.showAuthor || props.showDate ? (
            <div className={`flex min-w-0 gap-1 ${CLIPPED_TEXT} text-[10px] text-text-muted`}>
              {props.showAuthor ? <Highlighted text={author} filter={filter} /> : null}
              {props.showAuthor && props.showDate ? <span>•</span> : null}
              {props.showDate ? props.relativeDates ? date : <span>{absoluteDate}</span> : null}
            </div>
          ) : null}
        </div>
      ) : (
        // One line needs no box of its own inside the text's.
        <div className="flex min-w-0 flex-1 items-center gap-1.5">{line}</div>
      )}
      {!horizontal && (props.showAuthor || props.showDate) ? (
        <div className="flex w-24 shrink-0 flex-col justify-center overflow-clip pr-2 text-right text-[10px] leading-3 text-text-muted">
          {props.showAuthor ? (
            <span className={CLIPPED_TEXT} dir="auto">
              <Highlighted text={author} filter={filter} />
            </span>
          ) : null}
          {/* Some dates are wider than the column in some languages: the whole one shows on hover. */}
          {props.showDate ? (
            <span className={CLIPPED_TEXT} title={absoluteDate}>
              {date}
            </span>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

export const CommitRow = memo(CommitRowView);
