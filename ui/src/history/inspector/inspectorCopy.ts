// The inspector's copies to the clipboard, each reported by a notice: a text (a SHA, a message, a
// list), and the whole commit's diff.
import type { CommitDetailsState } from '../../session/commitDetails/commitDetailsTypes';
import { formatMessage } from '../../shared/messages';
import { useToastStore } from '../../shared/notices/toastStore';
import { buildCommitDiffText, listCommitFiles, type DiffKind } from './commitDiffExport';
import { commitDiffCopiedNotice } from './inspectorText';

const errorMessage = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** Copies the text, or says there is none (`empty`); `done` on success. */
export async function copyText(text: string, empty: string, done: string) {
  const toast = useToastStore.getState();
  if (!text.trim()) {
    toast.error(empty);
    return;
  }
  try {
    await navigator.clipboard.writeText(text);
    toast.success(done);
  } catch (error) {
    toast.error(formatMessage({ id: 'commitInspector.copy.failed', defaultMessage: 'Failed to copy: {error}' }, { error: errorMessage(error) }));
  }
}

export interface CommitDiffCopy {
  repoId: string | null;
  details: Pick<CommitDetailsState, 'repoId' | 'commitId' | 'baseCommitId' | 'changes' | 'changesTotal'>;
  oldSha: string | undefined;
  newSha: string | undefined;
  diffKind: DiffKind;
  /** What the notices say: no diff to copy, and a failure with its error. */
  none: string;
  failed(error: string): string;
  /** Told when the copy starts reading and when it is done. */
  busy?(copying: boolean): void;
}

/** Copies the whole commit's diff, not only the windows of files the list has loaded so far. */
export async function copyCommitDiff(copy: CommitDiffCopy): Promise<void> {
  const toast = useToastStore.getState();
  const { repoId, details } = copy;
  if (!repoId) {
    toast.error(copy.none);
    return;
  }
  copy.busy?.(true);
  try {
    const files =
      details.commitId && details.changes.length < details.changesTotal
        ? await listCommitFiles({
            repoId: details.repoId ?? repoId,
            commitSha: details.commitId,
            baseCommitSha: details.baseCommitId,
            loaded: details.changes,
            total: details.changesTotal,
          })
        : details.changes;
    const result = await buildCommitDiffText({ repoId, files, oldSha: copy.oldSha, newSha: copy.newSha, diffKind: copy.diffKind });
    if (!result.text.trim()) {
      toast.error(copy.none);
      return;
    }
    await navigator.clipboard.writeText(result.text);
    toast.success(commitDiffCopiedNotice(result, copy.diffKind));
  } catch (error) {
    toast.error(copy.failed(errorMessage(error)));
  } finally {
    copy.busy?.(false);
  }
}
