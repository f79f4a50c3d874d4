// One row of the commit list: drag handle, lane bar, badges, the summary with filter matches
// marked, and author and date. Every text from the repository renders as text.
import { memo } from 'react';
import { useIntl } from 'react-intl';
import { WIP_NODE_ID } from '../../session/history/historyEntries';
import { RelativeTime } from '../../shared/locale/RelativeTime';
import { CLIPPED_TEXT, dragHandle, Highlighted, summaryLine, type CommitRowProps } from './CommitRowParts';

export { CLIPPED_TEXT, Highlighted } from './CommitRowParts';

/** The drag handle and the lane bar before a row's text, and the author and date column after it. */
const ROW_MARKS_PX = 20;
const AUTHOR_DATE_PX = 96;
const NARROW_TEXT_PX = 112;

/** Whether a row's text, in a list `listWidth` wide, has less than 7rem (every row has the same). */
export function rowTextIsNarrow(listWidth: number, refsWidth: number, graphOffset: number, authorDateShown: boolean): boolean {
  return listWidth > 0 && listWidth - refsWidth - graphOffset - ROW_MARKS_PX - (authorDateShown ? AUTHOR_DATE_PX : 0) < NARROW_TEXT_PX;
}

export const authorName = (author: string | undefined) => (author ?? '').split('<')[0].trim();

function CommitRowView(props: CommitRowProps) {
  const intl = useIntl();
  const { entry, orientation, filter } = props;
  const isWip = entry.id === WIP_NODE_ID;
  const hash = entry.id.slice(0, 7);
  const author = authorName(entry.author);
  const absoluteDate = intl.formatDate(entry.timestamp, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' });
  const date = props.relativeDates ? <RelativeTime timestamp={entry.timestamp} /> : absoluteDate;
  const horizontal = orientation === 'horizontal';
  const line = summaryLine(props, intl, isWip, hash);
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
        data-row-column="refs"
      >
        {props.refs}
      </div>
      {dragHandle(props, intl, isWip, hash)}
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
        <div
          className="flex w-24 shrink-0 flex-col justify-center overflow-clip pr-2 text-right text-[10px] leading-3 text-text-muted"
          data-row-column="author-date"
        >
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
