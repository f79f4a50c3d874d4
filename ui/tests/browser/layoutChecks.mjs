// What the layout checks read from a drawn page: the document direction, page-level sideways
// scroll, and visible text cut off by hidden overflow. Passed to page.evaluate as is.
import { settled } from './browser.mjs';

/**
 * What is wrong with the view as drawn: page-level horizontal scroll, and each visible element
 * holding text that its hidden overflow cuts off. An element that ellipsizes on purpose
 * (text-overflow: ellipsis) and carries the whole text in a title, on itself or a near ancestor,
 * is fine.
 */
export function inspectView() {
  const root = document.scrollingElement ?? document.documentElement;
  const describe = (element) => {
    const tag = element.tagName.toLowerCase();
    const marks = ['id', 'data-testid', 'data-stage', 'data-row', 'data-remote', 'data-mode', 'role']
      .filter((name) => element.hasAttribute(name))
      .map((name) => `[${name}="${element.getAttribute(name)}"]`)
      .join('');
    const inside = element.closest('[data-testid]');
    const where = inside && inside !== element ? `${inside.getAttribute('data-testid')} > ` : '';
    return `${where}${tag}${marks} "${element.textContent.trim().replace(/\s+/g, ' ').slice(0, 60)}"`;
  };
  const titled = (element) => {
    for (let at = element, depth = 0; at && depth < 3; at = at.parentElement, depth += 1)
      if (at.getAttribute('title') || at.getAttribute('aria-label')) return true;
    return false;
  };
  const clipped = [];
  for (const element of document.body.querySelectorAll('*')) {
    const ownText = [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim());
    if (!ownText || !element.checkVisibility?.({ visibilityProperty: true, opacityProperty: true })) continue;
    const style = getComputedStyle(element);
    if (!['hidden', 'clip'].includes(style.overflowX)) continue;
    if (element.scrollWidth <= element.clientWidth + 1) continue;
    const box = element.getBoundingClientRect();
    if (box.width === 0 || box.right < 0 || box.left > innerWidth || box.bottom < 0 || box.top > innerHeight) continue;
    if (style.textOverflow === 'ellipsis' && titled(element)) continue;
    clipped.push(describe(element));
  }
  return {
    dir: document.documentElement.dir,
    pageScroll: root.scrollWidth > root.clientWidth + 1 ? `${root.scrollWidth} > ${root.clientWidth}` : null,
    clipped,
  };
}

/** Each header label's horizontal extent beside the extent of what it labels in the rows. */
export function measureColumns() {
  const span = (element) => {
    if (!element) return null;
    const box = element.getBoundingClientRect();
    return [Math.round(box.left), Math.round(box.right)];
  };
  const row = document.querySelector('[data-history-selected="true"]');
  const label = (column) => span(document.querySelector(`[data-header-column="${column}"]`));
  const graph = span(document.querySelector('[data-testid="history-graph-column"]'));
  const authorDate = span(row.querySelector('[data-row-column="author-date"]'));
  return {
    labels: [...document.querySelectorAll('[data-header-column]')].map((node) => node.getAttribute('data-header-column')),
    pairs: [
      ['refs', label('refs'), span(row.querySelector('[data-row-column="refs"]'))],
      ['graph', label('graph'), graph],
      // The safety badges come first in the text, after the graph and before the author and date (or the row's end).
      ['safety', label('safety'), graph ? [graph[1], authorDate ? authorDate[0] : span(row)[1]] : null],
      ['author', label('author'), authorDate],
      ['date', label('date'), authorDate],
      ['timeline', label('timeline'), span(document.querySelector('[data-testid="time-minimap"]'))],
    ],
  };
}

/** Text-holding elements inside `selector` that reach past its left or right edge. */
export function pastEdges(selector) {
  const pane = document.querySelector(selector).getBoundingClientRect();
  const out = [];
  for (const element of document.querySelector(selector).querySelectorAll('*')) {
    const ownText = [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim());
    if (!ownText || !element.checkVisibility()) continue;
    const box = element.getBoundingClientRect();
    if (box.bottom < pane.top || box.top > pane.bottom) continue;
    if (box.left < pane.left - 1 || box.right > pane.right + 1)
      out.push(`${element.textContent.trim().slice(0, 40)} [${Math.round(box.left)}, ${Math.round(box.right)}]`);
  }
  return out;
}

export const directionOf = (locale) => (locale === 'ar' || locale === 'he' ? 'rtl' : 'ltr');

/** Checks the view as drawn against the locale and keeps a screenshot; returns the problems found. */
export async function checkView(page, locale, view, shots) {
  await settled(page);
  const seen = await page.evaluate(inspectView);
  const problems = [];
  if (seen.dir !== directionOf(locale)) problems.push(`${locale} ${view}: direction "${seen.dir}", not "${directionOf(locale)}"`);
  if (seen.pageScroll) problems.push(`${locale} ${view}: the page scrolls sideways (${seen.pageScroll})`);
  for (const element of seen.clipped) problems.push(`${locale} ${view}: clipped ${element}`);
  await page.screenshot({ path: `${shots}/${locale}-${view}.jpg`, type: 'jpeg', quality: 80 });
  return problems;
}
