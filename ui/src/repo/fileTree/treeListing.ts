// Folder listings of the working tree, shared by every tree on the page: at most 256 kept, least
// recently used dropped first, and one request in flight per repository and folder.
import { callCommand } from '../../bridge/bridge';

export interface TreeEntry {
  path: string;
  name: string;
  kind: 'tree' | 'blob';
}

export const TREE_LISTING_LIMIT = 256;

type Call = <T>(command: string, args: Record<string, unknown>) => Promise<T>;

function sortEntries(reply: unknown): TreeEntry[] {
  const entries = (Array.isArray(reply) ? reply : [])
    .filter((entry): entry is Record<string, unknown> => typeof entry === 'object' && entry !== null && typeof entry.path === 'string')
    .map((entry) => ({
      path: entry.path as string,
      name: typeof entry.name === 'string' && entry.name ? entry.name : ((entry.path as string).split('/').pop() ?? ''),
      kind: entry.kind === 'tree' ? ('tree' as const) : ('blob' as const),
    }));
  return entries.sort((a, b) => (a.kind === b.kind ? a.name.localeCompare(b.name) : a.kind === 'tree' ? -1 : 1));
}

export function createTreeListingCache(call: Call = (command, args) => callCommand(command, args), limit = TREE_LISTING_LIMIT) {
  const cached = new Map<string, TreeEntry[]>();
  const inFlight = new Map<string, Promise<TreeEntry[]>>();
  const keyOf = (repoId: string, path: string) => `${repoId}\u0000${path}`;

  function loadTreeListing(repoId: string, path: string): Promise<TreeEntry[]> {
    const key = keyOf(repoId, path);
    const hit = cached.get(key);
    if (hit) {
      cached.delete(key);
      cached.set(key, hit);
      return Promise.resolve(hit);
    }
    const running = inFlight.get(key);
    if (running) return running;
    const request = call<unknown>('rpc_get_tree_list', { repoId, commitSha: 'WIP', path })
      .then((reply) => {
        const entries = sortEntries(reply);
        if (inFlight.get(key) === request) {
          cached.set(key, entries);
          while (cached.size > limit) cached.delete(cached.keys().next().value as string);
        }
        return entries;
      })
      .finally(() => {
        if (inFlight.get(key) === request) inFlight.delete(key);
      });
    inFlight.set(key, request);
    return request;
  }

  function invalidateTreeListings(repoId: string): void {
    const prefix = `${repoId}\u0000`;
    for (const key of [...cached.keys()]) if (key.startsWith(prefix)) cached.delete(key);
    for (const key of [...inFlight.keys()]) if (key.startsWith(prefix)) inFlight.delete(key);
  }

  return { loadTreeListing, invalidateTreeListings, has: (repoId: string, path: string) => cached.has(keyOf(repoId, path)) };
}

const pageCache = createTreeListingCache();
export const { loadTreeListing, invalidateTreeListings } = pageCache;
