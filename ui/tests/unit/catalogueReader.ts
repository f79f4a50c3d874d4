// Reads a catalogue or glossary file the strict way: UTF-8 only, and a repeated key is an error
// (JSON.parse keeps the last one silently, so a translator's second entry would hide the first).
import { readFileSync } from 'node:fs';
import { TextDecoder } from 'node:util';

export type JsonValue = string | number | boolean | null | JsonValue[] | { [key: string]: JsonValue };

export interface TopLevelEntry {
  key: string;
  start: number;
  end: number;
}

export interface ReadResult {
  value?: JsonValue;
  /** The top-level object's entries with their character ranges, repeated keys included. */
  entries: TopLevelEntry[];
  problems: string[];
}

class JsonSyntaxError extends Error {
  constructor(
    message: string,
    readonly offset: number,
  ) {
    super(message);
  }
}

/** A small JSON parser that records repeated keys instead of dropping them. */
function parseJson(text: string, onDuplicate: (key: string, depth: number) => void, entries: TopLevelEntry[]): JsonValue {
  let at = 0;
  const fail = (what: string): never => {
    throw new JsonSyntaxError(`${what} at offset ${at}`, at);
  };
  const blanks = () => {
    while (at < text.length && ' \t\n\r'.includes(text[at])) at += 1;
  };
  const literal = (word: string, value: JsonValue): JsonValue => {
    if (text.startsWith(word, at)) {
      at += word.length;
      return value;
    }
    return fail('unexpected character');
  };
  const string = (): string => {
    at += 1;
    let out = '';
    for (;;) {
      if (at >= text.length) fail('unterminated string');
      const character = text[at];
      if (character === '"') {
        at += 1;
        return out;
      }
      if (character < ' ') fail('control character in string');
      if (character !== '\\') {
        out += character;
        at += 1;
        continue;
      }
      const escape = text[at + 1];
      const simple: Record<string, string> = { '"': '"', '\\': '\\', '/': '/', b: '\b', f: '\f', n: '\n', r: '\r', t: '\t' };
      if (escape in simple) {
        out += simple[escape];
        at += 2;
      } else if (escape === 'u' && /^[0-9a-fA-F]{4}$/.test(text.slice(at + 2, at + 6))) {
        out += String.fromCharCode(parseInt(text.slice(at + 2, at + 6), 16));
        at += 6;
      } else {
        fail('bad escape');
      }
    }
  };
  const number = (): number => {
    const match = /^-?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?/.exec(text.slice(at));
    if (!match) return fail('unexpected character');
    at += match[0].length;
    return Number(match[0]);
  };
  const value = (depth: number): JsonValue => {
    blanks();
    const character = text[at];
    if (character === '{') return object(depth);
    if (character === '[') {
      at += 1;
      const items: JsonValue[] = [];
      blanks();
      if (text[at] === ']') {
        at += 1;
        return items;
      }
      for (;;) {
        items.push(value(depth + 1));
        blanks();
        if (text[at] === ',') at += 1;
        else if (text[at] === ']') {
          at += 1;
          return items;
        } else fail('expected "," or "]"');
      }
    }
    if (character === '"') return string();
    if (character === 't') return literal('true', true);
    if (character === 'f') return literal('false', false);
    if (character === 'n') return literal('null', null);
    return number();
  };
  const object = (depth: number): JsonValue => {
    at += 1;
    const out: { [key: string]: JsonValue } = {};
    blanks();
    if (text[at] === '}') {
      at += 1;
      return out;
    }
    for (;;) {
      blanks();
      if (text[at] !== '"') fail('expected a key');
      const start = at;
      const key = string();
      blanks();
      if (text[at] !== ':') fail('expected ":"');
      at += 1;
      const item = value(depth + 1);
      if (depth === 0) entries.push({ key, start, end: at });
      if (Object.hasOwn(out, key)) onDuplicate(key, depth);
      else out[key] = item;
      blanks();
      if (text[at] === ',') at += 1;
      else if (text[at] === '}') {
        at += 1;
        return out;
      } else fail('expected "," or "}"');
    }
  };
  const result = value(0);
  blanks();
  if (at !== text.length) fail('trailing characters');
  return result;
}

