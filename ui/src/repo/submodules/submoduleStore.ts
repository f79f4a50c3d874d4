// Submodules of the shown repository and the add action. Each repository's last list is kept
// to show at once while a new load runs; a generation counter per repository drops the answers of
// superseded loads, and a load asked for while one runs makes that one run once more, if the
// store still shows that repository by then.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { callCommand } from '../../bridge/bridge';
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
  const remembered = new Map<string, SubmoduleItem[]>();
  const generations = new Map<string, number>();
  const running = new Map<string, { promise: Promise<void>; again: boolean }>();
  let adding: Promise<void> | undefined;

  return create<SubmodulesState>()((set, get) => {
    async function pass(repoId: string): Promise<void> {
      const generation = (generations.get(repoId) ?? 0) + 1;
      generations.set(repoId, generation);
      const fresh = get().repoId !== repoId;
      set({ repoId, loading: true, error: null, items: fresh ? (remembered.get(repoId) ?? []) : get().items });
      const current = () => get().repoId === repoId && generations.get(repoId) === generation;
      try {
        const items = mapItems(await call('rpc_list_submodules', { repoId }));
        remembered.set(repoId, items);
        if (current()) set({ items, loading: false });
      } catch (error) {
        if (current()) set({ loading: false, error: errorText(error) });
      }
    }

    function load(repoId: string | null | undefined): Promise<void> {
      if (!repoId) {
        get().clear();
        return Promise.resolve();
      }
      const active = running.get(repoId);
      if (active) {
        active.again = true;
        if (get().repoId !== repoId) set({ repoId, items: remembered.get(repoId) ?? [], loading: true, error: null });
        return active.promise;
      }
      const entry = { promise: Promise.resolve(), again: false };
      entry.promise = (async () => {
        try {
          // A repository switched away from meanwhile is read again when it is shown again; a
          // pass now would make the store hold its list while another repository is shown.
          do {
            entry.again = false;
            await pass(repoId);
          } while (entry.again && get().repoId === repoId);
        } finally {
          running.delete(repoId);
        }
      })();
      running.set(repoId, entry);
      return entry.promise;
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
