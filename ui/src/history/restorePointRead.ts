// Reading the latest restore point for what a person opened (the commit menu, an action's summary,
// the safety timeline): a failed read is said in a notice, so that it is not taken for "none".
import { useRepo } from '../session/pageSession';
import { showFailure } from '../shared/notices/failures';

export const RESTORE_POINT_READ_FAILED = 'Could not read the restore point';

export function readLatestRestorePoint(): void {
  void useRepo.getState().loadRebaseCheckpoint().catch(showFailure(RESTORE_POINT_READ_FAILED));
}
