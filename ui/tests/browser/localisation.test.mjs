// Locales on the built page and the test page: the pseudo-locale on every stage, switching
// direction, data kept left to right in right-to-left locales, plug-in catalogues, review sheets.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, browserSuite, catalogueText } from './browser.mjs';

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const harnessDist = fileURLToPath(new URL('../../build/harness', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots', import.meta.url));

const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

mkdirSync(shots, { recursive: true });
const suite = browserSuite({
  app: dist,
  harness: [harnessDist, { routes: { '/plugins/lens/locales/de.json': { body: JSON.stringify({ title: 'Linse vom Server', note: { not: 'text' } }) } } }],
});
const open = suite.open;

const withPlugins = (page, plugins) =>
  page.addInitScript((list) => {
    window.__OSTREL_PLUGINS__ = list;
  }, plugins);

async function gotoSheet(page, sheet, locale) {
  await page.goto(`${suite.harness.origin}/?sheet=${sheet}${locale ? `&locale=${locale}` : ''}`);
  await page.waitForFunction(() => document.body.dataset.harnessReady === 'true');
  await page.locator(`[data-sheet="${sheet}"]`).waitFor();
}

/** Every visible text of the page, trimmed; text marked translate="no" (locale names, data) is left out. */
const visibleTexts = (page) =>
  page.evaluate(() => {
    const texts = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent.trim();
      if (text && node.parentElement?.checkVisibility() && !node.parentElement.closest('[translate="no"]')) texts.push(text);
    }
    return texts;
  });

describe('pseudo-locale on the built page', () => {
  it('wraps every text of every stage and leaves the stored choice alone', async () => {
    const { page } = await open({ storage: { 'ostrel.locale': 'de' } });
    for (const mode of ['code', 'review', 'ops', 'security', 'fleet', 'settings']) {
      await page.goto(`${suite.app.origin}/`);
      await page.evaluate((active) => localStorage.setItem('ostrel-layout', JSON.stringify({ state: { activeMode: active }, version: 0 })), mode);
      await page.goto(`${suite.app.origin}/?locale=zz-pseudo`);
      await page.locator('[data-stage]').waitFor({ state: 'attached' });
      const unwrapped = (await visibleTexts(page)).filter((text) => !/^\[!! [\s\S]* !!\]$/.test(text));
      assert.deepEqual(unwrapped, [], mode);
      assert.equal(await page.evaluate(() => localStorage.getItem('ostrel.locale')), 'de');
      if (mode === 'code') await page.screenshot({ path: `${shots}/stage-zz-pseudo.png` });
    }
  });

  it('ignores a locale parameter that is markup', async () => {
    const { page } = await open({});
    await page.goto(`${suite.app.origin}/?locale=${encodeURIComponent('<script>alert(1)</script>')}`);
    await page.locator('[data-stage]').waitFor({ state: 'attached' });
    assert.equal(await page.evaluate(() => document.documentElement.dir), 'ltr');
    assert.equal(await page.evaluate(() => localStorage.getItem('ostrel.locale')), null);
  });
});

describe('switching locales', () => {
  const lens = {
    id: 'lens',
    messages: {
      en: { title: 'Lens' },
      ar: { title: 'عدسة', 'app.security.nav.hooks': 'الخطافات' },
      de: { title: 'Linse', 'app.security.nav.hooks': 'Haken' },
    },
  };

  it('turns the direction and every text together, and a theme switch keeps the direction', async () => {
    const { page } = await open({});
    await withPlugins(page, [lens]);
    await gotoSheet(page, 'data', 'en');
    await page.getByText('Lens', { exact: true }).waitFor();
    // What the page shows at the moment the direction changes.
    await page.evaluate(() => {
      window.__atDirection = [];
      new MutationObserver(() => {
        window.__atDirection.push({
          dir: document.documentElement.dir,
          title: document.querySelector('[data-testid="plugin-title"]').textContent,
          hooks: document.querySelector('[data-sample="0"]').textContent.split(':')[0],
        });
      }).observe(document.documentElement, { attributes: true, attributeFilter: ['dir'] });
    });
    const step = async (action, expectedDir) => {
      const before = await page.evaluate(() => window.__atDirection.length);
      await page.evaluate(action);
      await page.waitForFunction((count) => window.__atDirection.length > count, before);
      assert.equal(await page.evaluate(() => document.documentElement.dir), expectedDir);
      return page.evaluate(() => window.__atDirection.at(-1));
    };
    assert.deepEqual(await step(() => window.harness.setLocale('ar'), 'rtl'), { dir: 'rtl', title: 'عدسة', hooks: 'الخطافات' });
    assert.deepEqual(await step(() => window.harness.setLocale('de'), 'ltr'), { dir: 'ltr', title: 'Linse', hooks: 'Haken' });
    assert.deepEqual(await step(() => window.harness.setLocale('he'), 'rtl'), {
      dir: 'rtl',
      title: 'Lens',
      hooks: catalogueText('he', 'app.security.nav.hooks'),
    });
    await page.evaluate(() => window.harness.setTheme('dark'));
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
    assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
    assert.equal(await page.evaluate(() => localStorage.getItem('ostrel.locale')), 'he');
  });
});

describe('data in right-to-left locales', () => {
  /** Left edges of each character of the element's text, in logical order. */
  const glyphEdges = (page, selector) =>
    page.evaluate((query) => {
      const text = document.querySelector(query).firstChild;
      const edges = [];
      for (let index = 0; index < text.length; index += 1) {
        if (text.data[index] === '\u202E' || text.data[index] === ' ') continue;
        const range = document.createRange();
        range.setStart(text, index);
        range.setEnd(text, index + 1);
        edges.push(range.getClientRects()[0].left);
      }
      return edges;
    }, selector);
  const increasing = (edges) => edges.every((edge, index) => index === 0 || edge > edges[index - 1]);

  for (const locale of ['ar', 'he']) {
    it(`${locale}: paths, counts and code read left to right; a name with U+202E reverses nothing after it`, async () => {
      const { page } = await open({});
      await gotoSheet(page, 'data', locale);
      assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
      for (const index of [0, 1, 2]) assert.ok(increasing(await glyphEdges(page, `[data-data="${index}"]`)), `sample ${index}`);
      const name = await glyphEdges(page, '[data-data="3"]');
      assert.ok(increasing(name.slice(0, 6)), 'the name up to the override');
      for (const index of [0, 1, 2, 3]) assert.ok(increasing(await glyphEdges(page, `[data-after="${index}"]`)), `after sample ${index}`);
      // The same code without isolation is reordered by the page direction: the check can fail.
      await page.evaluate(() => {
        const raw = document.createElement('p');
        raw.id = 'raw';
        raw.textContent = 'foo(a, b);';
        document.querySelector('[data-sheet]').append(raw);
      });
      assert.ok(!increasing(await glyphEdges(page, '#raw')));
      await page.evaluate(() => document.querySelector('#raw').remove());
      await page.screenshot({ path: `${shots}/data-${locale}.png` });
    });
  }
});

describe('plug-in catalogues on the page', () => {
  it('uses the catalogue served under /plugins; an assets address on another host is skipped', async () => {
    const session = await open({});
    const { page, violations } = session;
    await withPlugins(page, [{ id: 'elsewhere', assetsBaseUrl: 'http://localhost:9/elsewhere' }, { id: 'lens' }, { id: 'html-fallback' }, 'junk']);
    await gotoSheet(page, 'data', 'de');
    await page.getByText('Linse vom Server', { exact: true }).waitFor();
    assert.equal(await page.getByText('Hooks', { exact: false }).first().isVisible(), true);
    // The blocked fetches of the other host are the only policy violations allowed.
    assert.ok(violations.length > 0 && violations.every((line) => line.includes('localhost:9')), violations.join('\n'));
    violations.length = 0;
    await page.screenshot({ path: `${shots}/data-zz-plugin-de.png` });
  });
});

describe('review sheets', () => {
  it('icons and avatars, light and dark', async () => {
    const { page } = await open({});
    await gotoSheet(page, 'icons');
    assert.equal(await page.locator('[data-sheet="icons"] svg').count(), 67 + 10);
    await page.locator('[data-sheet="icons"]').screenshot({ path: `${shots}/icons-light.png` });
    await page.evaluate(() => window.harness.setTheme('dark'));
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
    await page.locator('[data-sheet="icons"]').screenshot({ path: `${shots}/icons-dark.png` });
  });

  it('the data sheet in the pseudo-locale', async () => {
    const { page } = await open({});
    await gotoSheet(page, 'data', 'zz-pseudo');
    await page.getByText('[!! Hóóks•• !!]', { exact: false }).first().waitFor();
    await page.screenshot({ path: `${shots}/data-zz-pseudo.png` });
  });
});
