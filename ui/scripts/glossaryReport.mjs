// Lists, per locale, the messages whose English text holds a glossary term while the translation
// lacks that term's chosen rendering: a reading list for checking terms by hand, not a test.
//   node scripts/glossaryReport.mjs [locale …] [--messages DIR] [--glossaries DIR] [--summary]
// Defaults: every locale with a glossary, catalogues from src/shared/locale/messages, glossaries from
// src/shared/locale/glossaries. Inflected forms pass loosely: each word of the rendering matches by the
// start of its stem, case-insensitively.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const ui = fileURLToPath(new URL('..', import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  const [, value] = args.splice(at, 2);
  return value;
};
const messagesDir = option('--messages', join(ui, 'src/shared/locale/messages'));
const glossariesDir = option('--glossaries', join(ui, 'src/shared/locale/glossaries'));
const summaryOnly = args.includes('--summary');
const chosen = args.filter((arg) => !arg.startsWith('--'));

const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));
const english = readJson(join(messagesDir, 'en.json'));
const locales =
  chosen.length > 0
    ? chosen
    : existsSync(glossariesDir)
      ? readdirSync(glossariesDir)
          .filter((name) => name.endsWith('.json'))
          .map((name) => name.slice(0, -5))
          .sort()
      : [];

const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** The words a reader sees: no placeholders, plural syntax, tags, code spans or URLs. */
function prose(text) {
  return text
    .replace(/`[^`\n]*`/g, ' ')
    .replace(/https?:\/\/\S+/g, ' ')
    .replace(/<\/?[A-Za-z0-9_]+>/g, ' ')
    .replace(/\{\s*[A-Za-z0-9_]+\s*(,\s*(plural|select|selectordinal|number)\s*,?)?\s*\}?/g, ' ')
    .replace(/(^|[\s{}])(zero|one|two|few|many|other|=\d+)\s*\{/g, ' ')
    .replace(/[{}#]/g, ' ');
}

/** English occurrences of a term, with the usual endings (branches, staged, pushing). */
const termPattern = (term) => new RegExp(`(?<![\\p{L}-])${escapeRegExp(term).replace(/\\?[- ]/g, '[- ]')}[a-z]{0,3}(?![\\p{L}])`, 'giu');

const SPACED_SCRIPT = /^[\p{Script=Latin}\p{Script=Greek}\p{Script=Cyrillic}\p{Script=Hebrew}\p{Script=Arabic}\p{Script=Hangul}\s\-’'.]+$/u;

// Hebrew final letters take their medial form inside a longer word (ענף, ענפים).
const FINAL_FORMS = { ך: 'כ', ם: 'מ', ן: 'נ', ף: 'פ', ץ: 'צ' };
const medial = (text) => text.replace(/[ךםןףץ]/g, (letter) => FINAL_FORMS[letter]);

/** Whether a translation shows a rendering: each word by the start of its stem, or CJK text whole. */
function holdsRendering(translation, rendering) {
  const lowered = medial(translation.toLocaleLowerCase());
  return rendering
    .split(/\s*[/;|]\s*/)
    .filter(Boolean)
    .some((alternative) => {
      const wanted = medial(alternative.toLocaleLowerCase().trim());
      if (!SPACED_SCRIPT.test(wanted)) return lowered.includes(wanted);
      return wanted.split(/\s+/).every((word) => {
        const letters = [...word];
        const stem = letters.length >= 5 ? letters.slice(0, Math.max(4, letters.length - 2)).join('') : word;
        return lowered.includes(stem);
      });
    });
}

let exitCode = 0;
for (const locale of locales) {
  const cataloguePath = join(messagesDir, `${locale}.json`);
  const glossaryPath = join(glossariesDir, `${locale}.json`);
  if (!existsSync(cataloguePath) || !existsSync(glossaryPath)) {
    console.log(`## ${locale}: no ${existsSync(cataloguePath) ? 'glossary' : 'catalogue'}\n`);
    exitCode = 1;
    continue;
  }
  const catalogue = readJson(cataloguePath);
  const glossary = readJson(glossaryPath);
  if (Object.keys(catalogue).length === 0) {
    console.log(`## ${locale}: catalogue not landed (empty)\n`);
    continue;
  }
  // Longer terms first, and their matches blanked, so "force push" is not also counted as "push".
  const terms = Object.entries(glossary.terms ?? {}).sort(([a], [b]) => b.length - a.length);
  const lacking = new Map(terms.map(([term]) => [term, []]));
  for (const [id, englishText] of Object.entries(english)) {
    const translation = catalogue[id];
    if (typeof translation !== 'string' || Object.hasOwn(glossary.englishCopies ?? {}, id)) continue;
    let rest = prose(englishText);
    const shown = prose(translation);
    for (const [term, { rendering }] of terms) {
      const pattern = termPattern(term);
      if (!pattern.test(rest)) continue;
      rest = rest.replace(pattern, ' ');
      if (!holdsRendering(shown, rendering)) lacking.get(term).push({ id, englishText, translation });
    }
  }
  const total = [...lacking.values()].reduce((sum, list) => sum + list.length, 0);
  console.log(`## ${locale}: ${total} messages lack a glossary rendering`);
  for (const [term, list] of [...lacking].sort(([a], [b]) => a.localeCompare(b))) {
    if (list.length === 0) continue;
    console.log(`### "${term}" → "${glossary.terms[term].rendering}": ${list.length}`);
    if (summaryOnly) continue;
    for (const { id, englishText, translation } of list) {
      console.log(`- ${id}\n    en: ${JSON.stringify(englishText)}\n    ${locale}: ${JSON.stringify(translation)}`);
    }
  }
  console.log('');
}
process.exitCode = exitCode;
