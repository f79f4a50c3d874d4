// Plural messages in Chromium, in Arabic and Hebrew (and German for contrast): each count shows the
// form that Node's own Intl.PluralRules selects for the locale, with "#" in the locale's digits.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, browserSuite } from './browser.mjs';

const require = createRequire(import.meta.url);
const { parse } = require('@formatjs/icu-messageformat-parser');

const harnessDist = fileURLToPath(new URL('../../build/harness', import.meta.url));
const messages = fileURLToPath(new URL('../../src/shared/locale/messages', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots', import.meta.url));
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

const VALUES = { remoteName: 'origin', operation: 'merge', sessions: 'cli-1' };
const readCatalogue = (code) => {
  const path = `${messages}/${code}.json`;
  return existsSync(path) ? JSON.parse(readFileSync(path, 'utf8')) : {};
};

/** A message as the locale's rules render it: an exact "=n" form first, else the selected category, else "other". */
function render(nodes, locale, count, values) {
  return nodes
    .map((node) => {
      switch (node.type) {
        case 0:
          return node.value;
        case 1:
          return String(values[node.value]);
        case 7:
          return new Intl.NumberFormat(locale).format(count);
        case 6: {
          const options = node.options;
          const key = options[`=${count}`]
            ? `=${count}`
            : options[new Intl.PluralRules(locale).select(count)]
              ? new Intl.PluralRules(locale).select(count)
              : 'other';
          return render(options[key].value, locale, count, values);
        }
        case 8:
          return render(node.children, locale, count, values);
        default:
          throw new Error(`unexpected element ${node.type}`);
      }
    })
    .join('');
}

const suite = browserSuite({ harness: harnessDist });

describe('plural messages in Chromium', () => {
  for (const locale of ['ar', 'he', 'de']) {
    it(`${locale}: every plural message at 0, 1, 2, 3, 11 and 100 reads as Intl.PluralRules selects`, async () => {
      const { page, pageErrors } = await suite.open();
      await page.goto(`${suite.harness.origin}/?sheet=plurals&locale=${locale}`);
      await page.locator('[data-sheet="plurals"] [data-plural]').first().waitFor();
      const shown = await page
        .locator('[data-plural]')
        .evaluateAll((rows) => rows.map((row) => [row.dataset.plural, Number(row.dataset.count), row.textContent]));
      const english = readCatalogue('en');
      const translated = readCatalogue(locale);
      assert.ok(shown.length >= 6, 'the sheet lists plural messages');
      for (const [id, count, text] of shown) {
        const source = typeof translated[id] === 'string' ? translated[id] : english[id];
        assert.equal(text, render(parse(source), locale, count, { ...VALUES, count }), `${locale} ${id} at ${count}`);
      }
      // Arabic uses all six categories over these counts: the test reads each of them.
      const categories = new Set([0, 1, 2, 3, 11, 100].map((count) => new Intl.PluralRules(locale).select(count)));
      if (locale === 'ar') assert.deepEqual([...categories].sort(), ['few', 'many', 'one', 'other', 'two', 'zero']);
      assert.equal(await page.evaluate(() => document.documentElement.dir), locale === 'de' ? 'ltr' : 'rtl');
      await page.screenshot({ path: `${shots}/plurals-${locale}.png`, fullPage: true });
      assert.deepEqual(pageErrors, []);
    });
  }
});
