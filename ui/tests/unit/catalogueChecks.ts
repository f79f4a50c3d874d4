// The checks every message catalogue must pass, as plain functions so the suite can both run them
// on the real catalogues and show that each one catches a planted fault.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { parse } from '@formatjs/icu-messageformat-parser';
import { IntlMessageFormat } from 'intl-messageformat';
import { parseMessage } from '../../src/shared/locale/catalogues';
import { shapeOf, type MessageShape } from '../../src/shared/locale/messageShape';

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

// ---- Translated catalogues against English, with their glossaries ----

export interface Glossary {
  locale: string;
  register: string;
  punctuation: string;
  keptNames: string[];
  terms: Record<string, { rendering: string; note?: string }>;
  englishCopies: Record<string, string>;
}

/** The terms every glossary renders (or keeps in English). */
export const CORE_TERMS = [
  'repository',
  'working tree',
  'worktree',
  'commit',
  'branch',
  'tag',
  'remote',
  'upstream',
  'fetch',
  'pull',
  'push',
  'force push',
  'merge',
  'rebase',
  'interactive rebase',
  'cherry-pick',
  'revert',
  'reset',
  'hard reset',
  'mixed reset',
  'soft reset',
  'stash',
  'stage',
  'unstage',
  'index',
  'hunk',
  'diff',
  'conflict',
  'checkout',
  'submodule',
  'sparse checkout',
  'partial clone',
  'pull request',
  'review',
  'restore point',
  'credential',
  'vault',
  'token',
  'hook',
  'signing key',
] as const;

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);
const filled = (value: unknown) => typeof value === 'string' && value.trim() !== '';

/** Shape and completeness of a glossary; each problem names the file and the field. */
export function glossaryProblems(file: string, value: unknown, locale: string): string[] {
  if (!isObject(value)) return [`${file}: not an object`];
  const problems: string[] = [];
  if (value.locale !== locale) problems.push(`${file}: "locale" is ${JSON.stringify(value.locale)}, not "${locale}"`);
  for (const field of ['register', 'punctuation']) if (!filled(value[field])) problems.push(`${file}: "${field}" is empty`);
  if (!Array.isArray(value.keptNames) || !value.keptNames.every(filled)) problems.push(`${file}: "keptNames" is not a list of names`);
  if (!isObject(value.terms)) problems.push(`${file}: "terms" is not an object`);
  else {
    for (const term of CORE_TERMS) {
      const entry = value.terms[term];
      if (entry === undefined) problems.push(`${file}: term "${term}" is missing`);
      else if (!isObject(entry) || !filled(entry.rendering)) problems.push(`${file}: term "${term}" has no rendering`);
      else if (entry.note !== undefined && typeof entry.note !== 'string') problems.push(`${file}: term "${term}" has a note that is not text`);
    }
  }
  if (!isObject(value.englishCopies)) problems.push(`${file}: "englishCopies" is not an object`);
  else for (const [id, reason] of Object.entries(value.englishCopies)) if (!filled(reason)) problems.push(`${file}: "${id}" in "englishCopies" has no reason`);
  return problems;
}

interface Node {
  type: number;
  value?: unknown;
  options?: Record<string, { value: Node[] }>;
  children?: Node[];
}

// Element kinds of the parsed message tree.
const LITERAL = 0;
const SELECT = 5;
const PLURAL_KIND = 6;
const POUND = 7;
const TAG_KIND = 8;
const KIND_NAMES: Record<number, string> = { 1: 'plain', 2: 'number', 3: 'date', 4: 'time', 5: 'select', 6: 'plural' };

interface Structure {
  /** Argument name -> its kind; a name used both plainly and as plural/select counts as the latter. */
  kinds: Map<string, string>;
  tags: Set<string>;
  plurals: Map<string, { selectors: string[]; poundIn: Set<string> }>;
  selects: Map<string, string[]>;
}

function hasPound(nodes: readonly Node[]): boolean {
  return nodes.some((node) => node.type === POUND || (node.type === TAG_KIND && hasPound(node.children ?? [])));
}

function structureOf(nodes: readonly Node[], into: Structure = { kinds: new Map(), tags: new Set(), plurals: new Map(), selects: new Map() }): Structure {
  for (const node of nodes) {
    if (typeof node.value === 'string' && node.type in KIND_NAMES) {
      const kind = KIND_NAMES[node.type];
      if (!into.kinds.has(node.value) || into.kinds.get(node.value) === 'plain') into.kinds.set(node.value, kind);
    }
    if (node.type === PLURAL_KIND && node.options) {
      const poundIn = new Set(
        Object.entries(node.options)
          .filter(([, option]) => hasPound(option.value))
          .map(([selector]) => selector),
      );
      into.plurals.set(String(node.value), { selectors: Object.keys(node.options), poundIn });
    }
    if (node.type === SELECT && node.options) into.selects.set(String(node.value), Object.keys(node.options));
    if (node.type === TAG_KIND) {
      into.tags.add(String(node.value));
      structureOf(node.children ?? [], into);
    }
    if (node.options) for (const option of Object.values(node.options)) structureOf(option.value, into);
  }
  return into;
}

