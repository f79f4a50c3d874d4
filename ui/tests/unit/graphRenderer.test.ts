import { describe, expect, it, vi } from 'vitest';
import type { HistoryEntry } from '../../src/session/history/historyEntries';
import { AvatarImageCache } from '../../src/history/graph/avatarImageCache';
import { computeGraphLayout } from '../../src/history/graph/graphLayout';
import {
  calculateActivePath,
  CommitGraphRenderer,
  EMPTY_INTERACTION,
  getInitials,
  type RendererClock,
  type SpriteCanvasFactory,
} from '../../src/history/graph/graphRenderer';

const entry = (id: string, parents: string[] = [], extra: Partial<HistoryEntry> = {}): HistoryEntry => ({
  id,
  summary: id,
  refs: [],
  parents,
  isMerge: parents.length > 1,
  timestamp: 0,
  isWip: false,
  isAiAuthored: false,
  ...extra,
});

type Call = { name: string; args: unknown[]; alpha: number; fill: unknown; stroke: unknown };

/** A 2D context that records every call with the alpha and colours in force at that moment. */
function recordingContext() {
  const calls: Call[] = [];
  const state: Record<string, unknown> = { globalAlpha: 1 };
  const saved: Array<Record<string, unknown>> = [];
  const ctx = new Proxy(state, {
    get(target, key: string) {
      if (key in target) return target[key];
      if (key === 'calls') return calls;
      return (...args: unknown[]) => {
        if (key === 'save') saved.push({ ...target });
        if (key === 'restore') Object.assign(target, saved.pop());
        calls.push({ name: key, args, alpha: target.globalAlpha as number, fill: target.fillStyle, stroke: target.strokeStyle });
      };
    },
    set(target, key: string, value) {
      target[key] = value;
      return true;
    },
  });
  return { ctx, calls };
}

function manualClock(): RendererClock & { time: number; frames: Array<() => void>; flush(): void } {
  const clock = {
    time: 1000,
    frames: [] as Array<() => void>,
    now: () => clock.time,
    requestFrame: (callback: () => void) => clock.frames.push(callback),
    cancelFrame: () => {},
    devicePixelRatio: 1,
    flush() {
      const pending = clock.frames.splice(0);
      for (const frame of pending) frame();
    },
  };
  return clock;
}

function setup(
  entries: HistoryEntry[],
  orientation: 'vertical' | 'horizontal' = 'vertical',
  avatars: AvatarImageCache | null = null,
  sprites?: SpriteCanvasFactory,
) {
  const clock = manualClock();
  const { ctx, calls } = recordingContext();
  const canvas = {
    getContext: () => ctx,
    style: {},
    width: 0,
    height: 0,
    getBoundingClientRect: () => ({ width: 0, height: 0 }),
  } as unknown as HTMLCanvasElement;
  const renderer = new CommitGraphRenderer(avatars, clock, sprites ?? (() => null));
  renderer.attach(canvas);
  renderer.setSize(300, 400);
  renderer.setData(computeGraphLayout(entries, orientation));
  clock.flush();
  calls.length = 0;
  return { renderer, clock, calls };
}

const chain = (n: number) => Array.from({ length: n }, (_, i) => entry(`c${i}`, i + 1 < n ? [`c${i + 1}`] : []));

