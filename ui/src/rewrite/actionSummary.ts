// The follow-up after a reset, cherry-pick or revert: which commits it moved between, and whether
// the loaded restore point is the one that action left.
import type { RestorePoint } from '../session/tabs/repoTabs';
import type { SummaryKind } from './pendingAction';

export interface CommitRef {
  id: string;
  summary: string;
}

export interface HistoryActionSummary {
  kind: SummaryKind;
  currentRef: string | null;
  beforeCommit: CommitRef;
  afterCommit: CommitRef;
  targetCommit: CommitRef;
}

/**
 * A reset moved HEAD to the target; a committing pick moved it to a new commit, and only then is
 * there something to show. An unknown head before the action shows nothing.
 */
export function followUpSummary(
  kind: SummaryKind | null,
  currentRef: string | null,
  target: CommitRef,
  headBefore: CommitRef | null,
  headAfter: CommitRef | null,
): HistoryActionSummary | null {
  if (!kind || !headBefore) return null;
  if (kind.startsWith('reset-')) return { kind, currentRef, beforeCommit: headBefore, afterCommit: target, targetCommit: target };
  if (!headAfter || headAfter.id === headBefore.id) return null;
  return { kind, currentRef, beforeCommit: headBefore, afterCommit: headAfter, targetCommit: target };
}

export const restorePointMatches = (summary: HistoryActionSummary, point: RestorePoint | null | undefined): point is RestorePoint =>
  !!point && point.before_commit === summary.beforeCommit.id && point.after_commit === summary.afterCommit.id;

/** The commit HEAD is on, or null when it cannot be read: an unknown head never fails the action. */
export async function readHeadCommit(call: (command: string, args: Record<string, unknown>) => Promise<unknown>, repoId: string): Promise<CommitRef | null> {
  try {
    const reply = await call('rpc_history_fetch_page', { repoId, limit: 1, revision: 'HEAD' });
    const first = Array.isArray(reply) ? (reply[0] as { commit_id?: unknown; summary?: unknown } | undefined) : undefined;
    return typeof first?.commit_id === 'string' && first.commit_id
      ? { id: first.commit_id, summary: typeof first.summary === 'string' ? first.summary : '' }
      : null;
  } catch {
    return null;
  }
}
