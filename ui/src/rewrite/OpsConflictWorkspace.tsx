// The operations stage while Git is paused on a conflict: the conflict list, the resolver, and a
// rail with the command log and the agent control panel as evidence of how the repository got here.
import type { ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { ConflictList } from './conflicts/ConflictList';
import { MergeFlow } from './conflicts/MergeFlow';
import { useMergeWorkspace } from '../session/mergeWorkspace/mergeWorkspaceStore';

export function OpsConflictWorkspace({ evidence, lens }: { evidence: ReactNode; lens?: ReactNode }) {
  const intl = useIntl();
  const viewMode = useMergeWorkspace((state) => state.viewMode);
  // Without a lens view the resolver is shown whatever view was asked for.
  const resolver = viewMode === 'lens' && lens ? lens : <MergeFlow />;
  return (
    <div
      className="@container flex h-full min-h-0 text-text"
      data-testid="ops-conflict-workspace"
      data-view={viewMode === 'lens' && lens ? 'lens' : 'dashboard'}
    >
      <ConflictList lensAvailable={!!lens} />
      {/* The evidence rail sits beside the resolver only where both fit; in a narrower stage it
          goes below the resolver, so the resolver keeps the width its three panes need. */}
      <div className="flex min-w-0 flex-1 flex-col overflow-auto @min-[79rem]:flex-row @min-[79rem]:overflow-hidden">
        <div className="flex h-full min-w-0 shrink-0 overflow-auto border-border @min-[79rem]:h-auto @min-[79rem]:flex-1 @min-[79rem]:shrink @min-[79rem]:border-e">
          {resolver}
        </div>
        <aside
          aria-label={intl.formatMessage({ id: 'ops.conflictEvidence', defaultMessage: 'Conflict evidence' })}
          className="shrink-0 space-y-3 border-t border-border p-3 @min-[79rem]:w-80 @min-[79rem]:overflow-auto @min-[79rem]:border-t-0"
          data-testid="ops-conflict-evidence"
        >
          <h2 className="text-xs font-semibold tracking-wide text-text-muted uppercase">
            {intl.formatMessage({ id: 'ops.conflictEvidence', defaultMessage: 'Conflict evidence' })}
          </h2>
          {evidence}
        </aside>
      </div>
    </div>
  );
}
