// The shown repository's sparse checkout patterns and the user's saved sparse profiles.
import { create } from 'zustand';
import { formatMessage } from '../../shared/messages';
import type { StoreApi } from 'zustand';
import { sendCommand } from '../../bridge/commands';
import { useToastStore } from '../../shared/notices/toastStore';
import { createKeyedLoader, type LoaderFields } from '../../shared/refresh/keyedLoader';
import { errorText } from '../../shared/recovery/handled';
import { openShapeRecovery } from './shapeRecovery';
import {
  applyChanges,
  readProfileList,
  readStoredProfiles,
  readUnconfirmed,
  withChange,
  withoutChange,
  writeStoredProfiles,
  writeUnconfirmed,
  type SparseProfile,
  type UnconfirmedChange,
} from './sparseProfiles';

export interface SparseState {
  repoId: string | null;
  include: string[];
  exclude: string[];
  cone: boolean;
  loading: boolean;
  error: string | null;
  profiles: SparseProfile[];
  load(repoId: string | null | undefined): Promise<void>;
  apply(include: string[], exclude: string[], cone: boolean): Promise<void>;
  saveProfile(name: string): Promise<void>;
  applyProfile(name: string): void;
  deleteProfile(name: string): Promise<void>;
  clear(): void;
}

export function splitPatterns(patterns: string[]): { include: string[]; exclude: string[] } {
  const include: string[] = [];
  const exclude: string[] = [];
  for (const pattern of patterns) {
    const trimmed = pattern.trim();
    if (trimmed.startsWith('!')) exclude.push(trimmed.slice(1));
    else include.push(pattern);
  }
  return { include, exclude };
}

export function sparsePatterns(include: string[], exclude: string[]): string[] {
  const mark = (pattern: string) => (pattern.startsWith('!') ? pattern : `!${pattern}`);
  return [...include, ...exclude.map(mark)];
}

/** Sends one unconfirmed change; true when the application confirmed it. */
async function sendChange(repoId: string, change: UnconfirmedChange): Promise<boolean> {
  try {
    if (change.kind === 'save') {
      const { name, include, exclude, cone } = change.profile;
      await sendCommand('rpc_sparse_profiles_save', { repoId, name, include, exclude, cone });
    } else {
      await sendCommand('rpc_sparse_profiles_delete', { repoId, name: change.name });
    }
    writeUnconfirmed(repoId, withoutChange(readUnconfirmed(repoId), change));
    return true;
  } catch (error) {
    const name = change.kind === 'save' ? change.profile.name : change.name;
    const text =
      change.kind === 'save'
        ? formatMessage(
            {
              id: 'sparse.toast.savedLocallyOnly',
              defaultMessage: 'Sparse profile "{name}" was saved on this device only; Ostrel will send it again when the application answers. {error}',
            },
            { name, error: errorText(error) },
          )
        : formatMessage(
            {
              id: 'sparse.toast.deletedLocallyOnly',
              defaultMessage: 'Sparse profile "{name}" was deleted on this device only; Ostrel will send it again when the application answers. {error}',
            },
            { name, error: errorText(error) },
          );
    useToastStore.getState().error(text);
    return false;
  }
}

/** The saved profiles: the application's list with the unconfirmed changes re-sent and merged;
 * the web storage copy when the application cannot answer. */
export async function loadSavedProfiles(repoId: string): Promise<SparseProfile[]> {
  let confirmed: SparseProfile[];
  try {
    const reply = await (sendCommand('rpc_sparse_profiles_load', { repoId }) as Promise<{ profiles?: unknown } | null>);
    confirmed = readProfileList(reply?.profiles);
  } catch {
    return readStoredProfiles(repoId);
  }
  const changes = readUnconfirmed(repoId);
  for (const change of changes) await sendChange(repoId, change);
  const merged = applyChanges(confirmed, changes);
  writeStoredProfiles(repoId, merged);
  return merged;
}

export const useSparse = create<SparseState>()((set, get) => ({
  repoId: null,
  include: [],
  exclude: [],
  cone: true,
  loading: false,
  error: null,
  profiles: [],

  load: (repoId): Promise<void> => loadSparse(repoId),

  async apply(include, exclude, cone) {
    const repoId = get().repoId;
    if (!repoId) throw new Error('A repository must be open before applying a sparse profile.');
    const includes = include.map((entry) => entry.trim()).filter(Boolean);
    const excludes = exclude.map((entry) => entry.trim()).filter(Boolean);
    if (includes.length === 0 && excludes.length === 0) throw new Error('Add at least one include or exclude pattern.');
    // Until the read after the apply is in, the store shows the view before it: a profile saved
    // meanwhile would keep the old patterns, so saving waits like any load.
    set({ loading: true });
    try {
      await sendCommand('rpc_sparse_set_profile', { repoId, patterns: sparsePatterns(includes, excludes), cone });
    } catch (error) {
      if (get().repoId === repoId) set({ loading: false });
      throw openShapeRecovery('sparse-apply', error, includes[0] ?? excludes[0] ?? 'Sparse profile', `${includes.length} include / ${excludes.length} exclude`);
    }
    await get().load(repoId);
  },

  async saveProfile(name) {
    const repoId = get().repoId;
    if (!repoId) throw new Error('Open a repository before saving a profile.');
    const trimmed = name.trim();
    if (!trimmed) throw new Error('Profile name is required.');
    const { include, exclude, cone } = get();
    const change: UnconfirmedChange = { kind: 'save', profile: { name: trimmed, include, exclude, cone } };
    const profiles = applyChanges(readStoredProfiles(repoId), [change]);
    writeStoredProfiles(repoId, profiles);
    writeUnconfirmed(repoId, withChange(readUnconfirmed(repoId), change));
    if (get().repoId === repoId) set({ profiles });
    await sendChange(repoId, change);
  },

  applyProfile(name) {
    const profile = get().profiles.find((entry) => entry.name === name);
    if (profile) set({ include: [...profile.include], exclude: [...profile.exclude], cone: profile.cone });
  },

  async deleteProfile(name) {
    const repoId = get().repoId;
    if (!repoId) return;
    const change: UnconfirmedChange = { kind: 'delete', name };
    const profiles = applyChanges(readStoredProfiles(repoId), [change]);
    writeStoredProfiles(repoId, profiles);
    writeUnconfirmed(repoId, withChange(readUnconfirmed(repoId), change));
    if (get().repoId === repoId) set({ profiles });
    await sendChange(repoId, change);
  },

  clear() {
    set({ repoId: null, include: [], exclude: [], cone: true, loading: false, error: null, profiles: [] });
  },
}));

const loadSparse: (repoId: string | null | undefined) => Promise<void> = createKeyedLoader({
  store: useSparse as unknown as StoreApi<LoaderFields & object>,
  empty: () => ({ include: [] as string[], exclude: [] as string[], cone: true, profiles: [] as SparseProfile[] }),
  keyOf: (repoId: string) => repoId,
  request: (repoId: string) =>
    Promise.all([sendCommand('rpc_sparse_get_profile', { repoId }) as Promise<{ patterns?: unknown; cone?: unknown } | null>, loadSavedProfiles(repoId)]),
  map: ([reply, profiles]) => {
    const patterns = Array.isArray(reply?.patterns) ? reply.patterns.filter((entry): entry is string => typeof entry === 'string') : [];
    return { ...splitPatterns(patterns), cone: reply?.cone !== false, profiles };
  },
});
