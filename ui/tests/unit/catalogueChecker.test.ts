// Every catalogue the page ships must pass these checks. A translation that has not landed yet (an
// empty catalogue, so English shows by the fallback) is a warning; one with any entry is checked whole.
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, describe, expect, it } from 'vitest';
import pseudo from 'virtual:zz-pseudo-catalogue';
import { ENGLISH_CATALOGUE } from '../../src/shared/locale/catalogues';
import { SUPPORTED_LOCALES } from '../../src/shared/locale/locales';
import {
  catalogueProblems,
  codeProblems,
  CORE_TERMS,
  descriptorsInSource,
  descriptorsInTree,
  glossaryProblems,
  type Glossary,
  pluralProblems,
  translationProblems,
} from './catalogueChecks';
import { readCatalogueFile, readStrictJson } from './catalogueReader';

const source = join(dirname(fileURLToPath(import.meta.url)), '../../src');

// Ids whose English default comes from the situation and is in no catalogue.
const SITUATIONAL_IDS = new Set<string>();

describe('the checks catch planted faults', () => {
  const english = { 'files.count': '{count, plural, one {# file} other {# files}}', 'repo.open': 'Open {name}', 'plain.text': 'Plain' };

  it('a code id missing from English, or with another default', () => {
    const code = descriptorsInSource(
      'x.tsx',
      `f({ id: 'repo.open', defaultMessage: 'Open {name}' }); g({ id: "plain.text", defaultMessage: "Plain text" }); h({ id: 'absent.id' }); k({ id: 'openai' }); <FormattedMessage id="repo.open" defaultMessage="Open {repo}" />`,
    );
    expect(codeProblems(code, english)).toEqual([
      'x.tsx: "plain.text" default differs from English',
      'x.tsx: "absent.id" is not in the English catalogue',
      'x.tsx: "repo.open" default differs from English',
    ]);
  });

  it.each<[string, Record<string, unknown>, string, string[]]>([
    [
      'a sound translation',
      { 'files.count': '{count, plural, one {# Datei} other {# Dateien}}', 'repo.open': '{name} öffnen', 'plain.text': 'Schlicht' },
      'de',
      [],
    ],
    ['a missing id', { 'files.count': '{count, plural, one {# Datei} other {# Dateien}}', 'repo.open': '{name} öffnen' }, 'de', ['plain.text: missing']],
    [
      'a renamed placeholder',
      { 'files.count': '{count, plural, one {# Datei} other {# Dateien}}', 'repo.open': '{nom} öffnen', 'plain.text': 'x' },
      'de',
      ['repo.open: placeholders {nom} instead of {name}'],
    ],
    [
      'syntax that does not parse',
      { 'files.count': '{count, plural, one {# Datei}', 'repo.open': '{name}', 'plain.text': 'x' },
      'de',
      ['files.count: does not parse'],
    ],
    [
      'a value that is not text',
      { 'files.count': '{count, plural, one {# Datei} other {# Dateien}}', 'repo.open': '{name}', 'plain.text': 7 },
      'de',
      ['plain.text: not text'],
    ],
    [
      'a plural without other',
      { 'files.count': '{count, plural, one {# Datei} =2 {zwei}}', 'repo.open': '{name}', 'plain.text': 'x' },
      'de',
      ['files.count: does not parse'],
    ],
    [
      'a category the locale lacks',
      { 'files.count': '{count, plural, one {# ファイル} other {# ファイル}}', 'repo.open': '{name}', 'plain.text': 'x' },
      'ja',
      ['files.count: "one" is no plural category of ja'],
    ],
  ])('%s', (_name, translation, locale, expected) => {
    expect(translationProblems(translation, english, locale)).toEqual(expected);
  });
});

