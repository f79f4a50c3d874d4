// Failure kinds that decide which recovery a repository action opens, by the core's reason.
import { failureParts } from '../../bridge/bridge';

export function isConflictError(error: unknown): boolean {
  return failureParts(error).reason === 'CONFLICT';
}

export function isOverwriteError(error: unknown): boolean {
  return failureParts(error).reason === 'WOULD_OVERWRITE';
}
