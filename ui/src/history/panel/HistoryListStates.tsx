// What covers the history list while it has nothing to show: the first page loading, or a
// filter that matches no commit.
import type { RefObject } from 'react';
import { useIntl } from 'react-intl';

export function HistoryListStates({
  firstLoad,
  noMatches,
  setFilter,
  filterInput,
}: {
  firstLoad: boolean;
  noMatches: boolean;
  setFilter(filter: string): void;
  filterInput: RefObject<HTMLInputElement | null>;
}) {
  const t = useIntl().formatMessage;
  return (
    <>
      {firstLoad ? (
        <div className="absolute inset-0 flex items-center justify-center gap-2 bg-bg/70 text-sm text-text-muted" role="status">
          <span className="h-3 w-3 animate-spin rounded-full border-2 border-accent border-t-transparent" />
          {t({ id: 'historyPanel.loadingHistory', defaultMessage: 'Loading history...' })}
        </div>
      ) : null}
      {noMatches ? (
        <div className="absolute inset-0 flex flex-col items-center justify-center gap-2 text-sm text-text" data-testid="filter-empty">
          <p className="font-semibold">{t({ id: 'historyPanel.filter.empty.noMatches', defaultMessage: 'No matches' })}</p>
          <p className="text-text-muted">{t({ id: 'historyPanel.filter.empty.title', defaultMessage: 'No commits match the current history filter' })}</p>
          <div className="flex gap-2">
            <button type="button" className="rounded border border-border px-2 py-1 text-xs" onClick={() => setFilter('')}>
              {t({ id: 'historyPanel.filter.clear', defaultMessage: 'Clear filter' })}
            </button>
            <button type="button" className="rounded border border-border px-2 py-1 text-xs" onClick={() => filterInput.current?.focus()}>
              {t({ id: 'historyPanel.filter.empty.editSearch', defaultMessage: 'Edit search' })}
            </button>
          </div>
        </div>
      ) : null}
    </>
  );
}
