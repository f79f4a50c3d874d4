// The labels over the list's columns; a right click on them opens the column menu.
import { useIntl } from 'react-intl';
import type { HistoryVisibleColumns } from '../../shared/layout/layoutStore';
import { COLUMN_LABELS } from './ColumnMenu';

export interface ColumnHeaderProps {
  columns: HistoryVisibleColumns;
  horizontal: boolean;
  narrowList: boolean;
  refsWidth: number;
  graphColumn: number;
  listGutter: number;
  /** The minimap's width, or null without one. */
  minimapWidth: number | null;
  onOpenMenu: (at: { x: number; y: number }) => void;
}

export function ColumnHeader({ columns, horizontal, narrowList, refsWidth, graphColumn, listGutter, minimapWidth, onOpenMenu }: ColumnHeaderProps) {
  const t = useIntl().formatMessage;
  return (
    // The header is laid out as the list below it: the columns of the rows left to right in every
    // language (the graph is drawn that way), the timeline at the list's end side, as the minimap.
    <div
      data-testid="history-column-header"
      className="flex h-6 shrink-0 select-none items-center border-b border-border bg-surface-muted/40 text-[10px] uppercase tracking-wide text-text-muted"
      title={t({ id: 'historyPanel.columns.rightClickHint', defaultMessage: 'Right-click for columns' })}
      onContextMenu={(event) => {
        event.preventDefault();
        onOpenMenu({ x: event.clientX, y: event.clientY });
      }}
    >
      <span dir="ltr" className="flex h-full min-w-0 flex-1 items-center">
        {/* Each label sits over its column: the rows' refs and graph widths, their marks, the text
            with its badges, the author and date block and the scrollbar. The hash is no column of
            its own (it follows a selected row's summary), so it has no label here. */}
        {/* A refs column the list has no room for is gone from the rows, and so is its label. */}
        {refsWidth > 0 ? (
          <span className="shrink-0 overflow-clip px-1" style={{ width: refsWidth }} data-header-column="refs">
            {t(COLUMN_LABELS.refs)}
          </span>
        ) : null}
        {columns.graph && !horizontal ? (
          <span className="shrink-0 overflow-clip px-1" style={{ width: graphColumn }} data-header-column="graph">
            {t(COLUMN_LABELS.graph)}
          </span>
        ) : null}
        <span className="flex min-w-0 flex-1 items-center gap-2 overflow-clip ps-5">
          {columns.safety ? (
            <span className="shrink-0" data-header-column="safety">
              {t(COLUMN_LABELS.safety)}
            </span>
          ) : null}
          <span className="ms-auto min-w-0 truncate normal-case tracking-normal">
            {t({ id: 'historyPanel.columns.rightClickHint', defaultMessage: 'Right-click for columns' })}
          </span>
        </span>
        {(columns.author || columns.date) && (horizontal || !narrowList) ? (
          <span className={`flex shrink-0 text-right leading-3 ${horizontal ? 'gap-2 pe-2' : 'w-24 flex-col pe-2'}`} data-header-block="author-date">
            {columns.author ? <span data-header-column="author">{t(COLUMN_LABELS.author)}</span> : null}
            {columns.date ? <span data-header-column="date">{t(COLUMN_LABELS.date)}</span> : null}
          </span>
        ) : null}
        <span className="shrink-0" style={{ width: listGutter }} />
      </span>
      {minimapWidth !== null ? (
        <span className="shrink-0 overflow-clip text-center" style={{ width: minimapWidth }} data-header-column="timeline">
          {t(COLUMN_LABELS.timeline)}
        </span>
      ) : null}
    </div>
  );
}
