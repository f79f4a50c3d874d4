// Failure kinds that decide which recovery a repository action opens.
import { cleanErrorMessage } from './handled';

const CONFLICT_PHRASES = ['requires resolution', 'conflict', 'unmerged', 'resolve your current index first'];
const OVERWRITE_PATTERN = /would be overwritten|overwritten by checkout|local changes would be overwritten/i;

export function isConflictError(error: unknown): boolean {
  const text = cleanErrorMessage(error).toLowerCase();
  return CONFLICT_PHRASES.some((phrase) => text.includes(phrase));
}

export function isOverwriteError(error: unknown): boolean {
  return OVERWRITE_PATTERN.test(cleanErrorMessage(error));
}