describe('the translation checker catches planted faults, naming locale and id', () => {
  const english = {
    'files.count': '{count, plural, one {# file} other {# files}}',
    'repo.open': 'Open {name}',
    'plain.text': 'Plain',
    'note.suffix': ' (backed up)',
    'remote.help': 'Run `git fetch`, then see https://example.test/help',
    'rich.text': 'Delete <b>{branch}</b>?',
    'two.lines': 'First\nSecond',
    'product.name': 'Ostrel',
  };
  const sound: Record<string, Record<string, string>> = {
    de: {
      'files.count': '{count, plural, one {# Datei} other {# Dateien}}',
      'repo.open': '{name} öffnen',
      'plain.text': 'Schlicht',
      'note.suffix': ' (gesichert)',
      'remote.help': '`git fetch` ausführen, dann https://example.test/help lesen',
      'rich.text': '<b>{branch}</b> löschen?',
      'two.lines': 'Erste\nZweite',
      'product.name': 'Ostrel',
    },
    fr: {
      'files.count': '{count, plural, one {# fichier} many {# de fichiers} other {# fichiers}}',
      'repo.open': 'Ouvrir l’{name}',
      'plain.text': 'Simple',
      'note.suffix': ' (sauvegardé)',
      'remote.help': 'Lancez `git fetch`, puis consultez https://example.test/help',
      'rich.text': 'Supprimer <b>{branch}</b>\u00a0?',
      'two.lines': 'Première\nDeuxième',
      'product.name': 'Ostrel',
    },
    ar: {
      'files.count': '{count, plural, zero {لا ملفات} one {ملف واحد} two {ملفان} few {# ملفات} many {# ملفًا} other {# ملف}}',
      'repo.open': 'فتح {name}',
      'plain.text': 'بسيط',
      'note.suffix': ' (نسخة احتياطية)',
      'remote.help': 'شغّل `git fetch`، ثم راجع https://example.test/help',
      'rich.text': 'حذف <b>{branch}</b>؟',
      'two.lines': 'الأول\nالثاني',
      'product.name': 'Ostrel',
    },
    he: {
      'files.count': '{count, plural, one {קובץ אחד} two {שני קבצים} other {# קבצים}}',
      'repo.open': 'פתיחת {name}',
      'plain.text': 'פשוט',
      'note.suffix': ' (גובה)',
      'remote.help': 'הריצו `git fetch`, ואז עיינו ב־https://example.test/help',
      'rich.text': 'למחוק את <b>{branch}</b>?',
      'two.lines': 'ראשון\nשני',
      'product.name': 'Ostrel',
    },
    ja: {
      'files.count': '{count, plural, other {# 個のファイル}}',
      'repo.open': '{name} を開く',
      'plain.text': 'プレーン',
      'note.suffix': ' (バックアップ済み)',
      'remote.help': '`git fetch` を実行してから https://example.test/help を参照してください',
      'rich.text': '<b>{branch}</b> を削除しますか？',
      'two.lines': '一行目\n二行目',
      'product.name': 'Ostrel',
    },
    'zh-CN': {
      'files.count': '{count, plural, other {# 个文件}}',
      'repo.open': '打开 {name}',
      'plain.text': '纯文本',
      'note.suffix': ' （已备份）',
      'remote.help': '运行 `git fetch`，然后查看 https://example.test/help',
      'rich.text': '删除 <b>{branch}</b>？',
      'two.lines': '第一行\n第二行',
      'product.name': 'Ostrel',
    },
  };
  const glossary = { keptNames: ['Ostrel'], englishCopies: {} };

  it.each(Object.keys(sound))('a sound %s catalogue passes', (locale) => {
    expect(catalogueProblems(sound[locale], english, locale, glossary)).toEqual({ failures: [], warnings: [] });
  });

  it.each<[string, string, string, string | undefined, string]>([
    ['a missing id', 'de', 'plain.text', undefined, 'missing'],
    ['a renamed placeholder', 'de', 'repo.open', '{nom} öffnen', 'arguments {nom:plain} instead of English {name:plain}'],
    ['a placeholder turned into a plural', 'de', 'repo.open', '{name, plural, other {#}} öffnen', 'arguments {name:plural}'],
    ['a plural without "other"', 'de', 'files.count', '{count, plural, one {# Datei} =2 {zwei Dateien}}', 'does not parse'],
    [
      'an Arabic plural missing "two"',
      'ar',
      'files.count',
      '{count, plural, zero {لا ملفات} one {ملف واحد} few {# ملفات} many {# ملفًا} other {# ملف}}',
      'plural "count" lacks "two"',
    ],
    ['a Hebrew plural missing "two"', 'he', 'files.count', '{count, plural, one {קובץ אחד} other {# קבצים}}', 'plural "count" lacks "two"'],
    ['a category the locale lacks', 'ja', 'files.count', '{count, plural, one {1 個のファイル} other {# 個のファイル}}', 'has "one", which ja does not have'],
    ['a plural that drops "#" from "other"', 'de', 'files.count', '{count, plural, one {eine Datei} other {mehrere Dateien}}', 'no "#" in "other"'],
    ['a copy of English', 'de', 'plain.text', 'Plain', 'is the English text'],
    ['"l\'{name}" quoting the placeholder', 'fr', 'repo.open', "Ouvrir l'{name}", 'ASCII apostrophe'],
    ['a lost leading blank', 'fr', 'note.suffix', '(sauvegardé)', 'leading blanks "" instead of " "'],
    ['an added trailing blank', 'de', 'plain.text', 'Schlicht ', 'trailing blanks'],
    ['Japanese in zh-CN', 'zh-CN', 'plain.text', 'プレーン', 'holds kana'],
    ['Latin letters in ar', 'ar', 'plain.text', 'Basit', 'holds no Arabic letters'],
    ['Chinese-only text passes in ja, Hangul does not', 'ja', 'plain.text', '평문', 'holds no kana or kanji'],
    ['a translated code span', 'de', 'remote.help', '`git holen` ausführen, dann https://example.test/help lesen', 'code spans differ'],
    ['a changed URL', 'de', 'remote.help', '`git fetch` ausführen, dann https://example.test/hilfe lesen', 'URLs differ'],
    ['a lost tag', 'de', 'rich.text', '{branch} löschen?', 'tags'],
    ['a lost line break', 'de', 'two.lines', 'Erste Zweite', '0 line breaks instead of 1'],
    ['an empty text', 'de', 'plain.text', '  ', 'is empty'],
    ['a direction mark', 'he', 'repo.open', 'פתיחת \u200F{name}', 'direction mark'],
  ])('%s', (_name, locale, id, text, expected) => {
    const catalogue = { ...sound[locale] };
    if (text === undefined) delete catalogue[id];
    else catalogue[id] = text;
    const { failures } = catalogueProblems(catalogue, english, locale, glossary);
    expect(failures.length).toBeGreaterThan(0);
    for (const failure of failures) expect(failure.startsWith(`${locale} ${id}: `), failure).toBe(true);
    expect(
      failures.some((failure) => failure.includes(expected)),
      failures.join('\n'),
    ).toBe(true);
  });

  it('a copy listed with a reason passes; an id English lacks is a warning naming it', () => {
    const catalogue = { ...sound.de, 'plain.text': 'Plain', 'old.unused': 'Alt' };
    expect(catalogueProblems(catalogue, english, 'de', { keptNames: ['Ostrel'], englishCopies: { 'plain.text': 'the same word in German UI' } })).toEqual({
      failures: [],
      warnings: ['de old.unused: not an English id (unused)'],
    });
  });

  it('a copy holding only kept names, code and URLs passes without a reason, in any script', () => {
    const only = {
      ...english,
      'files.count': sound.ja['files.count'],
      'repo.open': sound.ja['repo.open'],
      'plain.text': 'プレーン',
      'note.suffix': sound.ja['note.suffix'],
      'rich.text': sound.ja['rich.text'],
      'two.lines': sound.ja['two.lines'],
    };
    const failures = catalogueProblems(only, english, 'ja', glossary).failures;
    expect(failures).toEqual([
      "ja remote.help: is the English text; translate it or list it in the glossary's englishCopies with a reason",
      'ja remote.help: holds no kana or kanji',
    ]);
  });
});

