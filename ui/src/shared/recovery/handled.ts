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

// The application passes a service's failure on in its status form:
// `status: Code, message: "…", details: […], metadata: {…}`. Only the quoted message is the
// service's (or git's) own text.
const STATUS_FORM = /^status: [A-Za-z]+, message: "((?:[^"\\]|\\.)*)", details: \[[^\]]*\], metadata: \{.*\}$/s;
const ESCAPES: Record<string, string> = { n: '\n', r: '\r', t: '\t', '"': '"', '\\': '\\' };

/** The message inside a status-form text, unescaped; any other text as it is. */
export function serviceMessage(text: string): string {
  const match = STATUS_FORM.exec(text.trim());
  if (!match) return text;
  return match[1].replace(/\\(u\{[0-9a-f]+\}|.)/gi, (_, escape: string) =>
    escape.length > 1 ? String.fromCodePoint(parseInt(escape.slice(2, -1), 16)) : (ESCAPES[escape] ?? escape),
  );
}

export function cleanErrorMessage(error: unknown): string {
  return serviceMessage(errorText(error))
    .replace(/^error:\s*/i, '')
    .trim();
}
