// The remote branch to track: a filter and a select, or, without remote branches, the way to get
// some (fetch them, or add a remote first).
import { BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { shownRef } from './refOperations';
import { UPSTREAM_FILTER, UPSTREAM_TEXT as M } from './branchUpstreamText';
import type { FormatText } from './useBranchUpstream';

export interface UpstreamChoiceProps {
  f: FormatText;
  anyRemoteBranch: boolean;
  hasRemotes: boolean;
  search: string;
  onSearch(text: string): void;
  remoteBranches: string[];
  selected: string;
  onSelect(ref: string): void;
  fetching: boolean;
  onFetch(): void;
  onOpenRemoteManager(): void;
}

export function UpstreamChoice({
  f,
  anyRemoteBranch,
  hasRemotes,
  search,
  onSearch,
  remoteBranches,
  selected,
  onSelect,
  fetching,
  onFetch,
  onOpenRemoteManager,
}: UpstreamChoiceProps) {
  if (anyRemoteBranch)
    return (
      <label className="flex flex-col gap-1">
        <span className="font-medium">{f(M.remoteBranch)}</span>
        <input
          type="search"
          dir="ltr"
          data-testid="upstream-filter"
          className="rounded border border-border bg-surface px-2 py-1 text-sm"
          placeholder={f(UPSTREAM_FILTER)}
          aria-label={f(UPSTREAM_FILTER)}
          value={search}
          onChange={(event) => onSearch(event.target.value)}
        />
        <select dir="ltr" value={selected} onChange={(event) => onSelect(event.target.value)} className="px-2 py-1.5">
          {selected && !remoteBranches.includes(selected) ? <option value={selected}>{shownRef(selected)}</option> : null}
          {remoteBranches.map((ref) => (
            <option key={ref} value={ref}>
              {shownRef(ref)}
            </option>
          ))}
        </select>
      </label>
    );
  if (hasRemotes)
    return (
      <div className="flex flex-col gap-1 rounded-lg border border-border p-3">
        <p className="font-medium">{f(M.noBranches)}</p>
        <p className="text-text-muted">{f(M.fetchFirst)}</p>
        <button type="button" className={`${BUTTON_NEUTRAL} w-fit`} disabled={fetching} onClick={onFetch}>
          {fetching ? f(M.fetching) : f(M.fetch)}
        </button>
      </div>
    );
  return (
    <div className="flex flex-col gap-1 rounded-lg border border-border p-3">
      <p className="font-medium">{f(M.noRemotes)}</p>
      <p className="text-text-muted">{f(M.addRemoteFirst)}</p>
      <button type="button" className={`${BUTTON_NEUTRAL} w-fit`} onClick={onOpenRemoteManager}>
        {f(M.openRemotes)}
      </button>
    </div>
  );
}
