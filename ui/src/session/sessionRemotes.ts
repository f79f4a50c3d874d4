// The shown repository's remotes: read from the open reply, and kept in step with the remote
// manager's edits without reading them again.
import type { Remote, RepoSessionState } from './sessionTypes';

export interface OpenReplyRemote {
  name?: string;
  urls?: string[];
}

export const copyRemotes = (remotes: Remote[]) => remotes.map((remote) => ({ name: remote.name, urls: [...remote.urls] }));

export const mapRemotes = (remotes: OpenReplyRemote[] | undefined): Remote[] =>
  (remotes ?? []).map((remote) => ({ name: String(remote.name ?? ''), urls: Array.isArray(remote.urls) ? remote.urls.map(String) : [] }));

/** A remote's URLs after an edit: the first is the fetch URL, a second one the separate push URL. */
export function editedUrls(
  urls: string[],
  url: string,
  { pushUrl = false, clearPushUrl = false }: { pushUrl?: boolean; clearPushUrl?: boolean } = {},
): string[] {
  const [fetchUrl, oldPush] = urls;
  if (pushUrl || clearPushUrl) {
    if (clearPushUrl || !url || url === fetchUrl) return fetchUrl ? [fetchUrl] : [];
    return fetchUrl ? [fetchUrl, url] : [url];
  }
  return oldPush && oldPush !== url ? [url, oldPush] : [url];
}

type RemoteActions = Pick<RepoSessionState, 'addRemote' | 'renameRemote' | 'updateRemoteUrl' | 'removeRemote'>;

export function createRemoteActions(get: () => RepoSessionState, set: (patch: Partial<RepoSessionState>) => void, cacheSession: () => void): RemoteActions {
  return {
    addRemote(remote) {
      if (get().remotes.some((existing) => existing.name === remote.name)) return;
      set({ remotes: [...get().remotes, { name: remote.name, urls: [...remote.urls] }] });
      cacheSession();
    },

    renameRemote(oldName, newName) {
      set({ remotes: get().remotes.map((remote) => (remote.name === oldName ? { ...remote, name: newName } : remote)) });
      cacheSession();
    },

    updateRemoteUrl(name, url, edit = {}) {
      set({ remotes: get().remotes.map((remote) => (remote.name !== name ? remote : { ...remote, urls: editedUrls(remote.urls, url, edit) })) });
      cacheSession();
    },

    removeRemote(name) {
      set({ remotes: get().remotes.filter((remote) => remote.name !== name) });
      cacheSession();
    },
  };
}
