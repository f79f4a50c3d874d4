// The operations stage: worktrees, sparse checkout, partial clone, maintenance, the command log
// and the agent control panel; while a conflicted operation is paused, the conflict workspace.
import type { ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { useMergeWorkspace } from '../../session/mergeWorkspace/mergeWorkspaceStore';
import { useBridgeAvailable } from '../../shared/contexts';
import { useRepo } from '../../session/pageSession';
import { suppressPageMenu } from '../../shared/pageMenu';
import { AgentControlPanel } from '../../agents';
import { CommandLogView } from '../../agents';
import { OpsConflictWorkspace } from '../../rewrite';
import { SemanticMerge } from '../../rewrite';
import { MaintenanceSection, PartialSection, SparseSection } from '../../repo';
import { WorktreesSection } from '../../refs';

function Block({ id, title, children }: { id: string; title: string; children: ReactNode }) {
  return (
    <section id={id} className="rounded-xl border border-border bg-surface p-3">
      <h2 className="mb-2 font-semibold">{title}</h2>
      {children}
    </section>
  );
}

export function OpsStageContent({ commandLog, agentControl, mergeLens }: { commandLog?: ReactNode; agentControl?: ReactNode; mergeLens?: ReactNode }) {
  const intl = useIntl();
  const bridgeReady = useBridgeAvailable();
  const repoId = useRepo((state) => state.repoId);
  const mergeActive = useMergeWorkspace((state) => state.isMergeActive && state.repoId === repoId && !!repoId);
  const log = commandLog ?? <CommandLogView />;
  const agents = agentControl ?? <AgentControlPanel />;
  const lens = mergeLens ?? <SemanticMerge />;

  if (mergeActive) {
    return (
      <div className="h-full min-h-0" data-testid="ops-stage" data-layout="conflict" onContextMenu={suppressPageMenu}>
        <OpsConflictWorkspace
          lens={lens}
          evidence={
            <>
              {log}
              {agents}
            </>
          }
        />
      </div>
    );
  }

  return (
    <div className="h-full min-h-0 space-y-3 overflow-auto p-4 text-text" data-testid="ops-stage" onContextMenu={suppressPageMenu}>
      <h1 className="text-lg font-bold">{intl.formatMessage({ id: 'opsStage.operations', defaultMessage: 'Operations' })}</h1>
      <Block id="ops-worktrees" title={intl.formatMessage({ id: 'ops.section.worktrees', defaultMessage: 'Worktrees' })}>
        <WorktreesSection bridgeReady={bridgeReady} />
      </Block>
      <Block id="ops-sparse" title={intl.formatMessage({ id: 'ops.section.sparse', defaultMessage: 'Sparse checkout' })}>
        <SparseSection bridgeReady={bridgeReady} />
      </Block>
      <Block id="ops-partial" title={intl.formatMessage({ id: 'ops.section.partial', defaultMessage: 'Partial clone' })}>
        <PartialSection bridgeReady={bridgeReady} />
      </Block>
      <Block id="ops-maintenance" title={intl.formatMessage({ id: 'ops.section.maintenance', defaultMessage: 'Maintenance' })}>
        <MaintenanceSection bridgeReady={bridgeReady} />
      </Block>
      <Block id="ops-command-log" title={intl.formatMessage({ id: 'ops.section.commandLog', defaultMessage: 'Command log' })}>
        {log}
      </Block>
      <Block id="ops-agent-control" title={intl.formatMessage({ id: 'ops.section.agentControl', defaultMessage: 'Agent control' })}>
        {agents}
      </Block>
    </div>
  );
}
