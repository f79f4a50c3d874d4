// The time from the last keystroke of a search to its answer drawn, as a person sees it. Only the
// searched list counts: the same reference elsewhere on the page (a badge in the history rows) is
// no answer, and neither is a row the answer to a shorter text showed: the list must show the
// wanted row with every row it shows holding the whole text.

/** Runs in the page: marks the last keystroke of `text` and the first frame that shows its answer. */
function watchAnswer({ text, list, row, rows, attribute }) {
  const state = (window.__keystrokeMatch = { input: 0, match: 0, stop: false });
  const needle = text.toLowerCase();
  const onInput = (event) => {
    // A box holding the whole text has had its last keystroke; any other change starts again.
    state.input = event.target && event.target.value === text ? performance.now() : 0;
  };
  document.addEventListener('input', onInput, true);
  const frame = () => {
    if (state.stop) {
      document.removeEventListener('input', onInput, true);
      return;
    }
    const container = state.input && !state.match ? document.querySelector(list) : null;
    if (container && container.querySelector(row)) {
      const names = [...container.querySelectorAll(rows)].map((shown) => (shown.getAttribute(attribute) ?? '').toLowerCase());
      if (names.every((name) => name.includes(needle))) state.match = performance.now();
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

/**
 * Types `text` into `box` (emptied first), a key every `delay` ms, and returns the ms from its last
 * keystroke to the first frame in which the element `list` holds the element `row` and every
 * element `rows` in it names (by `attribute`) something holding the text, any case.
 */
export async function keystrokeToMatch(page, box, { text, list, row, rows, attribute, delay = 80, timeout = 120_000 }) {
  await box.click();
  await box.fill('');
  await page.evaluate(watchAnswer, { text, list, row, rows, attribute });
  await page.keyboard.type(text, { delay });
  await page.waitForFunction(() => window.__keystrokeMatch.match > 0, null, { timeout, polling: 50 });
  const seen = await page.evaluate(() => {
    const state = window.__keystrokeMatch;
    state.stop = true;
    return { input: state.input, match: state.match };
  });
  return seen.match - seen.input;
}

/** The selectors of a sidebar row or a branch picker option of `ref`, as `keystrokeToMatch` takes them. */
export const sidebarAnswer = (ref) => ({
  list: '[data-testid="git-sidebar"]',
  row: `[data-row=${JSON.stringify(ref)}]`,
  rows: '[data-row^="refs/heads/"], [data-row^="refs/remotes/"]',
  attribute: 'data-row',
});
export const pickerAnswer = (ref) => ({
  list: '[role="dialog"]',
  row: `[data-testid="branch-option"][data-ref=${JSON.stringify(ref)}]`,
  rows: '[data-testid="branch-option"]',
  attribute: 'data-ref',
});