describe('catalogue and glossary files are read strictly, naming file and id', () => {
  const folder = mkdtempSync(join(tmpdir(), 'catalogue-'));
  afterAll(() => rmSync(folder, { recursive: true, force: true }));
  const write = (name: string, bytes: string | Buffer) => {
    const path = join(folder, name);
    writeFileSync(path, bytes);
    return path;
  };

  it.each<[string, string | Buffer, string]>([
    ['a nested value', '{"a.b": "x", "c.d": {"e": "y"}}', 'x.json: "c.d" is a nested object, not a text'],
    ['a number', '{"a.b": 3}', 'x.json: "a.b" is a number, not a text'],
    ['null', '{"a.b": null}', 'x.json: "a.b" is null, not a text'],
    ['a list', '["a.b"]', 'x.json: not a flat object of texts'],
    ['a repeated key', '{"a.b": "first", "c.d": "x", "a.b": "second"}', 'x.json: "a.b" appears more than once'],
    [
      'bytes that are not UTF-8',
      Buffer.concat([Buffer.from('{"a.b": "ok", "c.d": "caf'), Buffer.from([0xe9]), Buffer.from('"}')]),
      'x.json: not UTF-8 at byte 25 in "c.d"',
    ],
    ['an overlong encoding', Buffer.concat([Buffer.from('{"a.b": "'), Buffer.from([0xc0, 0xaf]), Buffer.from('"}')]), 'x.json: not UTF-8 at byte 9 in "a.b"'],
    ['broken JSON', '{"a.b": "x",, "c.d": "y"}', 'x.json: not valid JSON after "a.b"'],
  ])('%s', (_name, content, expected) => {
    const { catalogue, problems } = readCatalogueFile(write('x.json', content), 'x.json');
    expect(catalogue).toBeUndefined();
    expect(problems.length).toBeGreaterThan(0);
    expect(problems[0]).toContain(expected);
  });

  it('a sound file reads as its object, escapes and all', () => {
    const path = write('ok.json', Buffer.from('{"a.b": "caf\u00e9 \\u00e9\\n", "c.d": "\u65e5\u672c"}', 'utf8'));
    expect(readCatalogueFile(path)).toEqual({ catalogue: { 'a.b': 'café é\n', 'c.d': '日本' }, problems: [] });
  });
});

