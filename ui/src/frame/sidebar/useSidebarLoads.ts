// The sidebar's loads: each repository's tags, stashes, worktrees, submodules and remote accounts,
// the submodule refresh event, and a section opening once when its kind first has entries. They
// wait for the session to start the repository's stores (after the history's first page), so that
// nothing the sidebar reads competes with the first rows, and a list the session already loads
// is not read twice.
import { useEffect, useRef } from 'react';
import { useRemoteAccounts } from '../../security';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { REFRESH_SUBMODULES_EVENT, useSubmodules } from '../../repo';
import { useBranches, useTags } from '../../session/refs/referenceStores';
import { useStashes } from '../../session/refs/stashStore';
import { useWorktrees } from '../../session/refs/worktreeStore';
import { createSectionAutoOpen, isSectionOpen, type AutoOpenKind } from '../../session/refs/sidebarModel';

export function useSidebarLoads(repoId: string | null, bridgeReady: boolean, counts: Record<AutoOpenKind, number>) {
  const autoOpen = useRef(createSectionAutoOpen());

  const started = useBranches((state) => !!repoId && state.repoId === repoId);
  useEffect(() => {
    if (!repoId || !bridgeReady) {
      autoOpen.current.reset();
      return;
    }
    if (!started) return;
    for (const store of [useTags, useStashes, useWorktrees]) if (store.getState().repoId !== repoId) void store.getState().load(repoId);
    void useSubmodules.getState().load(repoId);
    void useRemoteAccounts.getState().load(repoId);
  }, [repoId, bridgeReady, started]);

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
