// Short, redacted texts for the command log: secrets never reach it, paths, addresses and e-mail
// addresses are masked, and nested objects are never expanded.

const SUMMARY_LIMIT = 220;

function cut(text: string): string {
  return text.length > SUMMARY_LIMIT ? `${text.slice(0, SUMMARY_LIMIT - 3)}...` : text;
}

const SECRET_KEY = /token|secret|password|credential|authorization|api[-_]?key|private[-_]?key|personal[-_]?access[-_]?token/i;
const MASKED_KEY = /path|url|remote|email|file|directory|folder/i;

function isSecretKey(key: string): boolean {
  // "pat" counts only as a whole word: split camelCase so "repoPat" and "pat_value" match, "path" does not.
  const words = key.replace(/([a-z0-9])([A-Z])/g, '$1 $2');
  return SECRET_KEY.test(key) || /(?:^|[^a-z])pat(?:$|[^a-z])/i.test(words);
}

function renderValue(key: string, value: unknown): string {
  if (isSecretKey(key)) return '[secret]';
  if (MASKED_KEY.test(key)) return '[redacted]';
  if (typeof value === 'string') return value.length > 48 ? `${value.slice(0, 45)}...` : value;
  if (typeof value === 'number' || typeof value === 'boolean' || value === null) return String(value);
  if (Array.isArray(value)) return `[${value.length} ${value.length === 1 ? 'item' : 'items'}]`;
  if (typeof value === 'object') return '{...}';
  return String(value);
}

export function summarizeArgs(args: Record<string, unknown> | undefined): string {
  const entries = args ? Object.entries(args) : [];
  if (entries.length === 0) return 'no args';
  entries.sort(([a], [b]) => a.localeCompare(b));
  return cut(entries.map(([key, value]) => `${key}=${renderValue(key, value)}`).join(', '));
}

const TOKEN_PREFIXES = ['sk', 'sk-proj', 'rk', 'ghp', 'gho', 'ghu', 'ghs', 'ghr', 'github_pat', 'glpat', 'xoxb', 'xoxa', 'xoxp', 'xoxr', 'xoxe'];

const ERROR_SCRUBS: ReadonlyArray<[RegExp, string]> = [
  [/https?:\/\/[^\s'")]+/gi, '[redacted]'],
  [/[A-Za-z]:[\\/][^\s'"]*/g, '[redacted]'],
  [/(?:^|\s)\/[^\s'"/]+\/[^\s'"]+/g, ' [redacted]'],
  [/[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}/gi, '[redacted]'],
  [new RegExp(`\\b(?:${TOKEN_PREFIXES.join('|')})[-_][A-Za-z0-9._-]{8,}`, 'g'), '[secret]'],
  [/bearer\s+[A-Za-z0-9+/=._~-]{8,}/gi, 'Bearer [secret]'],
];

export function errorToText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (typeof error === 'object' && error !== null && 'message' in error) {
    return String((error as { message: unknown }).message);
  }
  return String(error);
}

export function summarizeError(error: unknown): string {
  let text = errorToText(error);
  for (const [pattern, replacement] of ERROR_SCRUBS) text = text.replace(pattern, replacement);
  return cut(text);
}
