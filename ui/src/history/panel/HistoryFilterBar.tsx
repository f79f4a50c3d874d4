// The filter field, and while a filter is on, how many rows it keeps and which match is selected.
import type { KeyboardEvent, RefObject } from 'react';
import { useIntl } from 'react-intl';

export interface HistoryFilterBarProps {
  filter: string;
  setFilter: (filter: string) => void;
  filterInput: RefObject<HTMLInputElement | null>;
  onKeyDown: (event: KeyboardEvent<HTMLInputElement>) => void;
  active: boolean;
  shown: number;
  total: number;
  selectedIndex: number;
  onStep: (step: 1 | -1) => void;
}

export function HistoryFilterBar({ filter, setFilter, filterInput, onKeyDown, active, shown, total, selectedIndex, onStep }: HistoryFilterBarProps) {
  const t = useIntl().formatMessage;
  return (
    <>
      <input
        ref={filterInput}
        type="search"
        value={filter}
        data-testid="history-filter"
        onChange={(event) => setFilter(event.target.value)}
        onKeyDown={onKeyDown}
        placeholder={t({ id: 'historyPanel.filter.placeholder', defaultMessage: 'Filter commits, authors, refs' })}
        className="ml-auto w-56 min-w-0 max-w-full rounded border border-border bg-surface px-2 py-1 text-xs"
      />
      {active ? (
        <div className="flex w-full flex-wrap items-center gap-2" data-testid="filter-badges">
          <span className="rounded bg-surface-muted px-1.5 py-0.5">
            {t({ id: 'historyPanel.filter.filteredCount', defaultMessage: 'Filtered {visible} / {total}' }, { visible: shown, total })}
          </span>
          <span className="rounded bg-surface-muted px-1.5 py-0.5">
            {t(
              { id: 'historyPanel.filter.match', defaultMessage: 'Match {current} / {total}' },
              { current: selectedIndex >= 0 ? selectedIndex + 1 : 1, total: shown },
            )}
          </span>
          {shown > 1 ? (
            <>
              <button type="button" className="rounded border border-border px-1.5" onClick={() => onStep(-1)}>
                {t({ id: 'historyPanel.filter.previous', defaultMessage: 'Prev' })}
              </button>
              <button type="button" className="rounded border border-border px-1.5" onClick={() => onStep(1)}>
                {t({ id: 'historyPanel.filter.next', defaultMessage: 'Next' })}
              </button>
              <button type="button" className="rounded border border-border px-1.5" onClick={() => setFilter('')}>
                {t({ id: 'historyPanel.filter.clear', defaultMessage: 'Clear filter' })}
              </button>
            </>
          ) : null}
        </div>
      ) : null}
    </>
  );
}
