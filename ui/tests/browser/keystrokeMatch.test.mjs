// The search measure of the browser benchmarks (tests/support/keystrokeMatch.mjs) on a small page
// that answers a search box after a pause it notes itself: the measure is that pause, not a badge of
// the same reference drawn elsewhere from the start, nor a row an earlier, shorter text showed.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { TEST_LIMIT_MS, launchBrowser } from './browser.mjs';
import { keystrokeToMatch, sidebarAnswer } from '../support/keystrokeMatch.mjs';

// The page lists the names holding the box's text in #list: at once for a text shorter than
// `full`, after `pause` ms for the whole text, noting when that last answer was drawn. A history
// row with a badge of every name stands outside the list from the start.
function searchPage({ names, full, pause }) {
  const rows = (items) => items.map((name) => `<div data-row="${name}">${name}</div>`).join('');
  const badges = names.map((name) => `<span data-ref="${name}" data-row="${name}">${name}</span>`).join('');
  return `<!doctype html><html><body>
<div data-testid="history-list">${badges}</div>
<input id="box" type="search">
<div data-testid="git-sidebar"><div id="list">${rows(names)}</div></div>
<script>
const names = ${JSON.stringify(names)};
const full = ${JSON.stringify(full)};
const list = document.getElementById('list');
let timer = 0;
window.answeredAt = 0;
window.lastKeyAt = 0;
const show = (text) => {
  list.innerHTML = names.filter((name) => name.includes(text)).map((name) => '<div data-row="' + name + '">' + name + '</div>').join('');
};
document.getElementById('box').addEventListener('input', (event) => {
  const text = event.target.value;
  clearTimeout(timer);
  if (text !== full) return show(text);
  window.lastKeyAt = performance.now();
  timer = setTimeout(() => {
    show(text);
    requestAnimationFrame(() => (window.answeredAt = performance.now()));
  }, ${pause});
});
</script></body></html>`;
}

const NAMES = ['refs/heads/main', 'refs/remotes/origin/pr/7', 'refs/remotes/origin/pr/70', 'refs/remotes/origin/pr/71', 'refs/remotes/origin/pr/8'];

describe('the benchmarks time a search to its answer in the searched list', { timeout: TEST_LIMIT_MS }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  const cases = [
    // The wanted row's badge is in the history before a key is pressed.
    { name: 'a badge elsewhere on the page is no answer', text: 'pr/8', ref: 'refs/remotes/origin/pr/8', pause: 300 },
    // "pr/7" shows pr/71 at once, among rows that do not hold "pr/71".
    { name: 'the answer to a shorter text is no answer', text: 'pr/71', ref: 'refs/remotes/origin/pr/71', pause: 400 },
  ];
  for (const { name, text, ref, pause } of cases)
    it(name, async () => {
      const page = await browser.newPage();
      try {
        await page.setContent(searchPage({ names: NAMES, full: text, pause }));
        const took = await keystrokeToMatch(page, page.locator('#box'), { text, ...sidebarAnswer(ref), delay: 30, timeout: 30_000 });
        const noted = await page.evaluate(() => ({ lastKeyAt: window.lastKeyAt, answeredAt: window.answeredAt }));
        assert.ok(noted.answeredAt > 0, 'the page drew its answer before the measure ended');
        // From the same last keystroke to the frame that drew the answer, or a frame after it.
        assert.ok(took >= pause, `measured ${took} ms for an answer drawn ${pause} ms or more after the last keystroke`);
        assert.ok(took >= noted.answeredAt - noted.lastKeyAt - 20, `measured ${took} ms, the page drew it ${noted.answeredAt - noted.lastKeyAt} ms after`);
      } finally {
        await page.close();
      }
    });
});
