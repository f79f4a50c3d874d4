// Opens a repository by path for any view. A failure that nobody has reported yet opens the
// repository recovery dialog; the caller only learns whether it worked.
import { isActionHandled } from '../shared/recovery/handled';

export type OpenRepo = (path: string) => Promise<unknown>;
export type ReportOpenFailure = (path: string, error: unknown) => void;

async function reportWithRecoveryDialog(path: string, error: unknown): Promise<void> {
  const { reportRepoActionFailure } = await import('./pageSession');
  reportRepoActionFailure({ action: 'repo-open', error, target: path });
}

export async function openRepositoryPath(
  { path, openRepo }: { path: string; openRepo: OpenRepo },
  report: ReportOpenFailure = (failedPath, error) => void reportWithRecoveryDialog(failedPath, error).catch(console.error),
): Promise<boolean> {
  try {
    await openRepo(path);
    return true;
  } catch (error) {
    if (!isActionHandled(error)) report(path, error);
    return false;
  }
}
