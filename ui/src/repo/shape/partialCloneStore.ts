// The shown repository's partial clone filter and remote, with a web storage copy of the last
// known settings for when the application cannot answer.
import { create } from 'zustand';
import type { StoreApi } from 'zustand';
import { sendCommand } from '../../bridge/commands';
import { createKeyedLoader, type LoaderFields } from '../../shared/refresh/keyedLoader';
import { readStored, writeStored } from '../../shared/storage';
import { openShapeRecovery } from './shapeRecovery';
import { showFailure } from '../../shared/notices/failures';

export interface PartialSettings {
  remote: string;
  filter: string;
  fetchNow: boolean;
}

export interface PartialCloneState extends PartialSettings {
  repoId: string | null;
  loading: boolean;
  error: string | null;
  configure(settings: PartialSettings): Promise<void>;
  hydrate(repoId: string | null | undefined): Promise<void>;
  reset(): void;
}

export const DEFAULT_PARTIAL: PartialSettings = { remote: 'origin', filter: 'blob:none', fetchNow: false };
export const partialKey = (repoId: string) => `ostrel.partial.${repoId}`;

export function readPartialRecord(raw: unknown): PartialSettings | undefined {
  if (typeof raw !== 'object' || raw === null) return undefined;
  const record = raw as Record<string, unknown>;
  const flag = record.fetch_now ?? record.fetchNow;
  return {
    remote: typeof record.remote === 'string' && record.remote ? record.remote : DEFAULT_PARTIAL.remote,
    filter: typeof record.filter === 'string' && record.filter ? record.filter : DEFAULT_PARTIAL.filter,
    fetchNow: flag === true,
  };
}

function storedCopy(repoId: string): PartialSettings | undefined {
  try {
    return readPartialRecord(JSON.parse(readStored(partialKey(repoId)) ?? 'null'));
  } catch {
    return undefined;
  }
}

const writeCopy = (repoId: string, settings: PartialSettings) =>
  writeStored(partialKey(repoId), JSON.stringify({ remote: settings.remote, filter: settings.filter, fetch_now: settings.fetchNow }));

export const usePartialClone = create<PartialCloneState>()((set, get) => ({
  repoId: null,
  ...DEFAULT_PARTIAL,
  loading: false,
  error: null,

  async configure({ remote, filter, fetchNow }) {
    const repoId = get().repoId;
    if (!repoId) throw new Error('Open a repository before configuring partial clone.');
    const trimmedFilter = filter.trim();
    if (!trimmedFilter) throw new Error('Filter is required (e.g., blob:none).');
    const settings = { remote: remote.trim() || 'origin', filter: trimmedFilter, fetchNow };
    try {
      await sendCommand('rpc_partial_configure', { repoId, ...settings });
    } catch (error) {
      throw openShapeRecovery('partial-configure', error, settings.remote, settings.filter);
    }
    if (get().repoId !== repoId) return;
    set(settings);
    await sendCommand('rpc_partial_save_config', {
      repoId,
      config: { remote: settings.remote, filter: settings.filter, fetch_now: settings.fetchNow },
    }).catch(showFailure('The partial clone is configured, but its settings could not be saved'));
    writeCopy(repoId, settings);
  },

  hydrate: (repoId): Promise<void> => hydratePartial(repoId),

  reset() {
    set({ repoId: null, ...DEFAULT_PARTIAL, loading: false, error: null });
  },
}));

const hydratePartial: (repoId: string | null | undefined) => Promise<void> = createKeyedLoader({
  store: usePartialClone as unknown as StoreApi<LoaderFields & object>,
  empty: () => ({ ...DEFAULT_PARTIAL }),
  keyOf: (repoId: string) => repoId,
  request: async (repoId: string) => {
    let record: PartialSettings | undefined;
    try {
      record = readPartialRecord(await sendCommand('rpc_partial_get_config', { repoId }));
      if (record) writeCopy(repoId, record);
    } catch {
      record = undefined;
    }
    return record ?? storedCopy(repoId);
  },
  map: (record) => {
    if (record) return record;
    // Nothing known: keep what this repository showed (the loader shows the defaults for another).
    const { remote, filter, fetchNow } = usePartialClone.getState();
    return { remote, filter, fetchNow };
  },
});
