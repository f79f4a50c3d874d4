// Reads an error text as the application writes it (JSON with a code, "CODE: message", or plain
// text) and turns it into a catalogue lookup, so a coded error reads in the user's language.
import type { MessageDescriptor } from 'react-intl';

export interface ParsedError {
  code: string | null;
  message: string;
  values: Record<string, string>;
}

const CODED = /^([A-Z0-9._-]+):\s*([\s\S]*)$/;

function detailValues(details: unknown): Record<string, string> {
  const values: Record<string, string> = {};
  if (Array.isArray(details)) {
    for (const item of details) {
      if (item && typeof item === 'object' && typeof (item as { key?: unknown }).key === 'string') {
        values[(item as { key: string }).key] = String((item as { value?: unknown }).value ?? '');
      }
    }
  } else if (details && typeof details === 'object') {
    for (const [key, value] of Object.entries(details)) values[key] = String(value ?? '');
  }
  return values;
}

export function parseLocalizedError(error: unknown): ParsedError {
  const text = error instanceof Error ? error.message : String(error ?? '');
  try {
    const json: unknown = JSON.parse(text);
    if (json && typeof json === 'object' && !Array.isArray(json)) {
      const { code, message, details } = json as { code?: unknown; message?: unknown; details?: unknown };
      const said = typeof message === 'string' ? message : text;
      if (typeof code === 'string' && code !== '') return { code, message: said, values: { ...detailValues(details), message: said } };
      if (typeof message === 'string') return { code: null, message: said, values: { message: said } };
    }
  } catch {
    // Not JSON: read on as "CODE: message" or plain text.
  }
  const coded = CODED.exec(text);
  if (coded) return { code: coded[1], message: coded[2], values: { message: coded[2] } };
  return { code: null, message: text, values: { message: text } };
}

/** "error." and the code lower-cased, every run of other characters than letters and digits a dot. */
export const errorMessageId = (code: string) => `error.${code.toLowerCase().replace(/[^a-z0-9]+/g, '.')}`;

/** What to look up: the code's message with the error's own text as default, else the fallback. */
export function localizedErrorDescriptor(parsed: ParsedError, fallback: MessageDescriptor): MessageDescriptor {
  return parsed.code ? { id: errorMessageId(parsed.code), defaultMessage: parsed.message } : fallback;
}
