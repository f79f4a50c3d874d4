// The column menu, opened by a context click on the history's column header: one switch per
// column with what it shows. The summary is always there.
import { useIntl, type MessageDescriptor } from 'react-intl';
import { useLayoutStore, type HistoryVisibleColumns } from '../../shared/layout/layoutStore';
import { COLUMN_MENU_HEIGHT, COLUMN_MENU_WIDTH, HISTORY_COLUMNS } from './panelControls';

export const COLUMN_LABELS: Record<keyof HistoryVisibleColumns, MessageDescriptor> = {
  refs: { id: 'historyPanel.columns.refs', defaultMessage: 'Refs' },
  graph: { id: 'historyPanel.columns.graph', defaultMessage: 'Graph' },
  hash: { id: 'historyPanel.columns.hash', defaultMessage: 'Hash' },
  author: { id: 'historyPanel.columns.author', defaultMessage: 'Author' },
  date: { id: 'historyPanel.columns.date', defaultMessage: 'Date' },
  safety: { id: 'historyPanel.columns.safety', defaultMessage: 'Safety' },
  timeline: { id: 'historyPanel.columns.timeline', defaultMessage: 'Timeline' },
};

const DESCRIPTIONS: Partial<Record<keyof HistoryVisibleColumns, MessageDescriptor>> = {
  graph: { id: 'historyPanel.columns.graphDescription', defaultMessage: 'Draws the commit graph beside the list.' },
  timeline: { id: 'historyPanel.columns.timelineDescription', defaultMessage: 'Shows the time minimap at the right edge of the list.' },
  safety: { id: 'historyPanel.columns.safetyDescription', defaultMessage: 'Marks restore points and rescue references on their rows.' },
};

export function ColumnMenu({ at, onClose }: { at: { left: number; top: number }; onClose(): void }) {
  const intl = useIntl();
  const t = intl.formatMessage;
  const columns = useLayoutStore((s) => s.historyVisibleColumns);
  const setVisible = useLayoutStore((s) => s.actions.setHistoryColumnVisible);
  return (
    <div
      role="dialog"
      data-history-popover
      data-testid="column-menu"
      aria-label={t({ id: 'historyPanel.columns.menuTitle', defaultMessage: 'History columns' })}
      className="absolute z-40 overflow-y-auto rounded-lg border border-border bg-surface p-3 text-xs text-text shadow-lg"
      style={{ left: at.left, top: at.top, width: COLUMN_MENU_WIDTH, maxHeight: COLUMN_MENU_HEIGHT }}
    >
      <p className="font-semibold">{t({ id: 'historyPanel.columns.menuTitle', defaultMessage: 'History columns' })}</p>
      <p className="text-text-muted">
        {t({ id: 'historyPanel.columns.menuDescription', defaultMessage: 'Choose what each row shows. The summary always stays.' })}
      </p>
      <p className="mb-1 mt-2 font-semibold text-text-muted">{t({ id: 'historyPanel.columns.visibleColumns', defaultMessage: 'Visible columns' })}</p>
      <ul className="space-y-1">
        {HISTORY_COLUMNS.map((column) => {
          const label = t(COLUMN_LABELS[column]);
          const description = DESCRIPTIONS[column];
          return (
            <li key={column}>
              <label className="flex cursor-pointer items-start gap-2 rounded px-1 py-0.5 hover:bg-surface-hover">
                <input
                  type="checkbox"
                  role="switch"
                  data-column={column}
                  className="mt-0.5 accent-[var(--color-accent)]"
                  checked={columns[column]}
                  onChange={(event) => setVisible(column, event.target.checked)}
                />
                <span className="min-w-0">
                  <span className="block font-semibold">{label}</span>
                  <span className="block text-text-muted">
                    {description
                      ? t(description)
                      : t(
                          { id: 'historyPanel.columns.genericDescription', defaultMessage: 'Shows the {column} column in the history list.' },
                          { column: label },
                        )}
                  </span>
                </span>
              </label>
            </li>
          );
        })}
      </ul>
      <button type="button" className="mt-2 w-full rounded border border-border px-2 py-1 hover:bg-surface-hover" onClick={onClose}>
        {t({ id: 'historyPanel.actions.close', defaultMessage: 'Close' })}
      </button>
    </div>
  );
}
