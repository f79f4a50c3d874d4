// The surfaces mounted once above every mode: the command palette, the agent proposal cards, the
// repository guidance dialog with its output dialog, the repository hygiene dialog, the repository
// picker and the restore point dialog of a tab's recovery signal. The guidance list follows the open repository.
import { lazy, Suspense, useEffect } from 'react';
import { AgentProposalCards } from '../agents';
import { CommandPalette } from './palette/CommandPalette';
import { useRepoHygiene } from '../repo';
import { useProposedActions } from '../agents';
import { CommandOutputDialog, GuidanceDialog } from '../repo';
import { useRepo } from '../session/pageSession';
import { useRepoPicker } from '../shared/surfaces/repoPickerStore';
import { useTabRecovery } from '../session/tabs/tabRecovery';
import { loadRestorePointHost } from '../restore';
import { loadHygieneDialog, loadRepoPicker } from '../repo';

const RestorePointHost = lazy(() => loadRestorePointHost());
const RepoPicker = lazy(() => loadRepoPicker());
const HygieneDialog = lazy(() => loadHygieneDialog());

function RepoPickerSurface() {
  const { isOpen, mode, closePicker } = useRepoPicker();
  if (!isOpen) return null;
  return (
    <Suspense fallback={null}>
      <RepoPicker showTrigger={false} open initialMode={mode} onOpenChange={(open) => (open ? undefined : closePicker())} />
    </Suspense>
  );
}

export default function GlobalSurfaces() {
  const repoId = useRepo((state) => state.repoId);
  const hygieneOpen = useRepoHygiene((state) => state.isOpen);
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
      {hygieneOpen ? (
        <Suspense fallback={null}>
          <HygieneDialog />
        </Suspense>
      ) : null}
      <CommandPalette />
      <AgentProposalCards />
      <RepoPickerSurface />
      {recoveryRequested ? (
        <Suspense fallback={null}>
          <RestorePointHost />
        </Suspense>
      ) : null}
    </>
  );
}
