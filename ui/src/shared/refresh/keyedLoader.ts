// The common shape of a store's load: one request per key in flight, one queued repeat however
// often it is asked for meanwhile (made only while the store still shows the key's repository),
// and a reply applied only while the store shows that repository and no newer load of the key has
// started.
import type { StoreApi } from 'zustand';
import { errorText } from '../recovery/handled';

export interface LoaderFields {
  repoId: string | null;
  loading: boolean;
  error: string | null;
}

export interface KeyedLoaderOptions<Args extends unknown[], Reply, Data extends object> {
  store: StoreApi<LoaderFields & Data>;
  /** The store's data fields when it shows nothing. */
  empty: () => Data;
  keyOf: (repoId: string, ...args: Args) => string;
  request: (repoId: string, ...args: Args) => Promise<Reply>;
  map: (reply: Reply, repoId: string, ...args: Args) => Data;
  /** Remember the last reply per key and show it at once when the key is loaded again. */
  keepReplies?: boolean;
}

interface KeyState {
  running?: Promise<void>;
  again: boolean;
  generation: number;
}

export function createKeyedLoader<Args extends unknown[], Reply, Data extends object>(
  options: KeyedLoaderOptions<Args, Reply, Data>,
): (repoId: string | null | undefined, ...args: Args) => Promise<void> {
  const { store, empty, keyOf, request, map, keepReplies = false } = options;
  const keys = new Map<string, KeyState>();
  const replies = new Map<string, Data>();
  const dataFields = Object.keys(empty()) as Array<keyof Data>;

  const currentData = (): Data => {
    const state = store.getState();
    return Object.fromEntries(dataFields.map((field) => [field, state[field]])) as Data;
  };

  async function loop(key: string, keyState: KeyState, repoId: string, args: Args): Promise<void> {
    // A repository switched away from meanwhile is loaded again when it is shown again; a repeat
    // now would have the store show its data while another repository is shown.
    do {
      keyState.again = false;
      const generation = ++keyState.generation;
      const shown = store.getState().repoId === repoId ? currentData() : (replies.get(key) ?? empty());
      store.setState({ repoId, loading: true, error: null, ...shown } as Partial<LoaderFields & Data>);
      const stillCurrent = () => store.getState().repoId === repoId && keyState.generation === generation;
      try {
        const reply = await request(repoId, ...args);
        const data = map(reply, repoId, ...args);
        if (keepReplies) replies.set(key, data);
        if (stillCurrent()) store.setState({ ...data, loading: false, error: null } as Partial<LoaderFields & Data>);
      } catch (error) {
        if (stillCurrent()) store.setState({ loading: false, error: errorText(error) } as Partial<LoaderFields & Data>);
      }
    } while (keyState.again && store.getState().repoId === repoId);
  }

  return (repoId, ...args) => {
    if (!repoId) {
      store.setState({ repoId: null, loading: false, error: null, ...empty() } as Partial<LoaderFields & Data>);
      return Promise.resolve();
    }
    const key = keyOf(repoId, ...args);
    let keyState = keys.get(key);
    if (!keyState) {
      keyState = { again: false, generation: 0 };
      keys.set(key, keyState);
    }
    if (keyState.running) {
      keyState.again = true;
      // Back on a repository whose load still runs: it is the one shown from now on.
      if (store.getState().repoId !== repoId)
        store.setState({ repoId, loading: true, error: null, ...(replies.get(key) ?? empty()) } as Partial<LoaderFields & Data>);
      return keyState.running;
    }
    const state = keyState;
    state.running = loop(key, state, repoId, args).finally(() => {
      state.running = undefined;
      state.again = false;
    });
    return state.running;
  };
}
