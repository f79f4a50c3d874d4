// What the commit menu's dialogs run once confirmed: creating a tag at the commit, and moving the
// latest restore point back or forward. Failures are said and rethrown so the dialog stays open.
import type { IntlShape } from 'react-intl';
import { ERROR_DURATION_MS, useToastStore } from '../../shared/notices/toastStore';
import { isActionHandled } from '../../shared/recovery/handled';
import { useTags } from '../../session/refs/referenceStores';
import { useRepo } from '../../session/pageSession';
import type { RestorePoint } from '../../session/tabs/repoTabs';

type Formatter = IntlShape['formatMessage'];

const notifyError = (message: string) => useToastStore.getState().show(message, 'error', ERROR_DURATION_MS);

export async function createTagAt(
  t: Formatter,
  repoId: string | null,
  commit: string,
  { name, message, signed }: { name: string; message?: string; signed: boolean },
) {
  if (!repoId) throw new Error(t({ id: 'commitContext.toast.openRepositoryCreateTags', defaultMessage: 'Open a repository before creating tags.' }));
  await useTags.getState().create(repoId, name, commit, message, signed);
  useToastStore
    .getState()
    .show(
      signed
        ? t({ id: 'commitContext.toast.signedTagCreated', defaultMessage: 'Signed tag {name} created.' }, { name })
        : message
          ? t({ id: 'commitContext.toast.annotatedTagCreated', defaultMessage: 'Annotated tag {name} created.' }, { name })
          : t({ id: 'commitContext.toast.tagCreated', defaultMessage: 'Tag {name} created.' }, { name }),
      'success',
    );
}

export async function moveLatestRestorePoint(t: Formatter, direction: 'undo' | 'redo') {
  const point = useRepo.getState().rebaseCheckpoint as RestorePoint | null;
  if (direction === 'undo' ? point?.can_undo !== true : point?.can_redo !== true) {
    return notifyError(
      direction === 'undo'
        ? t({ id: 'commitContext.toast.checkpointCannotUndo', defaultMessage: 'This checkpoint cannot be undone right now.' })
        : t({ id: 'commitContext.toast.checkpointCannotRedo', defaultMessage: 'This checkpoint cannot be redone right now.' }),
    );
  }
  try {
    await (direction === 'undo' ? useRepo.getState().undoLatestRebase() : useRepo.getState().redoLatestRebase());
    useToastStore
      .getState()
      .show(
        direction === 'undo'
          ? t({ id: 'commitContext.toast.restorePointUndone', defaultMessage: 'Quarn restore point undone.' })
          : t({ id: 'commitContext.toast.restorePointRedone', defaultMessage: 'Quarn restore point redone.' }),
        'success',
      );
  } catch (error) {
    if (!isActionHandled(error)) notifyError(error instanceof Error ? error.message : String(error));
    throw error;
  }
}
