// What choosing a search hit or a recent repository does.
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { checkoutRefByName } from '../../session/refs/checkoutRefByName';
import { openRepositoryPath } from '../../session/openRepositoryPath';
import { useRepo } from '../../session/pageSession';
import { useRecents } from '../../session/tabs/repoTabs';
import { useHistory } from '../../session/history/historyStore';
import { useActiveDiff } from '../../session/diff/activeDiffStore';
import { errorText } from '../../shared/recovery/handled';
import { checkoutTagRef } from '../../refs';
import { showMode } from '../../shared/layout/navigation';
import type { PaletteResult } from './paletteStore';
import { resultRef } from './paletteModel';

export async function chooseResult(result: PaletteResult, close: () => void) {
  const toast = useToastStore.getState();
  try {
    if (result.kind === 'branch' || result.kind === 'tag') {
      const repo = useRepo.getState();
      await checkoutRefByName({
        refName: resultRef(result),
        headRef: repo.head,
        checkout: (ref) => checkoutTagRef(repo.repoId ?? '', ref, useLayoutStore.getState().hooksEnabled),
        onSuccess: (message) => toast.success(message),
        onInfo: (message) => toast.success(message),
        onError: (message) => toast.error(message),
      });
    } else if (result.kind === 'commit') {
      showMode('code');
      // Found at any depth: the list reads the entries around it, selects it and scrolls to it.
      useHistory.getState().requestRevealCommit(result.detail || result.key.replace(/^commit:/, ''), 'auto');
    } else {
      showMode('code');
      useActiveDiff.getState().openDiff(result.key.startsWith('file:') ? result.key.slice(5) : result.title);
    }
    close();
  } catch (failure) {
    toast.error(errorText(failure));
  }
}

export async function openRecent(path: string, close: () => void) {
  if (await openRepositoryPath({ path, openRepo: (target) => useRepo.getState().open(target) })) {
    useRecents.getState().add(path);
    close();
  }
}
