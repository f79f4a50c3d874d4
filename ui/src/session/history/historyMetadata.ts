// What decorates a history listing (the repository's epoch, the commit distribution) and the
// fingerprint poll that lists it again when a reference moves.
import type { RefreshScheduler } from '../../shared/refresh/scheduler';
import { HISTORY_FINGERPRINT_POLL_MS, type DistributionBucket, type HistoryContext } from './historyState';

// The fingerprint covers every reference and HEAD: when it moves, a branch, tag or stash was made,
// moved or removed (perhaps by git outside), so the stores listing them are stale too.
const REFERENCES_MOVED = { branches: true, tags: true, sync: true, stashes: true, reflog: true } as const;

export function createHistoryMetadata({ get, set, call, shows }: HistoryContext, scheduler: RefreshScheduler | undefined) {
  let pollTimer: ReturnType<typeof setInterval> | undefined;

  async function loadMetadata(repoId: string, fingerprint: string | null, force: boolean): Promise<void> {
    const state = get();
    if (!force && state.repoId === repoId && state.hasHistoryMetadata && fingerprint === state.historyFingerprint) return;
    try {
      const [epoch, distribution] = await Promise.all([
        call<number>('rpc_get_repo_epoch', { repoId }),
        call<DistributionBucket[] | null>('rpc_get_commit_distribution', { repoId }),
      ]);
      if (!shows(repoId)) return;
      set({
        repoEpoch: typeof epoch === 'number' ? epoch : 0,
        commitDistribution: Array.isArray(distribution) ? distribution : [],
        historyFingerprint: fingerprint ?? get().historyFingerprint,
        hasHistoryMetadata: true,
      });
    } catch {
      // Metadata only decorates the list; its failures stay silent.
    }
  }

  async function readFingerprint(repoId: string): Promise<string | null> {
    try {
      const value = await call<unknown>('rpc_get_history_fingerprint', { repoId });
      return typeof value === 'string' ? value : null;
    } catch {
      return null;
    }
  }

  function startPoll(repoId: string): void {
    // One reading at a time: where the core takes longer than the interval to answer (tens of
    // thousands of loose references), ticks meanwhile would queue readings behind each other.
    let reading = false;
    const tick = async () => {
      if (!shows(repoId)) return;
      let fingerprint: string;
      try {
        fingerprint = String(await call<unknown>('rpc_get_history_fingerprint', { repoId }));
      } catch {
        if (shows(repoId) && !get().hasHistoryMetadata) void loadMetadata(repoId, null, true);
        return;
      }
      if (!shows(repoId) || fingerprint === get().historyFingerprint) return;
      set({ historyFingerprint: fingerprint });
      await Promise.all([get().refreshRefs(), loadMetadata(repoId, fingerprint, true), scheduler?.requestRepoRefresh(repoId, REFERENCES_MOVED)]);
    };
    pollTimer = setInterval(() => {
      if (reading) return;
      reading = true;
      void tick().finally(() => (reading = false));
    }, HISTORY_FINGERPRINT_POLL_MS);
  }

  function stopPoll(): void {
    if (pollTimer !== undefined) clearInterval(pollTimer);
    pollTimer = undefined;
  }

  return { loadMetadata, readFingerprint, startPoll, stopPoll };
}
