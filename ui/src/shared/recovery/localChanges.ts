// The two runs out of an operation refused for local changes: put the changes aside or throw them
// away, then try the operation again.
import { markActionHandled } from './handled';

/** Stashes the local changes, then runs `again`; a failed stash has been shown by the stash itself. */
export async function stashThen(stash: () => Promise<unknown>, again: () => Promise<void>): Promise<void> {
  try {
    await stash();
  } catch (error) {
    throw markActionHandled(error);
  }
  await again();
}

/**
 * Discards the local changes, then runs `again`. A failed discard opens `onDiscardFailure` and
 * stops there; the status is read again either way once the discard has answered.
 */
export async function discardThen(
  discard: () => Promise<{ refreshActiveStatus(): Promise<void> }>,
  onDiscardFailure: (error: unknown) => void,
  again: () => Promise<void>,
): Promise<void> {
  let refreshActiveStatus: (() => Promise<void>) | undefined;
  try {
    try {
      ({ refreshActiveStatus } = await discard());
    } catch (error) {
      onDiscardFailure(error);
      throw markActionHandled(error);
    }
    await again();
  } finally {
    await refreshActiveStatus?.();
  }
}
