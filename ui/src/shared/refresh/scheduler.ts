// Declares parts of a repository's state stale. Requests for one repository are merged; one drain
// per page runs them a repository at a time. Stores register the loads the scheduler may run.

export const REFRESH_FLAGS = ['status', 'history', 'reflog', 'branches', 'tags', 'sync', 'worktrees', 'stashes'] as const;
export type RefreshFlag = (typeof REFRESH_FLAGS)[number];
export type RefreshFlags = Partial<Record<RefreshFlag, boolean>>;
export type ErrorReporter = (error: unknown) => void;

/** One store's part in a refresh: whether it shows a repository, and its load for it. */
export interface RefreshTarget {
  showsRepository(repoId: string): boolean;
  refresh(repoId: string): Promise<unknown>;
}

export interface RefreshScheduler {
  register(flag: RefreshFlag, target: RefreshTarget): () => void;
  requestRepoRefresh(repoId: string, flags: RefreshFlags, reportError?: ErrorReporter): Promise<void>;
}

export function createRefreshScheduler(): RefreshScheduler {
  const targets = new Map<RefreshFlag, RefreshTarget>();
  const pending = new Map<string, { flags: RefreshFlags; reportError?: ErrorReporter }>();
  let drain: Promise<void> | undefined;

  function task(flag: RefreshFlag, repoId: string): Promise<unknown> | undefined {
    const target = targets.get(flag);
    return target && target.showsRepository(repoId) ? target.refresh(repoId) : undefined;
  }

  async function runEntry(repoId: string, flags: RefreshFlags): Promise<void> {
    const branches = targets.get('branches');
    const combined = !!(flags.branches && flags.sync && branches?.showsRepository(repoId));
    const tasks: Array<Promise<unknown> | undefined> = [];
    if (combined) {
      // Sync reads ahead/behind from the branch details, so it waits for the branches.
      tasks.push(branches!.refresh(repoId).then(() => task('sync', repoId)));
    }
    if (flags.status) tasks.push(task('status', repoId));
    if (flags.history) tasks.push(task('history', repoId));
    if (flags.reflog) tasks.push(task('reflog', repoId));
    if (flags.branches && !combined) tasks.push(task('branches', repoId));
    if (flags.tags) tasks.push(task('tags', repoId));
    if (flags.sync && !combined) tasks.push(task('sync', repoId));
    if (flags.worktrees) tasks.push(task('worktrees', repoId));
    if (flags.stashes) tasks.push(task('stashes', repoId));
    const settled = await Promise.allSettled(tasks);
    const failure = settled.find((result): result is PromiseRejectedResult => result.status === 'rejected');
    if (failure) throw failure.reason;
  }

  async function runDrain(): Promise<void> {
    try {
      for (let next = pending.entries().next(); !next.done; next = pending.entries().next()) {
        const [repoId, entry] = next.value;
        pending.delete(repoId);
        try {
          await runEntry(repoId, entry.flags);
        } catch (error) {
          entry.reportError?.(error);
        }
      }
    } finally {
      drain = undefined;
    }
  }

  return {
    register(flag, target) {
      targets.set(flag, target);
      return () => {
        if (targets.get(flag) === target) targets.delete(flag);
      };
    },
    requestRepoRefresh(repoId, flags, reportError) {
      const existing = pending.get(repoId);
      if (existing) {
        for (const flag of REFRESH_FLAGS) existing.flags[flag] = !!(existing.flags[flag] || flags[flag]);
        if (reportError) existing.reportError = reportError;
      } else {
        pending.set(repoId, { flags: { ...flags }, reportError });
      }
      drain ??= runDrain();
      return drain;
    },
  };
}

/** The page's scheduler; stores register their loads on it. */
export const refreshScheduler = createRefreshScheduler();
export const requestRepoRefresh = refreshScheduler.requestRepoRefresh;
