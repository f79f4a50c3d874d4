// The names and texts the history operations report under.
import type { RepoActionId } from '../shared/recovery/actions';
import { shortRefName } from './refs/refNames';

export const NO_REPO_REBASE_MESSAGE = 'Open a repository before starting an interactive rebase.';
export const NO_REPO_UNDO_MESSAGE = 'Open a repository before undoing a Quarn restore point.';
export const NO_REPO_REDO_MESSAGE = 'Open a repository before redoing a Quarn restore point.';

/** "Ostrel safety stash before <action> <target>", the target in its short form. */
export function safetyStashName(action: string, target: string): string {
  return `Ostrel safety stash before ${action} ${shortRefName(target)}`;
}

/** The failure action a restore point's operation is reported under. */
export function restorePointAction(operation: unknown): RepoActionId {
  if (operation === 'cherry-pick' || operation === 'revert' || operation === 'reset' || operation === 'merge') return operation;
  return 'rebase';
}
