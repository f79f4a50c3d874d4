// Submodules of the shown repository and the add action. The list loads as every reference list
// does (shared/refresh/keyedLoader): each repository's last list shows at once while a new load
// runs, and the answers of superseded loads are dropped.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { callCommand } from '../../bridge/bridge';
import { createKeyedLoader, type LoaderFields } from '../../shared/refresh/keyedLoader';
import { errorText } from '../../shared/recovery/handled';
import { guardBridgeFailure } from '../../shared/recovery/recoveryStore';
import type { SubmoduleItem } from '../../session/refs/sidebarModel';

export interface SubmodulesState {
  repoId: string | null;
  items: SubmoduleItem[];
  loading: boolean;
  error: string | null;
  actionInFlight: 'add' | null;
  load(repoId: string | null | undefined): Promise<void>;
  refresh(): Promise<void>;
  clear(): void;
  add(input: { url: string; path: string; force?: boolean }): Promise<void>;
}

export const SUBMODULE_MESSAGES = {
  addWithoutRepo: 'A repository must be open before adding a submodule.',
  urlAndPathRequired: 'Submodule URL and path are required.',
} as const;

type Call = <T>(command: string, args: Record<string, unknown>) => Promise<T>;

function mapItems(reply: unknown): SubmoduleItem[] {
  if (!Array.isArray(reply)) return [];
  return reply
    .filter((entry): entry is Record<string, unknown> => typeof entry === 'object' && entry !== null)
    .map((entry) => ({
      name: String(entry.name ?? ''),
      path: String(entry.path ?? ''),
      head_oid: String(entry.head_oid ?? ''),
      is_dirty: entry.is_dirty === true,
    }));
}

export function createSubmoduleStore(call: Call = (command, args) => callCommand(command, args)): UseBoundStore<StoreApi<SubmodulesState>> {
  let adding: Promise<void> | undefined;

  const store = create<SubmodulesState>()((set, get) => {
    function load(repoId: string | null | undefined): Promise<void> {
      if (!repoId) {
        get().clear();
        return Promise.resolve();
      }
      return loadItems(repoId);
    }

    return {
      repoId: null,
      items: [],
      loading: false,
      error: null,
      actionInFlight: null,
      load,
      refresh: () => load(get().repoId),
      clear: () => set({ repoId: null, items: [], loading: false, error: null, actionInFlight: null }),

      add({ url, path, force = false }) {
        const repoId = get().repoId;
        if (!repoId) return Promise.reject(new Error(SUBMODULE_MESSAGES.addWithoutRepo));
        if (!url.trim() || !path.trim()) return Promise.reject(new Error(SUBMODULE_MESSAGES.urlAndPathRequired));
        if (adding) return adding;
        set({ actionInFlight: 'add', error: null });
        const work = (async () => {
          try {
            await call('rpc_submodule_add', { repoId, url: url.trim(), path: path.trim(), force });
            if (get().repoId === repoId) await load(repoId);
          } catch (error) {
            set({ error: errorText(error) });
            throw guardBridgeFailure(error, 'Add submodule') ?? error;
          } finally {
            adding = undefined;
            if (get().repoId === repoId && get().actionInFlight === 'add') set({ actionInFlight: null });
          }
        })();
        adding = work;
        return work;
      },
    };
  });
  const loadItems: (repoId: string) => Promise<void> = createKeyedLoader({
    store: store as unknown as StoreApi<LoaderFields & { items: SubmoduleItem[] }>,
    empty: () => ({ items: [] as SubmoduleItem[] }),
    keyOf: (repoId) => repoId,
    request: (repoId) => call<unknown>('rpc_list_submodules', { repoId }),
    map: (reply) => ({ items: mapItems(reply) }),
    keepReplies: true,
  });
  return store;
}

const NO_SUBMODULES: SubmoduleItem[] = [];

/**
 * The list to show for `repoId`: the store's, or while it holds another repository's, one shared
 * empty list (a new one at each read would have a component that selects it redrawn without end).
 */
export function submodulesOf(state: Pick<SubmodulesState, 'repoId' | 'items'>, repoId: string | null): SubmoduleItem[] {
  return state.repoId === repoId ? state.items : NO_SUBMODULES;
}

/** The page's submodule store. */
export const useSubmodules = createSubmoduleStore();