describe('renderer: scroll gravity', () => {
  it('blends velocity inside 100 ms, drops it at 100 ms or more, decays and settles', () => {
    const { renderer, clock } = setup(chain(50));
    renderer.setScrollTop(10);
    clock.time += 50;
    renderer.setScrollTop(110);
    expect(renderer.currentVelocity).toBeCloseTo(0.4 * (100 / 50), 9);
    clock.time += 20;
    renderer.setScrollTop(150);
    expect(renderer.currentVelocity).toBeCloseTo(0.6 * 0.8 + 0.4 * (40 / 20), 9);
    clock.time += 100;
    renderer.setScrollTop(200);
    expect(renderer.currentVelocity).toBe(0);

    clock.time += 10;
    renderer.setScrollTop(260);
    const v = renderer.currentVelocity;
    renderer.updatePhysics();
    expect(renderer.currentVelocity).toBeCloseTo(v * 0.92, 9);
    expect(renderer.skewAmount).toBeCloseTo(0.15 * Math.min(0.4, 0.4 * v * 0.92), 9);
    expect(renderer.stretch()).toBeCloseTo(1 + 0.2 * renderer.skewAmount, 9);
    // The frames stop by themselves once the motion settles.
    for (let i = 0; i < 400 && clock.frames.length > 0; i += 1) clock.flush();
    expect([clock.frames.length, renderer.currentVelocity, renderer.skewAmount]).toEqual([0, 0, 0]);
  });

  it('two updates 150 ms apart give no velocity and no stretch; horizontally the position stays 0', () => {
    const { renderer, clock } = setup(chain(50));
    clock.time += 150;
    renderer.setScrollTop(300);
    expect([renderer.currentVelocity, renderer.stretch()]).toEqual([0, 1]);
    const flat = setup(chain(5), 'horizontal');
    flat.renderer.setScrollTop(500);
    expect(flat.renderer.scrollTop).toBe(0);
  });

  it('keeps one pending frame at most', () => {
    const { renderer, clock } = setup(chain(3));
    renderer.setGraphStyle('simple');
    renderer.setThemeMode(false);
    renderer.setScrollTop(10);
    expect(clock.frames.length).toBe(1);
  });
});

describe('renderer: hit testing', () => {
  it('hits within 15 px, testing only the five rows around the pointer, with the scroll offset', () => {
    const { renderer } = setup(chain(100));
    expect(renderer.hitTest(22, 13)).toBe('c0');
    expect(renderer.hitTest(22 + 14.9, 13)).toBe('c0');
    expect(renderer.hitTest(22 + 15, 13)).toBeNull();
    renderer.scrollTop = 26 * 40;
    expect(renderer.hitTest(22, 13)).toBe('c40');
    // Scrolled sideways in its column: the canvas shows the lanes from 30 px on, and a node left of
    // them is drawn, and hit, at the canvas's left edge.
    renderer.setScrollLeft(30);
    expect([renderer.hitTest(18, 13), renderer.hitTest(22 - 30, 13)]).toEqual(['c40', null]);
    const horizontal = setup(chain(4), 'horizontal');
    const node = horizontal.renderer.data!.nodes[2];
    expect(horizontal.renderer.hitTest(node.x + 3, node.y - 3)).toBe('c2');
  });
});

