// The checks every message catalogue must pass, as plain functions so the suite can both run them
// on the real catalogues and show that each one catches a planted fault.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { parseMessage } from '../../src/locale/catalogues';
import { shapeOf, type MessageShape } from '../../src/locale/messageShape';

/** Placeholder names and plural selectors of a message; throws when it does not parse. */
export function messageShape(text: string, locale: string): MessageShape {
  return shapeOf(parseMessage(text, locale));
}

export interface CodeDescriptor {
  file: string;
  id: string;
  defaultMessage: string | undefined;
}

// Message ids are dotted; an "id" without a dot names something else (a provider, a preset).
const DESCRIPTOR = /\bid:\s*(['"])([A-Za-z0-9_]+(?:\.[A-Za-z0-9_]+)+)\1(?:,\s*defaultMessage:\s*(['"])((?:\\.|(?!\3)[^\\])*)\3)?/g;

// The same pair written as component attributes.
const ATTRIBUTES = /\bid="([A-Za-z0-9_]+(?:\.[A-Za-z0-9_]+)+)"(?:\s+defaultMessage="([^"]*)")?/g;

const unescape = (text: string) => text.replace(/\\(.)/g, (_whole, character: string) => (character === 'n' ? '\n' : character));

export function descriptorsInSource(file: string, source: string): CodeDescriptor[] {
  return [
    ...Array.from(source.matchAll(DESCRIPTOR), (match) => ({
      file,
      id: match[2],
      defaultMessage: match[4] === undefined ? undefined : unescape(match[4]),
    })),
    ...Array.from(source.matchAll(ATTRIBUTES), (match) => ({ file, id: match[1], defaultMessage: match[2] })),
  ];
}

export function descriptorsInTree(root: string): CodeDescriptor[] {
  const found: CodeDescriptor[] = [];
  for (const name of readdirSync(root)) {
    const path = join(root, name);
    if (statSync(path).isDirectory()) found.push(...descriptorsInTree(path));
    else if (/\.tsx?$/.test(name) && !name.endsWith('.d.ts')) found.push(...descriptorsInSource(path, readFileSync(path, 'utf8')));
  }
  return found;
}

/** Descriptors whose id is missing from English or whose default differs from the English text. */
export function codeProblems(descriptors: readonly CodeDescriptor[], english: Record<string, string>, situational: ReadonlySet<string> = new Set()): string[] {
  const problems: string[] = [];
  for (const { file, id, defaultMessage } of descriptors) {
    if (situational.has(id)) continue;
    if (!Object.hasOwn(english, id)) problems.push(`${file}: "${id}" is not in the English catalogue`);
    else if (defaultMessage !== undefined && english[id] !== defaultMessage) problems.push(`${file}: "${id}" default differs from English`);
  }
  return problems;
}

/** Plural forms without "other" or with a category the locale does not have. */
export function pluralProblems(catalogue: Record<string, string>, locale: string): string[] {
  const categories = new Set<string>(new Intl.PluralRules(locale).resolvedOptions().pluralCategories);
  const problems: string[] = [];
  for (const [id, text] of Object.entries(catalogue)) {
    let shape: MessageShape;
    try {
      shape = messageShape(text, locale);
    } catch {
      continue;
    }
    for (const plural of shape.plurals) {
      if (!plural.selectors.includes('other')) problems.push(`${id}: plural "${plural.name}" has no "other"`);
      for (const selector of plural.selectors) {
        if (!selector.startsWith('=') && !categories.has(selector)) problems.push(`${id}: "${selector}" is no plural category of ${locale}`);
      }
    }
  }
  return problems;
}

const sortedNames = (names: Set<string>) => [...names].sort().join(',');

/** A translation against English: every id, the same placeholder names, valid ICU, sound plurals. */
export function translationProblems(translation: Record<string, unknown>, english: Record<string, string>, locale: string): string[] {
  const problems: string[] = [];
  for (const [id, englishText] of Object.entries(english)) {
    if (!Object.hasOwn(translation, id)) {
      problems.push(`${id}: missing`);
      continue;
    }
    const text = translation[id];
    if (typeof text !== 'string') {
      problems.push(`${id}: not text`);
      continue;
    }
    try {
      const expected = sortedNames(messageShape(englishText, 'en').placeholders);
      const actual = sortedNames(messageShape(text, locale).placeholders);
      if (expected !== actual) problems.push(`${id}: placeholders {${actual}} instead of {${expected}}`);
    } catch {
      problems.push(`${id}: does not parse`);
    }
  }
  const texts = Object.fromEntries(Object.entries(translation).filter((entry): entry is [string, string] => typeof entry[1] === 'string'));
  return [...problems, ...pluralProblems(texts, locale)];
}
