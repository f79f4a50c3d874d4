// Loads a lazily loaded module after hinting its dependencies to the page, so that scripts and
// style sheets download in parallel. A failed load is announced with a cancelable window event
// ("ostrel:preloadError"); nothing cancels it, so the error reaches the nearest error boundary.

export const PRELOAD_ERROR_EVENT = 'ostrel:preloadError';

function hasHint(path: string, isCss: boolean): boolean {
  const selector = isCss ? 'link[rel="stylesheet"]' : 'link[rel="modulepreload"]';
  return Array.from(document.head.querySelectorAll<HTMLLinkElement>(selector)).some((link) => link.getAttribute('href') === path);
}

function preload(path: string, requested: Set<string>): Promise<void> | undefined {
  if (requested.has(path)) return undefined;
  requested.add(path);
  const isCss = path.endsWith('.css');
  if (hasHint(path, isCss)) return undefined;
  const link = document.createElement('link');
  link.rel = isCss ? 'stylesheet' : 'modulepreload';
  link.href = path;
  const nonce = document.querySelector<HTMLMetaElement>('meta[property="csp-nonce"]')?.nonce;
  if (nonce) link.nonce = nonce;
  document.head.appendChild(link);
  if (!isCss) return undefined;
  return new Promise<void>((resolve, reject) => {
    link.addEventListener('load', () => resolve());
    link.addEventListener('error', () => reject(new Error(`Unable to preload CSS for ${path}`)));
  });
}

/** Dependencies already hinted on this page, per document. */
const requestedByDocument = new WeakMap<Document, Set<string>>();

export async function loadChunk<T>(factory: () => Promise<T>, dependencies: readonly string[] = []): Promise<T> {
  try {
    if (typeof document !== 'undefined' && dependencies.length > 0) {
      let requested = requestedByDocument.get(document);
      if (!requested) {
        requested = new Set();
        requestedByDocument.set(document, requested);
      }
      const pending = dependencies.map((path) => preload(path, requested!)).filter((p) => p !== undefined);
      await Promise.all(pending);
    }
    return await factory();
  } catch (error) {
    const event = new CustomEvent(PRELOAD_ERROR_EVENT, { cancelable: true, detail: error });
    if (typeof window === 'undefined' || window.dispatchEvent(event)) throw error;
    return undefined as T;
  }
}