/** Byte offset of the first byte that does not belong to a well-formed UTF-8 sequence. */
export function firstInvalidUtf8(bytes: Uint8Array): number | undefined {
  let at = 0;
  while (at < bytes.length) {
    const lead = bytes[at];
    let length: number;
    let min: number;
    if (lead < 0x80) {
      at += 1;
      continue;
    } else if (lead >= 0xc2 && lead <= 0xdf) [length, min] = [2, 0x80];
    else if (lead >= 0xe0 && lead <= 0xef) [length, min] = [3, 0x800];
    else if (lead >= 0xf0 && lead <= 0xf4) [length, min] = [4, 0x10000];
    else return at;
    if (at + length > bytes.length) return at;
    let point = lead & (0xff >> (length + 1));
    for (let index = 1; index < length; index += 1) {
      if ((bytes[at + index] & 0xc0) !== 0x80) return at;
      point = (point << 6) | (bytes[at + index] & 0x3f);
    }
    if (point < min || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return at;
    at += length;
  }
  return undefined;
}

/** The top-level id whose entry covers a character offset, for naming where a fault is. */
function idAt(entries: readonly TopLevelEntry[], offset: number): string | undefined {
  return entries.find((entry) => offset >= entry.start && offset <= entry.end)?.key ?? entries.filter((entry) => entry.start <= offset).at(-1)?.key;
}

/** Reads JSON bytes strictly; every problem names the file and, where there is one, the id. */
export function readStrictJson(file: string, bytes: Uint8Array): ReadResult {
  const problems: string[] = [];
  let text: string;
  let notUtf8: number | undefined;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    notUtf8 = firstInvalidUtf8(bytes) ?? 0;
    text = new TextDecoder('utf-8').decode(bytes);
  }
  const entries: TopLevelEntry[] = [];
  let value: JsonValue | undefined;
  try {
    value = parseJson(text, (key, depth) => problems.push(`${file}: "${key}" appears more than once${depth > 0 ? ' in a nested object' : ''}`), entries);
  } catch (error) {
    const offset = error instanceof JsonSyntaxError ? error.offset : 0;
    const id = idAt(entries, offset);
    problems.push(`${file}: not valid JSON${id ? ` after "${id}"` : ''} (${(error as Error).message})`);
  }
  if (notUtf8 !== undefined) {
    const characterOffset = new TextDecoder('utf-8').decode(bytes.subarray(0, notUtf8)).length;
    const id = idAt(entries, characterOffset);
    problems.unshift(`${file}: not UTF-8 at byte ${notUtf8}${id ? ` in "${id}"` : ''}`);
    value = undefined;
  }
  return { value: problems.length === 0 ? value : undefined, entries, problems };
}

/** A catalogue file: a flat object from id to text. */
export function readCatalogueFile(path: string, name: string = path): { catalogue?: Record<string, string>; problems: string[] } {
  const { value, problems } = readStrictJson(name, readFileSync(path));
  if (problems.length > 0) return { problems };
  return catalogueFromJson(name, value);
}

export function catalogueFromJson(name: string, value: JsonValue | undefined): { catalogue?: Record<string, string>; problems: string[] } {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return { problems: [`${name}: not a flat object of texts`] };
  const problems: string[] = [];
  for (const [id, text] of Object.entries(value)) {
    if (typeof text === 'string') continue;
    const kind = text === null ? 'null' : Array.isArray(text) ? 'a list' : typeof text === 'object' ? 'a nested object' : `a ${typeof text}`;
    problems.push(`${name}: "${id}" is ${kind}, not a text`);
  }
  return problems.length > 0 ? { problems } : { catalogue: value as Record<string, string>, problems };
}
