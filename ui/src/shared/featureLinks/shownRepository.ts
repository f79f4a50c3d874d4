// What the feature stores need to know about the open repository and its tabs, registered by
// the repository and tab stores at start-up. Kept this narrow so the feature stores never reach
// into those stores' internals; unregistered, nothing counts as shown.

export interface ShownRepository {
  repoId: string | null;
  path: string | null;
  head?: string | null;
}

export interface ShownRepositoryLinks {
  shownRepository(): ShownRepository;
  /** The comparison form of a repository path (the tab store's path key). */
  pathKeyOf(path: string): string;
  /** The path of the tab showing this repository, when a tab shows it. */
  tabPathOf(repoId: string): string | null;
}

const fallback: ShownRepositoryLinks = {
  shownRepository: () => ({ repoId: null, path: null, head: null }),
  pathKeyOf: (path) => path,
  tabPathOf: () => null,
};

let links: ShownRepositoryLinks = fallback;

/** Returns a function that removes this registration again. */
export function registerShownRepositoryLinks(next: ShownRepositoryLinks): () => void {
  links = next;
  return () => {
    if (links === next) links = fallback;
  };
}

export function shownRepositoryLinks(): ShownRepositoryLinks {
  return links;
}
