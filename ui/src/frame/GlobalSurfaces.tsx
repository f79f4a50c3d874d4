// The surfaces mounted once above every mode: the command palette, the agent proposal cards, the
// repository guidance dialog with its output dialog. The guidance list follows the open repository.
import { lazy, Suspense, useEffect } from 'react';
import { AgentProposalCards } from '../agentCards/AgentProposalCards';
import { CommandPalette } from '../palette/CommandPalette';
import { useProposedActions } from '../proposedActions/proposedActionsStore';
import { CommandOutputDialog, GuidanceDialog } from '../repoGuidance/GuidanceDialogs';
import { useRepo } from '../session/pageSession';
import { useTabRecovery } from '../workspaceTabs/tabRecovery';

const RestorePointHost = lazy(() => import('../restorePoint/RestorePointHost'));

export default function GlobalSurfaces() {
  const repoId = useRepo((state) => state.repoId);
  const recoveryRequested = useTabRecovery((state) => state.requestedTabId !== null);
  useEffect(() => {
    if (!repoId) {
      useProposedActions.getState().clear();
      return;
    }
    return useProposedActions.getState().subscribe(repoId);
  }, [repoId]);
  return (
    <>
      <GuidanceDialog />
      <CommandOutputDialog />
      <CommandPalette />
      <AgentProposalCards />
      {recoveryRequested ? (
        <Suspense fallback={null}>
          <RestorePointHost />
        </Suspense>
      ) : null}
    </>
  );
}
