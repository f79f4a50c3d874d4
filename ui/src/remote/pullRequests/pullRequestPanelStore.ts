// The shown repository's pull requests: the list, the selected one with its detail and CI
// checks, and the actions on it. A merge asks the repository policy first unless the user chose
// an unsafe merge.
import { create } from 'zustand';
import type { StoreApi } from 'zustand';
import { sendCommand } from '../../bridge/commands';
import { shownRepositoryLinks } from '../../shared/featureLinks/shownRepository';
import { usePolicy } from '../../security';
import { createKeyedLoader, type LoaderFields } from '../../shared/refresh/keyedLoader';
import { errorText, markActionHandled, type HandledError } from '../../shared/recovery/handled';
import { useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { useCiChecks } from './ciChecksStore';
import { createDetailCache } from './detailCache';

/** The application answers a pull request's id as text (its forge's id). */
export type PullRequestId = string | number;

export interface PullRequestSummary {
  id: PullRequestId;
  forge_hint?: number;
  remote?: string;
  title?: string;
  author?: string;
  state?: number;
  draft?: boolean;
  labels?: string[];
  comment_count?: number;
  commit_count?: number;
  updated_unix?: number;
}

export interface PullRequestDetail {
  summary?: PullRequestSummary;
  body?: string;
  head_sha?: string;
  base_sha?: string;
  reviewers?: unknown[];
  files?: unknown[];
  threads?: unknown[];
  comments?: unknown[];
}

export interface MergeOptions {
  method: number;
  deleteBranch: boolean;
  allowUnsafe?: boolean;
  commitTitle?: string;
  commitBody?: string;
}

type PrAction = 'comment' | 'review' | 'merge';

export interface PullRequestPanelState {
  repoId: string | null;
  items: PullRequestSummary[];
  selectedId: PullRequestId | null;
  detail: PullRequestDetail | null;
  loading: boolean;
  selecting: boolean;
  actionInFlight: PrAction | null;
  error: string | null;
  load(repoId: string | null | undefined): Promise<void>;
  select(id: PullRequestId | null | undefined, options?: { force?: boolean }): Promise<void>;
  refresh(): Promise<void>;
  clear(): void;
  addComment(body: string): Promise<void>;
  submitReview(action: number, body?: string): Promise<void>;
  merge(options: MergeOptions): Promise<void>;
}

const cache = createDetailCache<PullRequestDetail>();
const inFlight = new Map<string, Promise<void>>();
const cacheKey = (repoId: string, id: PullRequestId) => `${repoId}\u0000${id}`;

export function openPullRequestRecovery(input: {
  action: 'pr-comment' | 'pr-review' | 'pr-merge';
  error: unknown;
  repoId: string | null;
  prId: PullRequestId;
  prTitle?: string;
}): HandledError {
  const shown = shownRepositoryLinks().shownRepository();
  useRecoveryDialog.getState().openFromFailure({
    action: input.action,
    error: input.error,
    currentRef: shown.repoId && shown.repoId === input.repoId ? shown.head : undefined,
    targetRef: `PR #${input.prId}`,
    targetSummary: input.prTitle,
  });
  return markActionHandled(input.error);
}

function loadChecksOf(repoId: string, detail: PullRequestDetail | null) {
  if (detail?.head_sha) void useCiChecks.getState().load(repoId, detail.head_sha);
  else useCiChecks.getState().clear();
}

export const usePullRequestPanel = create<PullRequestPanelState>()((set, get) => {
  const summaryOf = (id: PullRequestId) => get().items.find((item) => item.id === id);

  async function act(action: PrAction, run: (target: { repoId: string; prId: string; forgeHint: number; remote: string }) => Promise<unknown>) {
    const { repoId, selectedId, detail } = get();
    if (!repoId || selectedId === null || !detail) throw new Error('A pull request must be selected');
    const summary = summaryOf(selectedId) ?? detail.summary;
    const target = { repoId, prId: String(selectedId), forgeHint: summary?.forge_hint ?? 0, remote: summary?.remote ?? 'origin' };
    set({ actionInFlight: action });
    try {
      await run(target);
    } catch (error) {
      set({ actionInFlight: null, error: null });
      throw openPullRequestRecovery({ action: `pr-${action}`, error, repoId, prId: selectedId, prTitle: summary?.title ?? detail.summary?.title });
    }
    cache.delete(cacheKey(repoId, selectedId));
    await get().select(selectedId, { force: true });
    set({ actionInFlight: null });
  }

  return {
    repoId: null,
    items: [],
    selectedId: null,
    detail: null,
    loading: false,
    selecting: false,
    actionInFlight: null,
    error: null,

    async load(repoId) {
      if (!repoId) {
        get().clear();
        return;
      }
      const before = get().repoId;
      await loadList(repoId);
      const state = get();
      if (state.repoId !== repoId) return;
      if (state.error) {
        if (before !== repoId) useCiChecks.getState().clear();
        return;
      }
      if (state.items.length > 0) await get().select(state.items[0].id);
      else {
        set({ selectedId: null, detail: null });
        useCiChecks.getState().clear();
      }
    },

    async select(id, options = {}) {
      const repoId = get().repoId;
      if (!repoId || id === null || id === undefined) {
        set({ selectedId: null, detail: null });
        useCiChecks.getState().clear();
        return;
      }
      if (!options.force && get().selectedId === id && get().detail && !get().selecting) {
        loadChecksOf(repoId, get().detail);
        return;
      }
      const summary = summaryOf(id);
      const key = cacheKey(repoId, id);
      if (!options.force) {
        const cached = cache.get(key, summary?.updated_unix);
        if (cached) {
          set({ selectedId: id, detail: cached, selecting: false, error: null });
          loadChecksOf(repoId, cached);
          return;
        }
      }
      const running = inFlight.get(key);
      if (running) return running;
      set({ selectedId: id, selecting: true });
      const request = (async () => {
        try {
          const detail = await (sendCommand('rpc_pr_view', {
            repoId,
            prId: String(id),
            forgeHint: summary?.forge_hint ?? 0,
            remote: summary?.remote ?? 'origin',
          }) as Promise<PullRequestDetail>);
          cache.put(key, detail, summary?.updated_unix);
          if (get().repoId === repoId && get().selectedId === id) {
            set({ detail, selecting: false, error: null });
            loadChecksOf(repoId, detail);
          }
        } catch (error) {
          if (get().repoId === repoId && get().selectedId === id) {
            set({ selecting: false, error: errorText(error), actionInFlight: null });
            useCiChecks.getState().clear();
          }
        }
      })().finally(() => inFlight.delete(key));
      inFlight.set(key, request);
      return request;
    },

    refresh() {
      return get().load(get().repoId);
    },

    clear() {
      const repoId = get().repoId;
      if (repoId) cache.deleteWithPrefix(`${repoId}\u0000`);
      set({ repoId: null, items: [], selectedId: null, detail: null, loading: false, selecting: false, actionInFlight: null, error: null });
      useCiChecks.getState().clear();
    },

    addComment(body) {
      if (!body.trim()) return Promise.reject(new Error('Comment body is required'));
      return act('comment', (target) => sendCommand('rpc_pr_comment', { ...target, body: body.trim() }));
    },

    submitReview(action, body) {
      return act('review', (target) => sendCommand('rpc_pr_review', { ...target, action, body: body ?? '' }));
    },

    async merge(options) {
      const { repoId, detail } = get();
      if (!detail) throw new Error('Select a pull request before merging.');
      if (!options.allowUnsafe) {
        await usePolicy.getState().enforceCommitPolicy({
          repoId,
          context: 'merge',
          message: options.commitTitle || detail.summary?.title || '',
          isSigned: false,
          hasSignoff: false,
        });
      }
      return act('merge', (target) =>
        sendCommand('rpc_pr_merge', {
          ...target,
          method: options.method,
          deleteBranch: options.deleteBranch,
          allowUnsafe: options.allowUnsafe === true,
          commitTitle: options.commitTitle ?? '',
          commitBody: options.commitBody ?? '',
        }),
      );
    },
  };
});

const loadList: (repoId: string) => Promise<void> = createKeyedLoader({
  store: usePullRequestPanel as unknown as StoreApi<LoaderFields & object>,
  empty: () => ({ items: [] as PullRequestSummary[], selectedId: null as PullRequestId | null, detail: null as PullRequestDetail | null }),
  keyOf: (repoId: string) => repoId,
  request: (repoId: string) => sendCommand('rpc_pr_list', { repoId, query: '', stateFilter: 0, forge: 0 }),
  map: (reply) => {
    const { selectedId, detail } = usePullRequestPanel.getState();
    const items = (Array.isArray(reply) ? reply : []).filter((entry): entry is PullRequestSummary => {
      const id = typeof entry === 'object' && entry !== null ? (entry as { id?: unknown }).id : undefined;
      return typeof id === 'string' || typeof id === 'number';
    });
    return { items, selectedId, detail };
  },
});