describe('renderer: drawing', () => {
  it('a frame far down a long history draws the rows in its window and the edges crossing it, shifted by the sideways scroll', () => {
    // A chain of 5,000 with one long edge from the top row to the last, which crosses every window.
    const entries = chain(5000);
    entries[0] = entry('c0', ['c1', 'c4999']);
    const { renderer, clock, calls } = setup(entries);
    renderer.setScrollLeft(20);
    renderer.setScrollTop(26 * 3000);
    clock.flush();
    expect(calls.find((c) => c.name === 'translate')?.args).toEqual([-20, -26 * 3000]);
    // Nodes from 200 px above to 200 px below the 400 px canvas: rows 2993 to 3023.
    const arcs = calls.filter((c) => c.name === 'arc' && c.fill !== '#0f172a').map((c) => c.args[1] as number);
    expect(Math.min(...arcs)).toBeGreaterThanOrEqual(26 * 3000 - 200);
    expect(Math.max(...arcs)).toBeLessThanOrEqual(26 * 3000 + 400 + 200);
    const traced = calls.filter((c) => c.name === 'moveTo').map((c) => c.args[1] as number);
    expect(traced).toContain(13);
  });

  it.each([
    { name: 'lanes beyond the right edge', scrollLeft: 0 },
    { name: 'lanes scrolled out on the left', scrollLeft: 400 },
  ])('every row keeps its node inside the canvas with $name, marked at the edge', ({ scrollLeft }) => {
    // 30 branch tips above their 30 parents: 30 lanes, 622 px of graph on a 300 px canvas.
    const tips = Array.from({ length: 30 }, (_, i) => entry(`t${i}`, [`p${i}`]));
    const parents = Array.from({ length: 30 }, (_, i) => entry(`p${i}`));
    const { renderer, clock, calls } = setup([...tips, ...parents]);
    expect(renderer.data!.maxLane).toBe(29);
    renderer.setScrollLeft(scrollLeft);
    clock.flush();
    renderer.render();
    // The node's own disc (not its backdrop ring) in every row of the 400 px canvas, within its 300 px.
    const discs = calls.filter((c) => c.name === 'arc' && c.args[2] === 9);
    for (let row = 0; row * 26 < 400; row += 1) {
      const inRow = discs.filter((c) => c.args[1] === row * 26 + 13).map((c) => (c.args[0] as number) - scrollLeft);
      expect(inRow.length, `row ${row}`).toBeGreaterThan(0);
      expect(Math.min(...inRow) - 9, `row ${row}`).toBeGreaterThanOrEqual(0);
      expect(Math.max(...inRow) + 9, `row ${row}`).toBeLessThanOrEqual(300);
    }
    // A node drawn at the edge is clicked where it is drawn.
    const far = renderer.data!.nodes[29];
    expect(renderer.hitTest(300 - 18, far.y)).toBe(scrollLeft === 0 ? 't29' : null);
  });

  it('the strip draws the window it is scrolled to, and hits there', () => {
    const { renderer, clock, calls } = setup(chain(5000), 'horizontal');
    const node = renderer.data!.nodes[3000];
    const left = node.x - 100;
    renderer.setScrollLeft(left);
    clock.flush();
    expect(calls.find((c) => c.name === 'translate')?.args).toEqual([-left, 0]);
    // Nodes from 80 px before to 80 px past the 300 px canvas.
    const arcs = calls.filter((c) => c.name === 'arc' && c.fill !== '#0f172a').map((c) => c.args[0] as number);
    expect(arcs.length).toBeGreaterThan(0);
    expect(Math.min(...arcs)).toBeGreaterThanOrEqual(left - 80);
    expect(Math.max(...arcs)).toBeLessThanOrEqual(left + 300 + 80);
    expect(renderer.hitTest(100 + 3, node.y - 3)).toBe('c3000');
    expect(renderer.hitTest(node.x, node.y)).toBeNull();
  });

  it('initials are the first letters of two words, none for an empty author or the small style', () => {
    expect([getInitials('ana maría lópez'), getInitials('solo'), getInitials(''), getInitials(undefined)]).toEqual(['AM', 'S', '', '']);
    const { renderer, clock, calls } = setup([entry('a', [], { author: 'ana maría' }), entry('b', [], { author: '' })]);
    renderer.setScrollTop(1);
    clock.flush();
    expect(calls.filter((c) => c.name === 'fillText').map((c) => c.args[0])).toEqual(['AM']);
    calls.length = 0;
    renderer.setGraphStyle('simple');
    clock.flush();
    expect(calls.filter((c) => c.name === 'fillText')).toEqual([]);
  });

  it('hovering dims every non-ancestor node and link to 0.1 in cyber style', () => {
    // h's ancestors are h, p, r; side is not one of them.
    const entries = [entry('side', ['p']), entry('h', ['p']), entry('p', ['r']), entry('r')];
    const { renderer, clock, calls } = setup(entries);
    renderer.setInteractionState({ ...EMPTY_INTERACTION, hoveredNodeId: 'h' });
    clock.flush();
    const fills = calls.filter((c) => c.name === 'fill' && c.fill !== '#0f172a');
    const alphaByNode = fills.map((c) => c.alpha);
    expect(alphaByNode).toEqual([0.1, 1, 1, 1]);
    expect([...renderer.activePathSet].sort()).toEqual(['h', 'h-p', 'p', 'p-r', 'r']);
  });

  it('a straight opaque link is filled as the box its stroke covers; a bent, dimmed or glowing one stays stroked', () => {
    // m forks to a (its lane: straight) and b (the next lane: bent); a goes on straight to r, b bends back to it.
    const entries = [entry('m', ['a', 'b']), entry('a', ['r']), entry('b', ['r']), entry('r')];
    const cases: Array<{ name: string; hovered: string | null; dark: boolean; boxes: number; strokedFrom: number[] }> = [
      { name: 'nothing hovered', hovered: null, dark: true, boxes: 2, strokedFrom: [13, 65] },
      // Hovering a dims every link but a → r, which glows: all of them stay strokes.
      { name: 'hover, dark', hovered: 'a', dark: true, boxes: 0, strokedFrom: [13, 13, 39, 65] },
      // Without glow the lit straight link is a box again, the dimmed ones strokes.
      { name: 'hover, light', hovered: 'a', dark: false, boxes: 1, strokedFrom: [13, 13, 65] },
    ];
    for (const { name, hovered, dark, boxes, strokedFrom } of cases) {
      const { renderer, clock, calls } = setup(entries);
      renderer.setThemeMode(dark);
      renderer.setInteractionState({ ...EMPTY_INTERACTION, hoveredNodeId: hovered });
      renderer.setScrollTop(1);
      clock.flush();
      const layout = renderer.data!;
      const x = layout.nodesById.get('a')!.x;
      const filled = calls.filter((c) => c.name === 'fillRect');
      expect(filled.length, name).toBe(boxes);
      // The box of a → r: the line's width about its lane, from one node's centre to the other's.
      if (boxes > 0) expect(filled.map((c) => c.args)).toContainEqual([x - 1, 39, 2, 26 * 2]);
      expect(
        calls
          .filter((c) => c.name === 'moveTo')
          .map((c) => c.args[1] as number)
          .filter((y) => y === Math.round(y) && (y - 13) % 26 === 0)
          .sort((p, q) => p - q),
        name,
      ).toEqual(strokedFrom);
    }
  });

  it('a merge is a diamond 1.3 times the radius in cyber and the radius in simple', () => {
    const { renderer, clock, calls } = setup([entry('m', ['a', 'b']), entry('a'), entry('b')]);
    renderer.setScrollTop(1);
    clock.flush();
    const firstMove = () => calls.find((c) => c.name === 'moveTo' && c.args[0] === 22 && (c.args[1] as number) < 13)!.args;
    // The first shape is the backdrop grown by 2: (9 + 2) × 1.3 above the centre.
    expect(firstMove()).toEqual([22, 13 - 11 * 1.3]);
    calls.length = 0;
    renderer.setGraphStyle('simple');
    clock.flush();
    expect(firstMove()).toEqual([22, 13 - 5]);
  });

  it('nodes are copied from one picture per look, made once; dimming still applies to each copy', () => {
    // Two authors' initials on a chain of plain commits and one merge, in two lanes' colours.
    const entries = chain(30).map((item, row) => ({ ...item, author: row % 2 === 0 ? 'Ana Lopez' : 'Bo Chen' }));
    entries[4] = { ...entries[4], parents: ['c5', 'c20'], isMerge: true };
    const made: Array<{ width: number; calls: Call[] }> = [];
    const factory: SpriteCanvasFactory = (width) => {
      const sprite = recordingContext();
      made.push({ width, calls: sprite.calls });
      return { getContext: () => sprite.ctx };
    };
    const { renderer, clock, calls } = setup(entries, 'vertical', null, factory);
    renderer.setScrollTop(1);
    clock.flush();
    const copies = calls.filter((c) => c.name === 'drawImage');
    const nodes = renderer.data!.nodes.filter((node) => node.y <= 1 + 400 + 200);
    expect(copies.length).toBe(nodes.length);
    // The picture is centred on its node; a diamond's picture holds the grown diamond.
    const [, x, y, size] = copies[4].args as number[];
    expect([x + size / 2, y + size / 2]).toEqual([nodes[4].x, nodes[4].y]);
    expect(size).toBeGreaterThanOrEqual(2 * 11 * 1.3);
    const looks = new Set(nodes.map((node) => `${node.color} ${node.isMerge} ${node.commit.author}`));
    expect(looks.size).toBeGreaterThan(2);
    expect(made.length).toBe(looks.size);
    expect(
      made
        .map((sprite) =>
          sprite.calls
            .filter((c) => c.name === 'fillText')
            .map((c) => c.args[0])
            .join(),
        )
        .sort(),
    ).toEqual([...looks].map((look) => (look.endsWith('Ana Lopez') ? 'AL' : 'BC')).sort());
    expect(calls.filter((c) => c.name === 'fillText' || c.name === 'arc')).toEqual([]);
    // Frames after the first make no more pictures; hovering dims the copies off the path.
    renderer.setInteractionState({ ...EMPTY_INTERACTION, hoveredNodeId: 'c2' });
    calls.length = 0;
    clock.flush();
    expect(made.length).toBe(looks.size + 1); // the hovered node, larger
    const dimmed = calls.filter((c) => c.name === 'drawImage').map((c) => c.alpha);
    expect(dimmed.slice(0, 4)).toEqual([0.1, 0.1, 1, 1]);
  });

  it("copies a picture's bitmap where its canvas hands one over, and makes the pictures anew in another theme", () => {
    const entries = chain(30).map((item, row) => ({ ...item, author: row % 2 === 0 ? 'Ana Lopez' : 'Bo Chen' }));
    const bitmaps: Array<{ bitmap: number }> = [];
    const factory: SpriteCanvasFactory = () => {
      const sprite = recordingContext();
      return {
        getContext: () => sprite.ctx,
        transferToImageBitmap: () => {
          const bitmap = { bitmap: bitmaps.length };
          bitmaps.push(bitmap);
          return bitmap as unknown as CanvasImageSource;
        },
      };
    };
    const { renderer, clock, calls } = setup(entries, 'vertical', null, factory);
    renderer.setScrollTop(1);
    clock.flush();
    const copied = () => calls.filter((c) => c.name === 'drawImage').map((c) => c.args[0]);
    const firstLooks = bitmaps.length;
    expect(firstLooks).toBeGreaterThan(1);
    expect(new Set(copied())).toEqual(new Set(bitmaps));
    // The same nodes in the next frame take the same bitmaps; a theme change paints new ones.
    calls.length = 0;
    renderer.setScrollTop(2);
    clock.flush();
    expect(bitmaps.length).toBe(firstLooks);
    renderer.setThemeMode(false);
    calls.length = 0;
    clock.flush();
    expect(bitmaps.length).toBe(2 * firstLooks);
    expect(new Set(copied())).toEqual(new Set(bitmaps.slice(firstLooks)));
  });

  it('the active path stops after 1000 nodes', () => {
    const layout = computeGraphLayout(chain(1500));
    const path = calculateActivePath(layout, 'c0');
    expect([...path].filter((id) => !id.includes('-')).length).toBe(1000);
    expect(calculateActivePath(layout, null).size).toBe(0);
  });
});

