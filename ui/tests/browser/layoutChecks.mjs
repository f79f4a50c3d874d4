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
