// The CI checks of one commit of the shown repository.
import { create } from 'zustand';
import type { StoreApi } from 'zustand';
import { sendCommand } from '../../bridge/commands';
import { createKeyedLoader, type LoaderFields } from '../../shared/refresh/keyedLoader';
import { markActionHandled } from '../../shared/recovery/handled';
import { useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { shownRepositoryLinks } from '../../shared/featureLinks/shownRepository';

export interface CiCheck {
  id: string;
  name: string;
  provider?: string;
  summary?: string;
  state?: number | string;
  target_url?: string;
  started_unix?: number;
  completed_unix?: number;
}

export interface CiChecksState {
  repoId: string | null;
  sha: string | null;
  checks: CiCheck[];
  loading: boolean;
  error: string | null;
  rerunningId: string | null;
  load(repoId: string | null | undefined, sha: string | null | undefined): Promise<void>;
  rerun(repoId: string | null | undefined, checkId: string | null | undefined): Promise<void>;
  clear(): void;
}

export const useCiChecks = create<CiChecksState>()((set, get) => ({
  repoId: null,
  sha: null,
  checks: [],
  loading: false,
  error: null,
  rerunningId: null,

  load(repoId, sha): Promise<void> {
    if (!repoId || !sha) {
      set({ repoId: repoId ?? null, sha: sha ?? null, checks: [], loading: false });
      return Promise.resolve();
    }
    if (get().repoId === repoId && get().sha !== sha) set({ checks: [] });
    set({ sha });
    return loadChecks(repoId, sha);
  },

  async rerun(repoId, checkId) {
    if (!repoId || !checkId) return;
    set({ rerunningId: checkId });
    try {
      await sendCommand('rpc_ci_rerun', { repoId, checkId });
      const { repoId: shown, sha } = get();
      if (shown === repoId && sha) await get().load(repoId, sha);
      set({ rerunningId: null });
    } catch (error) {
      set({ rerunningId: null, error: null });
      const { sha, checks } = get();
      const check = checks.find((entry) => entry.id === checkId);
      const shown = shownRepositoryLinks().shownRepository();
      useRecoveryDialog.getState().openFromFailure({
        action: 'ci-rerun',
        error,
        currentRef: shown.repoId === repoId ? shown.head : undefined,
        targetRef: check?.name || checkId,
        targetSummary: sha ? `for ${sha.slice(0, 7)}` : undefined,
      });
      throw markActionHandled(error);
    }
  },

  clear() {
    set({ repoId: null, sha: null, checks: [], loading: false, error: null, rerunningId: null });
  },
}));

const loadChecks: (repoId: string, sha: string) => Promise<void> = createKeyedLoader({
  store: useCiChecks as unknown as StoreApi<LoaderFields & object>,
  empty: () => ({ checks: [] as CiCheck[] }),
  keyOf: (repoId: string, sha: string) => `${repoId}\u0000${sha}`,
  request: (repoId: string, sha: string) => sendCommand('rpc_ci_get_status', { repoId, sha }),
  map: (reply, _repoId, sha) => {
    const list = Array.isArray(reply) ? reply : (reply as { checks?: unknown } | null)?.checks;
    // A reply for a commit the store no longer shows keeps the shown commit's checks.
    if (useCiChecks.getState().sha !== sha) return { checks: useCiChecks.getState().checks };
    return { checks: Array.isArray(list) ? (list as CiCheck[]) : [] };
  },
});
