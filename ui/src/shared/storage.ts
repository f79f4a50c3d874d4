// Access to the webview's local storage. A page without storage, or storage that refuses a
// write (quota reached, storage disabled), must never stop the interface: reads give nothing
// and failed writes are logged while the in-memory change still applies.

export function pageStorage(): Storage | undefined {
  try {
    return typeof window === 'undefined' ? undefined : (window.localStorage ?? undefined);
  } catch {
    return undefined;
  }
}

export function readStored(key: string, storage: Storage | undefined = pageStorage()): string | null {
  if (!storage) return null;
  try {
    return storage.getItem(key);
  } catch (error) {
    console.warn(`Could not read "${key}" from local storage`, error);
    return null;
  }
}

/** Returns false when the write failed; the failure is logged, never thrown. */
export function writeStored(key: string, value: string, storage: Storage | undefined = pageStorage()): boolean {
  if (!storage) return false;
  try {
    storage.setItem(key, value);
    return true;
  } catch (error) {
    console.warn(`Could not write "${key}" to local storage`, error);
    return false;
  }
}
