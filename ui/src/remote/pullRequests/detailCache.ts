// Pull request details are reused for 30 seconds, and only while the list still shows the same
// `updated_unix` for that pull request.

export const DETAIL_TTL_MS = 30_000;

interface Entry<T> {
  detail: T;
  updatedUnix: number | undefined;
  expiresAt: number;
}

export interface DetailCache<T> {
  get(key: string, updatedUnix: number | undefined, now?: number): T | undefined;
  put(key: string, detail: T, updatedUnix: number | undefined, now?: number): void;
  delete(key: string): void;
  deleteWithPrefix(prefix: string): void;
}

export function createDetailCache<T>(): DetailCache<T> {
  const entries = new Map<string, Entry<T>>();
  return {
    get(key, updatedUnix, now = Date.now()) {
      const entry = entries.get(key);
      if (!entry) return undefined;
      if (entry.expiresAt <= now) {
        entries.delete(key);
        return undefined;
      }
      return entry.updatedUnix === updatedUnix ? entry.detail : undefined;
    },
    put(key, detail, updatedUnix, now = Date.now()) {
      entries.set(key, { detail, updatedUnix, expiresAt: now + DETAIL_TTL_MS });
    },
    delete(key) {
      entries.delete(key);
    },
    deleteWithPrefix(prefix) {
      for (const key of [...entries.keys()]) if (key.startsWith(prefix)) entries.delete(key);
    },
  };
}

export const PR_STATE = { UNSPECIFIED: 0, OPEN: 1, DRAFT: 2, MERGED: 3, CLOSED: 4 } as const;

export function pullRequestKey(id: number | string, forgeHint?: number, remote?: string): string {
  return `${forgeHint ?? 0}:${remote ?? 'origin'}:${id}`;
}
