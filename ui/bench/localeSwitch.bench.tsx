// Locale switch cost, run by hand: `npx vitest bench --run bench/localeSwitch.bench.tsx`.
// A stage of 2,000 labelled rows switches en -> zz-pseudo -> ar (catalogue checked and merged,
// then every text re-rendered), against a fresh mount of the same stage. Target: a switch costs at
// most 1.5 times a fresh mount.
// The second stage shows 2,000 real message ids and switches en -> ja -> ar with the shipped
// catalogues (a locale whose catalogue is still empty shows English, as the page does).
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { IntlProvider, useIntl } from 'react-intl';
import { bench, describe } from 'vitest';
import { ENGLISH_CATALOGUE, parseMessage, usableEntries } from '../src/shared/locale/catalogues';
import { pseudoCatalogue } from '../src/shared/locale/pseudoLocale';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const ROWS = 2_000;
const ids = Array.from({ length: ROWS }, (_, index) => `bench.row.r${index}`);
const english = Object.fromEntries(ids.map((id, index) => [id, `Row ${index} label in {repo}`]));
const catalogues: Record<string, Record<string, string>> = {
  en: english,
  'zz-pseudo': pseudoCatalogue(english),
  ar: Object.fromEntries(ids.map((id, index) => [id, `الصف ${index} في {repo}`])),
};

function Stage() {
  const intl = useIntl();
  return (
    <ul>
      {ids.map((id) => (
        <li key={id}>
          {intl.formatMessage({ id }, { repo: 'app' })} <span dir="ltr">src/{id}.ts</span>
        </li>
      ))}
    </ul>
  );
}

function show(root: Root, locale: string) {
  const messages = locale === 'en' ? english : { ...english, ...usableEntries(catalogues[locale], locale) };
  act(() =>
    root.render(
      <IntlProvider locale={locale} messages={messages} onError={() => {}}>
        <Stage />
      </IntlProvider>,
    ),
  );
}

function expectAllChanged(container: HTMLElement, marker: string) {
  const rows = container.querySelectorAll('li');
  if (rows.length !== ROWS || !Array.from(rows).every((row) => row.textContent!.includes(marker))) throw new Error(`not every row shows ${marker}`);
}

describe('locale switch on 2,000 rows', () => {
  bench('fresh mount', () => {
    const container = document.createElement('div');
    const root = createRoot(container);
    show(root, 'en');
    expectAllChanged(container, 'Row');
    act(() => root.unmount());
  });

  const container = document.createElement('div');
  const root = createRoot(container);
  show(root, 'en');
  let next = 0;
  bench('switch (en -> zz-pseudo -> ar -> en ...)', () => {
    const locale = ['zz-pseudo', 'ar', 'en'][next++ % 3];
    show(root, locale);
    expectAllChanged(container, locale === 'zz-pseudo' ? '[!!' : locale === 'ar' ? 'الصف' : 'Row');
  });
});

// ---- The shipped catalogues ----

const realIds = Object.keys(ENGLISH_CATALOGUE).slice(0, ROWS);

/** Sample values for every placeholder and tag of a message: counts for plurals, text otherwise. */
function sampleValues(text: string): Record<string, unknown> {
  const values: Record<string, unknown> = {};
  const visit = (nodes: readonly { type: number; value?: unknown; options?: Record<string, { value: unknown[] }>; children?: unknown[] }[]) => {
    for (const node of nodes) {
      if (node.type >= 1 && node.type <= 6 && typeof node.value === 'string')
        values[node.value] = node.type === 6 || node.type === 2 ? 3 : node.type === 5 ? 'other' : 'app';
      if (node.type === 8) {
        values[String(node.value)] = (chunks: unknown[]) => chunks.join('');
        visit((node.children ?? []) as never);
      }
      if (node.options) for (const option of Object.values(node.options)) visit(option.value as never);
    }
  };
  visit(parseMessage(text, 'en') as never);
  return values;
}
const realValues = Object.fromEntries(realIds.map((id) => [id, sampleValues(ENGLISH_CATALOGUE[id])]));
const messagesDir = join(dirname(fileURLToPath(import.meta.url)), '../src/shared/locale/messages');
const shipped = (code: string): Record<string, string> => JSON.parse(readFileSync(join(messagesDir, `${code}.json`), 'utf8'));
const realCatalogues: Record<string, Record<string, string>> = { ja: shipped('ja'), ar: shipped('ar') };
const SCRIPT: Record<string, RegExp> = { ja: /[\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Han}]/u, ar: /\p{Script=Arabic}/u };

function RealStage() {
  const intl = useIntl();
  return (
    <ul>
      {realIds.map((id) => (
        <li key={id}>{intl.formatMessage({ id }, realValues[id] as never)}</li>
      ))}
    </ul>
  );
}

function showReal(root: Root, locale: string) {
  const messages = locale === 'en' ? ENGLISH_CATALOGUE : { ...ENGLISH_CATALOGUE, ...usableEntries(realCatalogues[locale], locale) };
  act(() =>
    root.render(
      <IntlProvider locale={locale} messages={messages} onError={() => {}}>
        <RealStage />
      </IntlProvider>,
    ),
  );
}

/** Most rows show the locale's script once its catalogue has landed (names and codes stay as written). */
function expectLocaleShown(container: HTMLElement, locale: string) {
  const rows = Array.from(container.querySelectorAll('li'));
  if (rows.length !== ROWS) throw new Error(`${rows.length} rows, not ${ROWS}`);
  if (locale === 'en' || Object.keys(realCatalogues[locale]).length === 0) return;
  const shown = rows.filter((row) => SCRIPT[locale].test(row.textContent ?? '')).length;
  if (shown < ROWS * 0.9) throw new Error(`only ${shown} of ${ROWS} rows show ${locale}`);
}

describe('locale switch on 2,000 real messages (shipped ja and ar catalogues)', () => {
  bench('fresh mount', () => {
    const container = document.createElement('div');
    const root = createRoot(container);
    showReal(root, 'en');
    expectLocaleShown(container, 'en');
    act(() => root.unmount());
  });

  const container = document.createElement('div');
  const root = createRoot(container);
  showReal(root, 'en');
  let next = 0;
  bench('switch (en -> ja -> ar -> en ...)', () => {
    const locale = ['ja', 'ar', 'en'][next++ % 3];
    showReal(root, locale);
    expectLocaleShown(container, locale);
  });
});
