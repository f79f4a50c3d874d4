// The sidebar's branch lists: the filter, the local pages, the focus split and the remote groups.
import { useEffect, useMemo, useState } from 'react';
import { branchSectionLayout, partitionBranchesByFocus } from '../../refs';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useRepo } from '../../session/pageSession';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { SCOPE_LOCAL } from '../../session/refs/branchPages';
import { useBranchListing } from '../../session/refs/branchListing';
import { useBranches } from '../../session/refs/referenceStores';
import { groupRemoteBranches } from '../../session/refs/sidebarModel';
import { M, type Format } from './gitSidebarMessages';
import { WINDOWING_THRESHOLD } from './sidebarParts';
import { branchesHolding } from './sidebarSummary';

const NO_DETAILS: BranchDetail[] = [];

export function useSidebarBranches(repoId: string | null, open: { local: boolean }, f: Format) {
  const remotes = useRepo((state) => state.remotes);
  // Another repository's branches, or none yet, are never shown as this one's. The store holds a
  // bounded set (the checked-out branch and what it tracks); each section reads its own pages.
  const branchesRepo = useBranches((state) => state.repoId);
  const branchesLoading = useBranches((state) => state.loading);
  const branchesShown = !!repoId && branchesRepo === repoId;
  const storedLocal = useBranches((state) => state.localDetails);
  const storedRemote = useBranches((state) => state.remoteDetails);
  const localTotal = useBranches((state) => state.localTotal);
  const remoteTotal = useBranches((state) => state.remoteTotal);
  const focusMode = useLayoutStore((state) => state.branchFocusMode);
  const [branchFilter, setBranchFilter] = useState('');
  // A long listing is searched: the filter shows from more branches than a window of rows on.
  const searchable = branchesShown && localTotal + remoteTotal > WINDOWING_THRESHOLD;
  const shownFilter = searchable ? branchFilter : '';
  const localListing = useBranchListing(repoId, { scope: SCOPE_LOCAL, query: shownFilter, enabled: branchesShown && open.local });
  const localAll = branchesShown ? storedLocal : NO_DETAILS;
  const remoteAll = branchesShown ? storedRemote : NO_DETAILS;
  const localShown = useMemo(() => branchesHolding(localAll, localListing.query), [localAll, localListing.query]);
  const remoteShown = useMemo(() => branchesHolding(remoteAll, shownFilter), [remoteAll, shownFilter]);
  const opening = useRepoTabs((state) => state.tabs.some((tab) => tab.id === state.activeTabId && !!tab.path));
  const pending = repoId ? !branchesShown || (branchesLoading && localAll.length === 0) || (localListing.loading && localListing.items.length === 0) : opening;
  useEffect(() => setBranchFilter(''), [repoId]);

  // The focus split comes from the stored set; the rest of each list is the pages it read.
  const partition = useMemo(() => partitionBranchesByFocus(localShown, remoteShown), [localShown, remoteShown]);
  const localItems = localListing.items;
  const localOthers = useMemo(() => localItems.filter((detail) => !partition.focusedRefs.has(detail.fullRef)), [localItems, partition]);
  const localLayout = branchSectionLayout(localItems, partition.focusedLocal, localOthers, focusMode, {
    default: f(M.localLabel),
    focus: f(M.focus),
    secondary: f(M.otherBranches),
  });
  const groups = useMemo(() => groupRemoteBranches(remotes, remoteShown, partition.focusedRefs, focusMode), [remotes, remoteShown, partition, focusMode]);
  const loadingMore = f({ id: 'common.loadingEllipsis', defaultMessage: 'Loading...' });
  const localMore = localListing.complete ? undefined : { label: loadingMore, ask: localListing.more };
  const remoteLayout = branchSectionLayout(
    groups,
    groups.filter((group) => group.hasFocused),
    groups.filter((group) => !group.hasFocused),
    focusMode,
    { default: f(M.remoteLabel), focus: f(M.focus), secondary: f(M.otherRemotes) },
  );

  return {
    branchFilter,
    setBranchFilter,
    searchable,
    shownFilter,
    branchesShown,
    pending,
    focusMode,
    partition,
    local: { listing: localListing, items: localItems, others: localOthers, layout: localLayout, more: localMore },
    remote: { groups, layout: remoteLayout },
    loadingMore,
  };
}

export type SidebarBranches = ReturnType<typeof useSidebarBranches>;