describe('glossaries', () => {
  const terms = Object.fromEntries(CORE_TERMS.map((term) => [term, { rendering: term, note: 'kept' }]));
  const sound = {
    locale: 'de',
    register: 'Sie',
    punctuation: 'German quotes „…“',
    keptNames: ['Ostrel', 'HEAD'],
    terms,
    englishCopies: { 'a.b': 'a product name' },
  };
  const without = (key: string) => Object.fromEntries(Object.entries(terms).filter(([term]) => term !== key));

  it.each<[string, unknown, string[]]>([
    ['a sound glossary', sound, []],
    ['a missing core term', { ...sound, terms: without('hunk') }, ['g.json: term "hunk" is missing']],
    ['a term without rendering', { ...sound, terms: { ...terms, stash: { rendering: ' ' } } }, ['g.json: term "stash" has no rendering']],
    ['an empty register', { ...sound, register: '' }, ['g.json: "register" is empty']],
    ['no punctuation', { ...sound, punctuation: undefined }, ['g.json: "punctuation" is empty']],
    ['a copy without reason', { ...sound, englishCopies: { 'a.b': '' } }, ['g.json: "a.b" in "englishCopies" has no reason']],
    ['another locale', { ...sound, locale: 'fr' }, ['g.json: "locale" is "fr", not "de"']],
    ['kept names that are not a list', { ...sound, keptNames: 'Ostrel' }, ['g.json: "keptNames" is not a list of names']],
    ['not an object', [], ['g.json: not an object']],
  ])('%s', (_name, glossary, expected) => {
    expect(glossaryProblems('g.json', glossary, 'de')).toEqual(expected);
  });
});

describe('the shipped catalogues', () => {
  it('every message id used in code is in English with the same default', () => {
    const descriptors = descriptorsInTree(source);
    expect(descriptors.length).toBeGreaterThan(10);
    expect(codeProblems(descriptors, ENGLISH_CATALOGUE, SITUATIONAL_IDS)).toEqual([]);
  });

  it('English parses and its plurals are sound', () => {
    expect(translationProblems(ENGLISH_CATALOGUE, ENGLISH_CATALOGUE, 'en')).toEqual([]);
    expect(pluralProblems(ENGLISH_CATALOGUE, 'en')).toEqual([]);
  });

  it('"zz-pseudo" holds exactly the English ids', () => {
    expect(Object.keys(pseudo).sort()).toEqual(Object.keys(ENGLISH_CATALOGUE).sort());
    expect(translationProblems(pseudo, ENGLISH_CATALOGUE, 'en')).toEqual([]);
  });

  it('the English file has no repeated id and is a flat object of texts', () => {
    expect(readCatalogueFile(join(source, 'shared/locale/messages/en.json'), 'en.json').problems).toEqual([]);
  });

  const translations = SUPPORTED_LOCALES.filter((entry) => entry.status === 'complete' && entry.code !== 'en').map((entry) => entry.code);
  for (const code of translations) {
    const file = join(source, 'shared/locale/messages', `${code}.json`);
    const { catalogue, problems } = readCatalogueFile(file, `${code}.json`);
    const landed = catalogue === undefined || Object.keys(catalogue).length > 0;
    if (!landed) {
      it(`${code} has not landed: English shows by the fallback`, () => {
        console.warn(`warning: ${code}.json is empty; the interface shows English in ${code}`);
      });
      continue;
    }
    it(`${code}: every English id, the same structure and texts, translated, in its script, formatting`, () => {
      expect(problems).toEqual([]);
      const glossaryFile = join(source, 'shared/locale/glossaries', `${code}.json`);
      expect(existsSync(glossaryFile), `${code}: glossary ${glossaryFile} is missing`).toBe(true);
      const read = readStrictJson(`glossaries/${code}.json`, readFileSync(glossaryFile));
      expect(read.problems).toEqual([]);
      expect(glossaryProblems(`glossaries/${code}.json`, read.value, code)).toEqual([]);
      const report = catalogueProblems(catalogue!, ENGLISH_CATALOGUE, code, read.value as unknown as Glossary);
      for (const warning of report.warnings) console.warn(`warning: ${warning}`);
      expect(report.failures).toEqual([]);
    });
  }
});