/** The text a reader sees: literals, with arguments as blanks and every plural or select form in turn. */
function visibleText(nodes: readonly Node[]): string {
  return nodes
    .map((node) => {
      if (node.type === LITERAL) return String(node.value);
      if (node.type === TAG_KIND) return visibleText(node.children ?? []);
      if (node.options)
        return Object.values(node.options)
          .map((option) => visibleText(option.value))
          .join(' ');
      return ' ';
    })
    .join('');
}

const CODE_SPAN = /`[^`\n]*`/g;
const URL = /\bhttps?:\/\/[^\s<>{}"'`)]+[^\s<>{}"'`).,;:!?]/g;
const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** What remains of a text once code spans, URLs and names kept as written are removed. */
export function wordsOf(text: string, keptNames: readonly string[]): string {
  let rest = text.replace(CODE_SPAN, ' ').replace(URL, ' ');
  for (const name of [...keptNames].sort((a, b) => b.length - a.length)) {
    rest = rest.replace(new RegExp(`(?<![\\p{L}\\p{N}])${escapeRegExp(name)}(?![\\p{L}\\p{N}])`, 'gu'), ' ');
  }
  return rest;
}

const HAS_LETTER = /\p{L}/u;

/** Letters a text of each locale must hold; zh-CN texts must also hold no kana. */
const SCRIPTS: Record<string, { pattern: RegExp; name: string }> = {
  ja: { pattern: /[\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Han}]/u, name: 'kana or kanji' },
  'zh-CN': { pattern: /\p{Script=Han}/u, name: 'Han characters' },
  ko: { pattern: /\p{Script=Hangul}/u, name: 'Hangul' },
  ar: { pattern: /\p{Script=Arabic}/u, name: 'Arabic letters' },
  he: { pattern: /\p{Script=Hebrew}/u, name: 'Hebrew letters' },
};
const KANA = /[\p{Script=Hiragana}\p{Script=Katakana}]/u;
// Direction marks and embeddings: data in right-to-left sentences is isolated by the views.
const DIRECTION_MARKS = /[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/u;

const countOf = (text: string, pattern: RegExp) => (text.match(pattern) ?? []).length;
const sortedMatches = (text: string, pattern: RegExp) => JSON.stringify((text.match(pattern) ?? []).sort());
const edges = (text: string) => [/^\s*/.exec(text)?.[0] ?? '', /\s*$/.exec(text)?.[0] ?? ''];

export const PLURAL_SAMPLES = [0, 1, 2, 3, 11, 100];

/** Sample values for every argument and tag of a message, the plural ones set to `count`. */
function sampleValues(structure: Structure, count: number): Record<string, unknown> {
  const values: Record<string, unknown> = {};
  for (const [name, kind] of structure.kinds) values[name] = kind === 'plural' || kind === 'number' ? count : kind === 'select' ? 'other' : `‹${name}›`;
  for (const tag of structure.tags) values[tag] = (chunks: unknown[]) => chunks.join('');
  return values;
}

/** Formats a message with sample values; returns a problem or the outputs. */
function formatProblems(text: string, locale: string, structure: Structure, english: string): string | undefined {
  const counts = structure.plurals.size > 0 ? PLURAL_SAMPLES : [1];
  try {
    for (const count of counts) {
      const output = new IntlMessageFormat(text, locale).format(sampleValues(structure, count));
      const shown = Array.isArray(output) ? output.join('') : String(output);
      if (shown.includes('{') && !english.includes("'{")) return `shows a raw brace when formatted at ${count}: ${JSON.stringify(shown)}`;
    }
  } catch (error) {
    return `does not format (${(error as Error).message})`;
  }
  return undefined;
}

export interface CatalogueReport {
  failures: string[];
  warnings: string[];
}

function parsed(text: string): Node[] {
  return parse(text) as unknown as Node[];
}

/** One translated message against its English text; each problem is "<locale> <id>: …". */
export function messageProblems(
  id: string,
  text: string,
  englishText: string,
  locale: string,
  glossary: Pick<Glossary, 'keptNames' | 'englishCopies'>,
): string[] {
  const problems: string[] = [];
  const say = (what: string) => problems.push(`${locale} ${id}: ${what}`);
  if (text.trim() === '') {
    say('is empty');
    return problems;
  }
  let nodes: Node[];
  try {
    nodes = parsed(text);
  } catch (error) {
    say(`does not parse (${(error as Error).message})`);
    return problems;
  }
  const english = structureOf(parsed(englishText));
  const mine = structureOf(nodes);
  const kinds = (structure: Structure) =>
    [...structure.kinds]
      .map(([name, kind]) => `${name}:${kind}`)
      .sort()
      .join(', ');
  if (kinds(english) !== kinds(mine)) say(`arguments {${kinds(mine)}} instead of English {${kinds(english)}}`);
  if ([...english.tags].sort().join() !== [...mine.tags].sort().join())
    say(`tags <${[...mine.tags].sort().join('> <')}> instead of English <${[...english.tags].sort().join('> <')}>`);
  if (/'\{/.test(text) && !/'\{/.test(englishText)) say('an ASCII apostrophe before "{" quotes the placeholder; use ’');
  const categories = new Set<string>(new Intl.PluralRules(locale).resolvedOptions().pluralCategories);
  for (const [name, plural] of mine.plurals) {
    for (const selector of plural.selectors)
      if (!selector.startsWith('=') && !categories.has(selector)) say(`plural "${name}" has "${selector}", which ${locale} does not have`);
    for (const category of categories) if (!plural.selectors.includes(category)) say(`plural "${name}" lacks "${category}"`);
    const englishPlural = english.plurals.get(name);
    if (englishPlural && englishPlural.poundIn.size > 0 && !plural.poundIn.has('other'))
      say(`plural "${name}" has no "#" in "other", where English shows the number with "#"`);
  }
  for (const [name, keys] of mine.selects) {
    const englishKeys = english.selects.get(name);
    if (englishKeys && englishKeys.slice().sort().join() !== keys.slice().sort().join())
      say(`select "${name}" has keys ${keys.join(', ')} instead of ${englishKeys.join(', ')}`);
  }
  const [lead, trail] = edges(text);
  const [englishLead, englishTrail] = edges(englishText);
  if (lead !== englishLead) say(`leading blanks ${JSON.stringify(lead)} instead of ${JSON.stringify(englishLead)}`);
  if (trail !== englishTrail) say(`trailing blanks ${JSON.stringify(trail)} instead of ${JSON.stringify(englishTrail)}`);
  if (sortedMatches(text, CODE_SPAN) !== sortedMatches(englishText, CODE_SPAN)) say('code spans differ from English');
  if (sortedMatches(text, URL) !== sortedMatches(englishText, URL)) say('URLs differ from English');
  if (countOf(text, /\n/g) !== countOf(englishText, /\n/g)) say(`${countOf(text, /\n/g)} line breaks instead of ${countOf(englishText, /\n/g)}`);
  if (DIRECTION_MARKS.test(text)) say('holds a direction mark; the views isolate data');
  const words = wordsOf(visibleText(nodes), glossary.keptNames);
  const excused = Object.hasOwn(glossary.englishCopies, id);
  if (text === englishText && HAS_LETTER.test(words) && !excused)
    say("is the English text; translate it or list it in the glossary's englishCopies with a reason");
  const script = SCRIPTS[locale];
  if (script && HAS_LETTER.test(words) && !script.pattern.test(words) && !excused) say(`holds no ${script.name}`);
  if (locale === 'zh-CN' && KANA.test(visibleText(nodes))) say('holds kana (Japanese text in Chinese)');
  const formatting = formatProblems(text, locale, mine, englishText);
  if (formatting) say(formatting);
  return problems;
}

/** A whole translated catalogue: every English id, each message sound; ids English lacks are warnings. */
export function catalogueProblems(
  translation: Record<string, string>,
  english: Record<string, string>,
  locale: string,
  glossary: Pick<Glossary, 'keptNames' | 'englishCopies'>,
): CatalogueReport {
  const report: CatalogueReport = { failures: [], warnings: [] };
  for (const [id, englishText] of Object.entries(english)) {
    if (!Object.hasOwn(translation, id)) report.failures.push(`${locale} ${id}: missing`);
    else report.failures.push(...messageProblems(id, translation[id], englishText, locale, glossary));
  }
  for (const id of Object.keys(translation)) if (!Object.hasOwn(english, id)) report.warnings.push(`${locale} ${id}: not an English id (unused)`);
  for (const id of Object.keys(glossary.englishCopies)) {
    if (Object.hasOwn(translation, id) && translation[id] !== english[id]) report.warnings.push(`${locale} ${id}: listed in englishCopies but translated`);
  }
  return report;
}
