// The repository workspace dialog's wiring: open or closed (its own or the caller's), the chosen
// flow, the typed path, and opening, initialising or picking a folder.
import { useEffect, useRef, useState } from 'react';
import { useIntl } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import { useRepoHygiene } from '../hygiene/hygieneStore';
import { useHoldFrameBeneath } from '../../shared/dialogs/holdFrameBeneath';
import { useToastStore } from '../../shared/notices/toastStore';
import { cleanErrorMessage } from '../../shared/recovery/handled';
import { openRepositoryPath } from '../../session/openRepositoryPath';
import { useHistory } from '../../session/history/historyStore';
import { useRepo } from '../../session/pageSession';
import { useRecents } from '../../session/tabs/repoTabs';
import { takeHygieneOffer } from '../hygiene/hygieneOffer';
import { samePickerPath } from './cloneModel';
import { chosenFolder } from './CloneForm';

export type PickerFlow = 'open' | 'init' | 'clone';

export interface RepoWorkspaceOptions {
  open?: boolean;
  onOpenChange?(open: boolean): void;
  initialMode: PickerFlow;
  onRepoActivated?(path: string): unknown;
}

/**
 * After an open: a fresh clone gets the hygiene dialog; a repository without remotes gets it the
 * first time it is opened only.
 */
function afterOpen(flow: 'open' | 'clone', path: string) {
  const { repoId, path: openPath, remotes } = useRepo.getState();
  if (!repoId || !openPath || !samePickerPath(openPath, path)) return;
  const firstTime = takeHygieneOffer(openPath);
  if (flow === 'clone' || (remotes.length === 0 && firstTime)) void useRepoHygiene.getState().open(repoId);
}

// The listing's first entries come right after its answer: the picker closes onto them, not onto
// the history's loading state for a moment. An empty listing sends none, so the wait is short.
const FIRST_ROWS_WAIT_MS = 300;

async function firstRowsIn(): Promise<void> {
  const { repoId } = useRepo.getState();
  if (repoId) await useHistory.getState().firstEntriesShown(repoId, FIRST_ROWS_WAIT_MS);
}

export function useRepoWorkspace({ open, onOpenChange, initialMode, onRepoActivated }: RepoWorkspaceOptions) {
  const intl = useIntl();
  const controlled = typeof open === 'boolean';
  const [ownOpen, setOwnOpen] = useState(false);
  const isOpen = controlled ? open : ownOpen;
  const [flow, setFlow] = useState<PickerFlow>(initialMode);
  const [manualPath, setManualPath] = useState('');
  const [cloneBusy, setCloneBusy] = useState(false);
  // An open or initialisation under way, and the repository shown when it began: the frame beneath
  // waits for it, unpainted, until the picker closes (or shows the frame again when it failed), and
  // the picker itself changes nothing meanwhile either (its backdrop is blurred again on every
  // change drawn over it too).
  const [opening, setOpening] = useState<{ from: string | null } | null>(null);
  useHoldFrameBeneath(isOpen && opening !== null);
  const manualField = useRef<HTMLInputElement>(null);

  const setOpen = (next: boolean) => {
    if (controlled) onOpenChange?.(next);
    else setOwnOpen(next);
  };
  useEffect(() => {
    if (isOpen) setFlow(initialMode);
  }, [isOpen, initialMode]);

  const finish = async (path: string) => {
    await onRepoActivated?.(path);
    setOpen(false);
    setManualPath('');
  };

  async function openPath(raw: string, how: 'open' | 'clone') {
    const path = raw.trim();
    if (!path) return;
    setOpening({ from: useRepo.getState().path });
    try {
      const opened = await openRepositoryPath({ path, openRepo: (target) => useRepo.getState().open(target) });
      if (!opened) return;
      await firstRowsIn();
      afterOpen(how, path);
      try {
        await finish(path);
      } finally {
        // Once the picker is gone: its recent list would change under the closing dialog.
        useRecents.getState().add(path);
      }
    } finally {
      setOpening(null);
    }
  }

  async function initPath(raw: string) {
    const path = raw.trim();
    if (!path) return;
    setOpening({ from: useRepo.getState().path });
    try {
      try {
        await useRepo.getState().init(path);
      } catch {
        // The session store has shown the recovery dialog; the picker stays open with the path.
        return;
      }
      await finish(path);
    } finally {
      setOpening(null);
    }
  }

  async function chooseNative() {
    let reply: unknown;
    try {
      reply = await sendCommand('shell:pick_folder', { title: intl.formatMessage({ id: 'app.repoPicker', defaultMessage: 'Repository path' }) });
    } catch (error) {
      useToastStore
        .getState()
        .error(
          intl.formatMessage(
            { id: 'app.repoPicker.nativeUnavailable', defaultMessage: 'The native folder picker is unavailable here. Paste a path instead. ({error})' },
            { error: cleanErrorMessage(error) },
          ),
        );
      manualField.current?.focus();
      return;
    }
    const chosen = chosenFolder(reply);
    if (!chosen) return;
    if (flow === 'init') {
      setManualPath(chosen);
      manualField.current?.focus();
    } else {
      await openPath(chosen, 'open');
    }
  }

  return {
    isOpen,
    setOpen,
    openingFrom: opening ? opening.from : undefined,
    flow,
    setFlow,
    manualPath,
    setManualPath,
    cloneBusy,
    setCloneBusy,
    manualField,
    openPath,
    initPath,
    chooseNative,
  };
}
