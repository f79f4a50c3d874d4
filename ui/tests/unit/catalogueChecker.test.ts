// Every catalogue the page ships must pass these checks. Translations not written yet (an empty
// catalogue) are skipped.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import pseudo from 'virtual:zz-pseudo-catalogue';
import { ENGLISH_CATALOGUE } from '../../src/locale/catalogues';
import { SUPPORTED_LOCALES } from '../../src/locale/locales';
import { codeProblems, descriptorsInSource, descriptorsInTree, pluralProblems, translationProblems } from './catalogueChecks';

const source = join(dirname(fileURLToPath(import.meta.url)), '../../src');
const readTranslation = (code: string): Record<string, unknown> =>
  JSON.parse(readFileSync(join(source, 'locale/messages', `${code}.json`), 'utf8'));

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
    ['a sound translation', { 'files.count': '{count, plural, one {# Datei} other {# Dateien}}', 'repo.open': '{name} öffnen', 'plain.text': 'Schlicht' }, 'de', []],
    ['a missing id', { 'files.count': '{count, plural, one {# Datei} other {# Dateien}}', 'repo.open': '{name} öffnen' }, 'de', ['plain.text: missing']],
    ['a renamed placeholder', { 'files.count': '{count, plural, one {# Datei} other {# Dateien}}', 'repo.open': '{nom} öffnen', 'plain.text': 'x' }, 'de', ['repo.open: placeholders {nom} instead of {name}']],
    ['syntax that does not parse', { 'files.count': '{count, plural, one {# Datei}', 'repo.open': '{name}', 'plain.text': 'x' }, 'de', ['files.count: does not parse']],
    ['a value that is not text', { 'files.count': '{count, plural, one {# Datei} other {# Dateien}}', 'repo.open': '{name}', 'plain.text': 7 }, 'de', ['plain.text: not text']],
    ['a plural without other', { 'files.count': '{count, plural, one {# Datei} =2 {zwei}}', 'repo.open': '{name}', 'plain.text': 'x' }, 'de', ['files.count: does not parse']],
    ['a category the locale lacks', { 'files.count': '{count, plural, one {# ファイル} other {# ファイル}}', 'repo.open': '{name}', 'plain.text': 'x' }, 'ja', ['files.count: "one" is no plural category of ja']],
  ])('%s', (_name, translation, locale, expected) => {
    expect(translationProblems(translation, english, locale)).toEqual(expected);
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

  const translations = SUPPORTED_LOCALES.filter((entry) => entry.status === 'complete' && entry.code !== 'en').map((entry) => entry.code);
  for (const code of translations) {
    const translation = readTranslation(code);
    it.skipIf(Object.keys(translation).length === 0)(`${code} has every English id, the same placeholders, valid ICU and sound plurals`, () => {
      expect(translationProblems(translation, ENGLISH_CATALOGUE, code)).toEqual([]);
    });
  }
});
