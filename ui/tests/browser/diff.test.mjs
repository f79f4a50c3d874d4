// The diff panel on the test page over a scripted bridge: hunk sections, the actions they send,
// the stale-patch refusal, and how the lines read in light, dark and right-to-left pages.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, browserSuite } from './browser.mjs';

const harnessDist = fileURLToPath(new URL('../../build/harness', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots', import.meta.url));
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

mkdirSync(shots, { recursive: true });
const suite = browserSuite({ harness: harnessDist }, { checkPageErrors: false });

async function openDiffSheet(locale, query = '') {
  const session = await suite.open({});
  const { page } = session;
  await page.goto(`${suite.harness.origin}/?sheet=diff${locale ? `&locale=${locale}` : ''}${query}`);
  await page.waitForFunction(() => document.body.dataset.harnessReady === 'true');
  await page.locator('[data-testid="hunk-section"]').first().waitFor();
  return page;
}

// Only what acts on the repository: reads (diffs, configuration) are left out.
const actionCalls = (page) => page.evaluate(() => window.diffSheet.calls.filter((call) => /^rpc_(stage|unstage|discard)/.test(call.name)));

describe('diff panel', () => {
  it('stages the hunk shown, refuses one that changed outside, and shows file text as text', async () => {
    const page = await openDiffSheet();
    assert.equal(await page.locator('[data-testid="hunk-section"]').count(), 2);
    assert.equal(await page.locator('[data-testid="change-group"]').count(), 2);
    assert.equal(await page.locator('img').count(), 0);
    assert.ok((await page.locator('[data-testid="diff-panel"]').innerText()).includes('<img src=x onerror=alert(1)>'));
    await page.screenshot({ path: `${shots}/diff-panel-light.png` });

    await page.getByRole('button', { name: 'Stage hunk' }).nth(1).click();
    await page.getByText('Hunk staged.').waitFor();
    assert.deepEqual(await actionCalls(page), [
      { name: 'rpc_stage_hunk', args: { repoId: 'sheet', path: 'src/main.c', hunkIndex: 1, oldStart: 30, newStart: 30 } },
    ]);

    await page.evaluate(() => {
      window.diffSheet.nextDiff = [
        {
          old_start: 1,
          old_lines: 1,
          new_start: 1,
          new_lines: 1,
          ops: [
            { kind: 3, value: 'int main() {' },
            { kind: 2, value: 'int main(void) {' },
          ],
        },
      ];
    });
    await page.getByRole('button', { name: 'Stage change' }).first().click();
    await page.getByRole('dialog').waitFor();
    assert.equal((await actionCalls(page)).length, 1, 'nothing sent for a hunk that changed');
    assert.equal(await page.locator('[data-testid="hunk-section"]').count(), 1);
    await page.screenshot({ path: `${shots}/diff-panel-stale.png` });
    await page.keyboard.press('Escape');
    await page.getByRole('dialog').waitFor({ state: 'detached' });

    await page.evaluate(() => window.harness.setTheme('dark'));
    await page.getByRole('button', { name: 'Unified' }).click();
    await page.locator('[data-diff-mode="unified"]').first().waitFor();
    await page.screenshot({ path: `${shots}/diff-panel-dark-unified.png` });
  });

  it('draws a long diff a window at a time and stages the last hunk by its own index and starts', async () => {
    const page = await openDiffSheet(undefined, '&hunks=300');
    const drawn = await page.locator('[data-testid="hunk-section"]').count();
    assert.ok(drawn > 0 && drawn < 300, `only the visible hunks are drawn (${drawn})`);
    await page.getByTestId('diff-scroll').evaluate((scroller) => (scroller.scrollTop = scroller.scrollHeight));
    const last = page.locator('[data-testid="hunk-section"][data-hunk-index="299"]');
    await last.waitFor();
    assert.equal(await last.locator('code').innerText(), '@@ -2993,7 +2993,7 @@');
    await page.screenshot({ path: `${shots}/diff-panel-long-end.png` });
    await last.getByRole('button', { name: 'Stage hunk' }).click();
    await page.getByText('Hunk staged.').waitFor();
    assert.deepEqual(await actionCalls(page), [
      { name: 'rpc_stage_hunk', args: { repoId: 'sheet', path: 'src/main.c', hunkIndex: 299, oldStart: 2993, newStart: 2993 } },
    ]);
  });

  it('lets Tab pass a long diff in a few presses and arrow keys walk its actions', async () => {
    const page = await openDiffSheet(undefined, '&hunks=300');
    const focused = () =>
      page.evaluate(() => {
        const element = document.activeElement;
        return {
          testId: element?.getAttribute('data-testid') ?? null,
          action: element?.getAttribute('data-diff-action') ?? null,
          inDiff: !!element?.closest('[data-testid="diff-scroll"]'),
        };
      });
    await page.locator('[data-testid="diff-panel"] button').first().focus();
    const stops = [];
    for (let press = 0; press < 40; press++) {
      await page.keyboard.press('Tab');
      const at = await focused();
      if (at.testId === 'after-diff') break;
      if (at.inDiff) stops.push(at.action);
    }
    assert.equal((await focused()).testId, 'after-diff', `Tab reaches what follows the diff; stops in the diff: ${stops.length}`);
    assert.deepEqual(stops, ['hunk:0:'], "the diff's actions are one stop");

    // Into the list again: arrow keys move from action to action, and Tab comes back to the last one.
    await page.locator('[data-diff-action="hunk:0:"]').focus();
    for (let press = 0; press < 5; press++) await page.keyboard.press('ArrowDown');
    const walked = (await focused()).action;
    assert.notEqual(walked, 'hunk:0:');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    assert.equal((await focused()).action, walked);
  });

  it('keeps diff lines and the path left to right in a right-to-left page', async () => {
    const page = await openDiffSheet('ar');
    assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
    const order = await page.evaluate(() => {
      const cell = [...document.querySelectorAll('[data-kind="added"] span')].find((span) => span.textContent === '++counter;');
      const text = cell.firstChild.firstChild;
      const lefts = [];
      for (let index = 0; index < text.length; index += 1) {
        const range = document.createRange();
        range.setStart(text, index);
        range.setEnd(text, index + 1);
        lefts.push(range.getBoundingClientRect().left);
      }
      return lefts;
    });
    assert.ok(
      order.every((left, index) => index === 0 || left > order[index - 1]),
      `"++counter;" reads left to right: ${order}`,
    );
    assert.equal(await page.locator('[data-testid="diff-path"]').getAttribute('dir'), 'ltr');
    await page.screenshot({ path: `${shots}/diff-panel-ar.png` });
  });
});
