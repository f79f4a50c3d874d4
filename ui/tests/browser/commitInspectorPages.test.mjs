// The commit inspector on a commit of 100,001 changed files, over a scripted bridge that hands the
// files out a window at a time as the application does: the page asks for a window first and for
// the next ones only as its list is scrolled towards their end, and draws only the rows in view.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, browserSuite, eventually } from './browser.mjs';

const harnessDist = fileURLToPath(new URL('../../build/harness', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/inspector', import.meta.url));
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);
mkdirSync(shots, { recursive: true });
const suite = browserSuite({ harness: harnessDist });

const calls = (page) => page.evaluate(() => window.inspectorSheet.calls.map((call) => [call.filesOffset ?? 0, call.filesLimit ?? 0]));
const rowPaths = (page) =>
  page.evaluate(() => [...document.querySelectorAll('[data-index]')].map((row) => row.textContent).filter((text) => /f\d{6}\.c/.test(text)));

describe('commit inspector on a huge commit', () => {
  it('asks for the files a window at a time as the list scrolls', async () => {
    const { page } = await suite.open({ viewport: { width: 1000, height: 800 } });
    await page.goto(`${suite.harness.origin}/?sheet=inspector&view=list`);
    await page.waitForFunction(() => document.body.dataset.inspectorSheet === 'ready');
    assert.ok(
      (
        await eventually(
          () => rowPaths(page),
          (rows) => rows.length > 0,
        )
      ).length > 0,
      'the first rows are drawn',
    );
    const first = await calls(page);
    assert.equal(first.length, 1, JSON.stringify(first));
    assert.equal(first[0][0], 0);
    const page0 = first[0][1];
    assert.ok(page0 > 0 && page0 < 100_001, `a bounded first window, not the whole list: ${page0}`);
    assert.ok((await rowPaths(page)).length < 200, 'only the rows in view are drawn');

    // Scrolled to the end of what is loaded: the next window is asked for, from where it ends.
    const scroller = page.locator('[data-index]').first().locator('xpath=ancestor::div[contains(@class,"overflow-auto")][1]');
    for (let round = 1; round <= 3; round++) {
      await scroller.evaluate((element) => (element.scrollTop = element.scrollHeight));
      const asked = await eventually(
        () => calls(page),
        (seen) => seen.length === round + 1,
      );
      assert.equal(asked.length, round + 1, JSON.stringify(asked));
      assert.equal(asked[round][0], round * page0, JSON.stringify(asked));
    }
    // The rows of the last window are there to see at its end.
    const last = `f${String(4 * page0 - 1).padStart(6, '0')}.c`;
    await scroller.evaluate((element) => (element.scrollTop = element.scrollHeight));
    assert.ok(
      (
        await eventually(
          () => rowPaths(page),
          (rows) => rows.some((text) => text.includes(last)),
        )
      ).some((text) => text.includes(last)),
      last,
    );
    await page.screenshot({ path: `${shots}/huge-commit-scrolled.png` });
    const asked = await eventually(
      () => calls(page),
      (seen) => seen.length === 5,
    );
    // Scrolling back up asks for nothing again.
    await scroller.evaluate((element) => (element.scrollTop = 0));
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.deepEqual(await calls(page), asked);
  });

  it('in the tree view, asks for more only when its rows near their end', async () => {
    const { page } = await suite.open({ viewport: { width: 1000, height: 800 } });
    await page.goto(`${suite.harness.origin}/?sheet=inspector&view=tree`);
    await page.waitForFunction(() => document.body.dataset.inspectorSheet === 'ready');
    // A hundred collapsed folders: the rows end at once, so one more window comes, then no more.
    await eventually(
      () => calls(page),
      (seen) => seen.length >= 2,
      10_000,
    );
    await new Promise((resolve) => setTimeout(resolve, 300));
    const asked = await calls(page);
    assert.equal(asked.length, 2, JSON.stringify(asked));
    assert.equal(asked[1][0], asked[0][1]);
  });
});
