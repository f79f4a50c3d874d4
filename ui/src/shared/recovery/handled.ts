// The "already shown" marker on errors, and the cleaned text of an error.

const HANDLED = '__repoActionHandled';

export type HandledError = Error & { [HANDLED]: true };

export function markActionHandled(error: unknown): HandledError {
  const wrapped = error instanceof Error ? error : new Error(typeof error === 'string' ? error : String(error));
  (wrapped as HandledError)[HANDLED] = true;
  return wrapped as HandledError;
}

export function isActionHandled(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as Record<string, unknown>)[HANDLED] === true;
}

export function errorText(error: unknown): string {
  if (error === undefined || error === null) return 'Unknown error';
  if (typeof error === 'string') return error;
  if (typeof error === 'object' && 'message' in error && typeof (error as { message: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  return String(error);
}

export function cleanErrorMessage(error: unknown): string {
  return errorText(error)
    .replace(/^error:\s*/i, '')
    .trim();
}
