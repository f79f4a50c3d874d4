// The sidebar's loads: each repository's tags, stashes, worktrees, submodules and remote accounts,
// the submodule refresh event, and a section opening once when its kind first has entries.
import { useEffect, useRef } from 'react';
import { useRemoteAccounts } from '../../security';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { REFRESH_SUBMODULES_EVENT, useSubmodules } from '../../repo';
import { useTags } from '../../session/refs/referenceStores';
import { useStashes } from '../../session/refs/stashStore';
import { useWorktrees } from '../../session/refs/worktreeStore';
import { createSectionAutoOpen, isSectionOpen, type AutoOpenKind } from '../../session/refs/sidebarModel';

export function useSidebarLoads(repoId: string | null, bridgeReady: boolean, counts: Record<AutoOpenKind, number>) {
  const autoOpen = useRef(createSectionAutoOpen());

  useEffect(() => {
    if (!repoId || !bridgeReady) {
      autoOpen.current.reset();
      return;
    }
    void useTags.getState().load(repoId);
    void useStashes.getState().load(repoId);
    void useWorktrees.getState().load(repoId);
    void useSubmodules.getState().load(repoId);
    void useRemoteAccounts.getState().load(repoId);
  }, [repoId, bridgeReady]);

  useEffect(() => {
    const reload = () => void useSubmodules.getState().refresh();
    window.addEventListener(REFRESH_SUBMODULES_EVENT, reload);
    return () => window.removeEventListener(REFRESH_SUBMODULES_EVENT, reload);
  }, []);

  useEffect(() => {
    if (!repoId || !bridgeReady) return;
    for (const kind of Object.keys(counts) as AutoOpenKind[]) {
      if (autoOpen.current.shouldOpen(repoId, kind, counts[kind]) && !isSectionOpen(useLayoutStore.getState().gitSidebarSections as never, kind)) {
        useLayoutStore.getState().actions.setGitSidebarSection(kind as never, true);
      }
    }
  });
}
