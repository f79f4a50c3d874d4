import { describe, expect, it } from 'vitest';
import type { HistoryEntry } from '../../src/session/history/historyEntries';
import {
  bucketBar,
  minimapKeyCommand,
  AXIS_KEY_FRACTIONS,
  axisTicks,
  axisX,
  centreOn,
  clusterMarkers,
  dailyBuckets,
  durationLabel,
  fit,
  isDrag,
  MAX_SPAN,
  MIN_SPAN,
  minimapTime,
  pan,
  panAxis,
  riskMarkers,
  viewportTimes,
  wheelZoom,
  zoom,
} from '../../src/history/time/timeModel';

const DAY = 86400;
const entry = (id: string, seconds: number, extra: Partial<HistoryEntry> = {}): HistoryEntry => ({
  id,
  summary: id,
  refs: [],
  parents: [],
  isMerge: false,
  timestamp: seconds * 1000,
  isWip: false,
  isAiAuthored: false,
  ...extra,
});

describe('minimap window', () => {
  it.each([
    [10 * DAY, '10d'],
    [50 * DAY, '2mo'],
    [800 * DAY, '2y'],
    [30 * 60, '1h'],
    [10, '1h'],
  ])('a span of %i s reads "%s"', (span, label) => {
    expect(durationLabel(span)).toBe(label);
  });

  it('zoom never goes below 60 s nor above 20 years', () => {
    const range = { start: 0, end: 40 * 365 * DAY };
    let view = { span: 100, top: range.end };
    for (let i = 0; i < 10; i += 1) view = zoom(view, 1 / 1.35, range, range.end, 500);
    expect(view.span).toBe(MIN_SPAN);
    for (let i = 0; i < 100; i += 1) view = zoom(view, 1.35, range, range.end, 500);
    expect(view.span).toBe(MAX_SPAN);
    const wheel = wheelZoom({ span: MAX_SPAN, top: range.end }, 1, 100, 500, range);
    expect(wheel.span).toBe(MAX_SPAN);
  });

  it('Fit on a 100 s window shows 900 s; pan moves at least 900 s; the time under the pointer stays on wheel zoom', () => {
    const range = { start: 0, end: 100 * DAY };
    expect(fit(range, 50 * DAY, 50 * DAY + 100).span).toBe(900);
    expect(pan({ span: 1000, top: 50 * DAY }, 0.12, range).top).toBe(50 * DAY + 900);
    const view = { span: 10 * DAY, top: 60 * DAY };
    const under = minimapTime(200, view, 400);
    const zoomed = wheelZoom(view, -1, 200, 400, range);
    expect(minimapTime(200, zoomed, 400)).toBeCloseTo(under, 6);
  });

  it('two restore points 2 px apart form one marker of count 2; markers stop at 600', () => {
    const view = { span: 400, top: 400 };
    const restore = (id: string, timestamp: number) => ({ id, timestamp, tone: 'restore' as const, title: 't' });
    const clusters = clusterMarkers([restore('a', 201), restore('b', 199), { ...restore('m', 200), tone: 'merge' as const }], view, 400);
    expect(clusters.map((c) => [c.tone, c.count, c.firstId])).toEqual([
      ['restore', 2, 'a'],
      ['merge', 1, 'm'],
    ]);
    const merges = Array.from({ length: 700 }, (_, i) => entry(`m${i}`, i, { parents: ['a', 'b'], isMerge: true }));
    expect(riskMarkers(merges)).toHaveLength(600);
  });

  it('counts entries per UTC day, oldest first, without the uncommitted entry', () => {
    expect(dailyBuckets([entry('c', 2 * DAY + 5), entry('w', 2 * DAY, { isWip: true }), entry('b', DAY + 7), entry('a', DAY + 1)])).toEqual([
      { timestamp: DAY, count: 2 },
      { timestamp: 2 * DAY, count: 1 },
    ]);
  });
});

describe('horizontal axis', () => {
  const range = { start: 1000, end: 1000 + 400 * DAY };
  it('puts the newest time at the left, like the strip; out-of-range times clamp', () => {
    expect([axisX(range.end, range, 800), axisX(range.start, range, 800), axisX(range.end + 9e9, range, 800), axisX(0, range, 800)]).toEqual([0, 800, 0, 800]);
    const middle = range.start + 200 * DAY;
    expect(centreOn(middle, range, 800, 200)).toBe(300);
    expect(centreOn(range.end, range, 800, 200)).toBe(0);
    const { newer, older } = viewportTimes(0, 200, range, 800);
    expect(newer).toBe(range.end);
    expect(older).toBeLessThan(newer);
  });

  it('ArrowRight goes older, Home to the newest; ticks run right to left in time', () => {
    expect(panAxis(0, AXIS_KEY_FRACTIONS.ArrowRight, 800, 200)).toBe(40);
    expect(panAxis(10, AXIS_KEY_FRACTIONS.PageUp, 800, 200)).toBe(0);
    const ticks = axisTicks(range, 800, () => '');
    expect(ticks.length).toBeGreaterThan(2);
    expect(ticks.every((tick, i) => i === 0 || tick.position < ticks[i - 1].position)).toBe(true);
  });

  it('a press becomes a drag only past 2 px', () => {
    expect([isDrag(2), isDrag(-3), isDrag(0)]).toEqual([false, true, false]);
  });
});

describe('minimap keys', () => {
  it.each([
    ['+', { kind: 'action', action: 'zoomIn' }],
    ['=', { kind: 'action', action: 'zoomIn' }],
    ['_', { kind: 'action', action: 'zoomOut' }],
    ['Home', { kind: 'action', action: 'now' }],
    ['End', { kind: 'action', action: 'all' }],
    ['F', { kind: 'action', action: 'fit' }],
    ['c', { kind: 'action', action: 'commit' }],
    ['B', { kind: 'action', action: 'base' }],
    ['ArrowUp', { kind: 'pan', by: 0.12 }],
    ['PageDown', { kind: 'pan', by: -0.45 }],
    ['Enter', null],
    ['toString', null],
  ])('%s', (key, command) => {
    expect(minimapKeyCommand(key)).toEqual(command);
  });
});

describe('minimap day bars', () => {
  it.each([
    ['the busiest day fills the strip', 50, 16, 16, 200, { top: 50, percent: 100 }],
    // By the square root: a quarter of the commits is half the length.
    ['a quarter of the busiest', 50, 4, 16, 200, { top: 50, percent: 50 }],
    ['a single commit still shows', 50, 1, 10000, 200, { top: 50, percent: 12 }],
    ['just above the strip sits on its top', -3, 1, 1, 200, { top: 0, percent: 100 }],
    ['just below the strip sits on its bottom', 203, 1, 1, 200, { top: 197, percent: 100 }],
    ['far above the strip is not drawn', -5, 1, 1, 200, null],
    ['far below the strip is not drawn', 205, 1, 1, 200, null],
  ])('%s', (_name, at, count, maxCount, height, expected) => {
    expect(bucketBar(at, count, maxCount, height)).toEqual(expected);
  });
});
