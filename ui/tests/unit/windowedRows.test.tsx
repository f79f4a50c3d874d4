// The page's windowed list, in the shapes its callers draw: the reference lists of the sidebar
// (rows as they are, windowed past 150 in a scroller they share), the file lists (their own
// scroller) and the diff lines (boxed, from 400 rows on).
import { render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ReferenceRows } from '../../src/frame/sidebar/sidebarParts';
import { ScrollingRows, WindowedRows } from '../../src/shared/WindowedRows';

const ROW = 46;
const VIEW = 460;

// jsdom lays nothing out: the scroller gets a height, and the list sits at the scroller's top
// and moves up as it scrolls, as in a browser.
function geometry(scroller: () => HTMLElement | null) {
  vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return this === scroller() ? VIEW : ROW;
  });
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    const outer = scroller();
    const top = this === outer || !outer ? 0 : -outer.scrollTop;
    return { top, bottom: top + ROW, left: 0, right: 0, width: 0, height: ROW, x: 0, y: top, toJSON: () => ({}) } as DOMRect;
  });
}

const drawnIndices = (container: HTMLElement) => [...container.querySelectorAll<HTMLElement>('[data-row]')].map((row) => Number(row.dataset.row));

afterEach(() => vi.restoreAllMocks());

describe('reference lists in the sidebar', () => {
  function sidebar(count: number) {
    let scroller: HTMLElement | null = null;
    geometry(() => scroller);
    const items = Array.from({ length: count }, (_, index) => index);
    const view = render(
      <div ref={(element) => void (scroller = element)} style={{ overflowY: 'auto', height: VIEW }}>
        <ReferenceRows items={items} rowHeight={ROW} render={(item) => <span key={item} data-row={item} />} />
      </div>,
    );
    return { view, scroller: () => scroller! };
  }

  it('a list of 150 is drawn whole, its rows straight in the section', () => {
    const { view, scroller } = sidebar(150);
    expect(drawnIndices(view.container)).toHaveLength(150);
    expect(scroller().firstElementChild?.getAttribute('data-row')).toBe('0');
  });

  it('a list of 151 draws only a window, and keeps the height of every row', () => {
    const { view, scroller } = sidebar(151);
    expect(drawnIndices(view.container).length).toBeLessThan(151);
    // The scroll bar tells the whole list, drawn or not.
    expect((scroller().firstElementChild as HTMLElement).style.height).toBe(`${151 * ROW}px`);
  });
});

describe('file lists and diff lines', () => {
  it('a file list draws every row of one height unless told to window', () => {
    const items = ['a', 'b', 'c'];
    const whole = render(<ScrollingRows items={items} keyOf={(item) => item} render={(item) => <span data-row={items.indexOf(item)} />} virtualize={false} />);
    const rows = [...whole.container.querySelectorAll<HTMLElement>('[data-row]')];
    expect(rows.map((row) => row.parentElement!.style.height)).toEqual(['26px', '26px', '26px']);
    expect(rows[0].parentElement!.parentElement!.className).toContain('overflow-auto');
  });

  it('a file list that windows draws its first rows when it first shows, in its own scroller', () => {
    // The scroller must be there when the list first measures it: a list that found no scroller
    // drew nothing until something else drew the panel again.
    geometry(() => document.querySelector<HTMLElement>('.overflow-auto'));
    const items = Array.from({ length: 1000 }, (_, index) => `file-${index}`);
    const view = render(
      <ScrollingRows items={items} keyOf={(item) => item} render={(item) => <span data-row={items.indexOf(item)} />} className="min-h-0 flex-1" />,
    );
    const drawn = drawnIndices(view.container);
    expect(drawn.length).toBeGreaterThan(0);
    expect(drawn.length).toBeLessThan(1000);
    expect((view.container.firstElementChild as HTMLElement).className).toBe('overflow-auto min-h-0 flex-1');
  });

  it('diff lines are boxed in flow below 400 rows and windowed from there', () => {
    const draw = (count: number) =>
      render(
        <WindowedRows count={count} heightOf={() => 20} keyOf={(index) => index} render={(index) => <span data-row={index} />} scrollRef={{ current: null }} />,
      );
    expect(drawnIndices(draw(399).container)).toHaveLength(399);
    expect(drawnIndices(draw(400).container).length).toBeLessThan(400);
  });
});
