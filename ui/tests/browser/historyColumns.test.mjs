// Every column label of the history stands over its column, left to right and right to left, and
// nothing in the history or the commit inspector is cut off or runs past its pane, in English,
// Arabic and German at 1024×700 and 1440×900. Screenshots land in build/screenshots/columns.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, it as nodeIt } from 'node:test';
import { TEST_LIMIT_MS, browserSuite, settled } from './browser.mjs';
import { directionOf, inspectView, measureColumns, pastEdges } from './layoutChecks.mjs';

const harnessDist = fileURLToPath(new URL('../../build/harness', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/columns', import.meta.url));
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);
mkdirSync(shots, { recursive: true });

const suite = browserSuite({ harness: harnessDist });
const LOCALES = ['en', 'ar', 'de'];
const SIZES = [
  { width: 1024, height: 700 },
  { width: 1440, height: 900 },
];

describe('history columns and inspector layout', () => {
  it('each header label over its column, no hash label without a hash column, nothing clipped', async () => {
    const problems = [];
    for (const locale of LOCALES) {
      for (const viewport of SIZES) {
        const name = `${locale}-${viewport.width}x${viewport.height}`;
        const { page } = await suite.open({ viewport });
        await page.goto(`${suite.harness.origin}/?sheet=history&locale=${locale}`);
        await page.waitForFunction(() => document.body.dataset.historySheet === 'ready');
        await page.locator('[data-testid="commit-summary"]').nth(2).click();
        await settled(page);
        await page.screenshot({ path: `${shots}/history-${name}.png` });
        assert.equal(await page.evaluate(() => document.documentElement.dir), directionOf(locale));
        const seen = await page.evaluate(measureColumns);
        if (seen.labels.includes('hash')) problems.push(`${name}: a hash label over no hash column`);
        for (const [column, header, body] of seen.pairs) {
          if (!header) continue;
          if (!body) {
            problems.push(`${name}: "${column}" labels no column in the rows`);
            continue;
          }
          if (header[0] < body[0] - 1 || header[1] > body[1] + 1) problems.push(`${name}: "${column}" header at ${header} over its column at ${body}`);
        }
        for (const column of ['refs', 'graph', 'author', 'date', 'timeline'])
          if (!seen.pairs.find(([key]) => key === column)[1]) problems.push(`${name}: no "${column}" label`);
        const view = await page.evaluate(inspectView);
        for (const element of view.clipped) problems.push(`${name}: clipped ${element}`);
        if (view.pageScroll) problems.push(`${name}: the page scrolls sideways (${view.pageScroll})`);
      }
    }
    assert.deepEqual(problems, []);
  });

  it('the commit inspector in a narrow dock: a long ref, the safety card and the dates wrap inside it', async () => {
    const problems = [];
    for (const locale of LOCALES) {
      for (const viewport of SIZES) {
        // The dock at its least width in a small window, and at its floor.
        for (const width of [200, 300]) {
          const name = `${locale}-${viewport.width}x${viewport.height}-${width}`;
          const { page } = await suite.open({ viewport });
          await page.goto(`${suite.harness.origin}/?sheet=inspector&refs=long&width=${width}&locale=${locale}`);
          await page.waitForFunction(() => document.body.dataset.inspectorSheet === 'ready');
          await page.getByTestId('safety-card').waitFor();
          await settled(page);
          await page.screenshot({ path: `${shots}/inspector-${name}.png` });
          const ref = page.getByText('refs/remotes/origin/pr/2329/merge', { exact: true });
          const whole = await ref.evaluate((node) => {
            const range = document.createRange();
            range.selectNodeContents(node);
            const text = range.getBoundingClientRect();
            const dock = document.querySelector('[data-testid="inspector-dock"]').getBoundingClientRect();
            return text.left >= dock.left - 1 && text.right <= dock.right + 1;
          });
          if (!whole) problems.push(`${name}: the long ref runs past the dock`);
          for (const element of await page.evaluate(pastEdges, '[data-testid="inspector-dock"]')) problems.push(`${name}: past the dock: ${element}`);
          const view = await page.evaluate(inspectView);
          for (const element of view.clipped) problems.push(`${name}: clipped ${element}`);
        }
      }
    }
    assert.deepEqual(problems, []);
  });
});
