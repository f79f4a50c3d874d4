// The workspace refs pills: a count per kind with entries; a click opens that section.
import { M, type Format } from './gitSidebarMessages';
import { summaryPills, type SummaryKind } from './sidebarSummary';

const LABELS = { tags: M.summaryTags, stashes: M.summaryStashes, worktrees: M.summaryWorktrees, submodules: M.summarySubmodules } as const;

function pillTitle(f: Format, id: SummaryKind, dirty: number | undefined): string | undefined {
  if (id === 'worktrees') return dirty ? f(M.dirtyWorktrees, { count: dirty }) : f(M.openWorktrees);
  if (id === 'submodules') return dirty ? f(M.dirtySubmodules, { count: dirty }) : f(M.openSubmodules);
  return undefined;
}

export function SidebarRefsSummary({
  f,
  counts,
  dirty,
  onOpen,
}: {
  f: Format;
  counts: Record<SummaryKind, number>;
  dirty: { worktrees: number; submodules: number };
  onOpen(id: SummaryKind): void;
}) {
  const pills = summaryPills(counts, dirty);
  if (!pills.length) return null;
  return (
    <div data-testid="workspace-refs" className="flex flex-col gap-1 px-2 pb-2">
      <p className="text-[10px] font-semibold tracking-wide text-text-muted uppercase">{f(M.summaryTitle)}</p>
      <div className="flex flex-wrap gap-1">
        {pills.map((pill) => (
          <button
            key={pill.id}
            type="button"
            title={pillTitle(f, pill.id, pill.dirty)}
            onClick={() => onOpen(pill.id)}
            className="inline-flex items-center gap-1 rounded-full border border-border px-2 py-0.5 text-xs hover:bg-surface-hover"
          >
            {f(LABELS[pill.id])} <span className="text-text-muted">{pill.count}</span>
            {pill.dirty ? <span aria-hidden className="h-1.5 w-1.5 rounded-full bg-[var(--color-warning)]" /> : null}
          </button>
        ))}
      </div>
    </div>
  );
}