describe('avatar cache', () => {
  it('never asks again for an address that answered with no bytes or not an image; loads others once', async () => {
    const fetcher = vi.fn(async (address: string) => (address.endsWith('empty') ? [] : address.endsWith('broken') ? [1, 2] : [137, 80, 78, 71]));
    const image = {} as CanvasImageSource;
    const cache = new AvatarImageCache(fetcher, async (bytes) => {
      if (bytes.length < 3) throw new Error('not an image');
      return image;
    });
    const refresh = vi.fn();
    cache.setRefreshCallback(refresh);
    for (const address of ['x/empty', 'x/broken', 'x/ok']) expect(cache.getAvatar(address)).toBeUndefined();
    expect(cache.getAvatar('x/ok')).toBeUndefined();
    await vi.waitFor(() => expect(cache.pending.size).toBe(0));
    for (const address of ['x/empty', 'x/broken', 'x/ok']) cache.getAvatar(address);
    expect(cache.getAvatar('x/ok')).toBe(image);
    expect(fetcher.mock.calls.map(([address]) => address)).toEqual(['x/empty', 'x/broken', 'x/ok']);
    expect([...cache.failed]).toEqual(['x/empty', 'x/broken']);
    expect(refresh).toHaveBeenCalledTimes(1);
    cache.clear();
    cache.getAvatar('x/empty');
    expect(fetcher).toHaveBeenCalledTimes(4);
  });
});
