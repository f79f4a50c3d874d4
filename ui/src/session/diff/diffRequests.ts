// Text and semantic diffs from the application, shared while in flight. Only a diff between two
// full object ids is cached: names such as "stash@{0}^1", branch names or the index move, and a
// cached answer for them would show another diff than the one asked for.
import { callCommand } from '../../bridge/bridge';

export const INDEX_REVISION = ':INDEX:';
export const DIFF_CACHE_MS = 60_000;

export interface DiffRequest {
  repoId: string;
  path: string;
  oldSha?: string | null;
  newSha?: string | null;
}

/** A file's patch as git writes it; `fromPath` names the old path of a renamed file. */
export interface PatchRequest extends DiffRequest {
  fromPath?: string;
}

const FULL_OBJECT_ID = /^(?:[0-9a-f]{40}|[0-9a-f]{64})$/;

export function isCacheableDiffRequest(request: DiffRequest): boolean {
  return !!request.oldSha && !!request.newSha && FULL_OBJECT_ID.test(request.oldSha) && FULL_OBJECT_ID.test(request.newSha);
}

export interface DiffLoaderOptions {
  call?: <T>(command: string, args: Record<string, unknown>) => Promise<T>;
  now?: () => number;
}

export function createDiffLoaders(options: DiffLoaderOptions = {}) {
  const call = options.call ?? ((command: string, args: Record<string, unknown>) => callCommand(command, args));
  const now = options.now ?? Date.now;
  const results = new Map<string, { value: unknown; expiresAt: number }>();
  const inFlight = new Map<string, Promise<unknown>>();

  function load<T>(kind: 'text' | 'semantic', command: string, request: DiffRequest): Promise<T> {
    const key = [kind, request.repoId, request.path, request.oldSha ?? '', request.newSha ?? ''].join('\0');
    const cacheable = isCacheableDiffRequest(request);
    if (cacheable) {
      const cached = results.get(key);
      if (cached && cached.expiresAt > now()) return Promise.resolve(cached.value as T);
      if (cached) results.delete(key);
    }
    const running = inFlight.get(key);
    if (running) return running as Promise<T>;
    const args = { repoId: request.repoId, path: request.path, oldSha: request.oldSha ?? undefined, newSha: request.newSha ?? undefined };
    const promise = call<T>(command, args)
      .then((value) => {
        if (cacheable) results.set(key, { value, expiresAt: now() + DIFF_CACHE_MS });
        return value;
      })
      .finally(() => inFlight.delete(key));
    inFlight.set(key, promise);
    return promise;
  }

  // Asked for at copy time only, so never cached: the patch is what git says now.
  async function loadTextPatch(request: PatchRequest): Promise<string> {
    const reply = await call<{ patch?: unknown }>('rpc_diff_get', {
      repoId: request.repoId,
      path: request.path,
      oldSha: request.oldSha ?? undefined,
      newSha: request.newSha ?? undefined,
      fromPath: request.fromPath || undefined,
      patch: true,
    });
    if (typeof reply?.patch !== 'string') throw new Error('The application answered no patch text.');
    return reply.patch;
  }

  return {
    loadTextPatch,
    loadTextDiff: <T = unknown>(request: DiffRequest) => load<T>('text', 'rpc_diff_get', request),
    loadSemanticDiff: <T = unknown>(request: DiffRequest) => load<T>('semantic', 'rpc_diff_semantic_get', request),
  };
}

/** The page's diff loaders. */
export const { loadTextDiff, loadSemanticDiff, loadTextPatch } = createDiffLoaders();
