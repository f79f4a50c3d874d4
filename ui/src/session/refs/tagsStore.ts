// The shown repository's tags and the actions on them.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { errorText } from '../../shared/recovery/handled';
import { createKeyedLoader, type LoaderFields } from '../../shared/refresh/keyedLoader';
import { reportReferenceFailure } from './actionFailure';
import { mapTagRecord, type TagRecord } from './referenceRecords';
import { toRef, type ReferenceContext } from './referenceContext';

interface TagData {
  tags: TagRecord[];
}

export interface TagsState extends LoaderFields, TagData {
  load(repoId: string | null | undefined): Promise<void>;
  clear(): void;
  create(repoId: string, name: string, target: string, message?: string, signed?: boolean): Promise<void>;
  remove(repoId: string, name: string): Promise<void>;
}

export function createTagsStore({ call, head, refresh }: ReferenceContext): {
  useTags: UseBoundStore<StoreApi<TagsState>>;
  loadTags: (repoId: string | null | undefined) => Promise<void>;
} {
  const useTags: UseBoundStore<StoreApi<TagsState>> = create<TagsState>()((set) => {
    async function run(
      repoId: string,
      label: string,
      action: 'tag-create' | 'tag-delete',
      name: string,
      summary: string | undefined,
      command: string,
      args: Record<string, unknown>,
    ) {
      try {
        await call(command, args);
      } catch (error) {
        set({ error: errorText(error) });
        throw reportReferenceFailure(label, { action, error, currentRef: head.head(), targetRef: toRef('refs/tags/', name), targetSummary: summary });
      }
      await refresh(repoId, { tags: true, history: true });
    }
    return {
      repoId: null,
      loading: false,
      error: null,
      tags: [],
      load: (repoId) => loadTags(repoId),
      clear: () => set({ repoId: null, loading: false, error: null, tags: [] }),
      create: (repoId, name, target, message, signed = false) =>
        run(repoId, 'Create tag', 'tag-create', name, target ? `for ${target}` : undefined, 'rpc_repo_create_tag', {
          repoId,
          name,
          target,
          message: message ?? '',
          signed,
        }),
      remove: (repoId, name) => run(repoId, 'Delete tag', 'tag-delete', name, undefined, 'rpc_repo_delete_tag', { repoId, name }),
    };
  });

  const loadTags: (repoId: string | null | undefined) => Promise<void> = createKeyedLoader({
    store: useTags as unknown as StoreApi<LoaderFields & TagData>,
    empty: () => ({ tags: [] as TagRecord[] }),
    keyOf: (repoId) => repoId,
    request: (repoId) => call<unknown[]>('rpc_repo_list_tags', { repoId }),
    map: (reply) => ({ tags: (Array.isArray(reply) ? reply : []).map(mapTagRecord).filter((tag): tag is TagRecord => !!tag) }),
    keepReplies: true,
  });

  return { useTags, loadTags };
}
