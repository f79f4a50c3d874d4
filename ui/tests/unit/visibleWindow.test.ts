import { describe, expect, it } from 'vitest';
import type { HistoryEntry } from '../../src/session/history/historyEntries';
import { computeGraphLayout, createGraphLayoutStream, type GraphLayout } from '../../src/history/graph/graphLayout';
import { buildWindowIndex, extendsLinks, extendWindowIndex, firstNodeFrom, linksInWindow, type WindowIndex } from '../../src/history/graph/visibleWindow';

/** Newest first; every commit's parents lie below it, some far below (long edges across windows). */
function graph(size: number, seed: number): HistoryEntry[] {
  let state = seed;
  const next = () => (state = (state * 1664525 + 1013904223) >>> 0) / 2 ** 32;
  const ids = Array.from({ length: size }, (_, index) => `c${index}`);
  return ids.map((id, index) => {
    const parents: string[] = [];
    if (index + 1 < size) parents.push(ids[index + 1 + Math.floor(next() * Math.min(3, size - index - 1))]);
    if (next() < 0.2 && index + 2 < size) parents.push(ids[index + 2 + Math.floor(next() * (size - index - 2))]);
    return {
      id,
      summary: id,
      refs: [],
      parents: [...new Set(parents)],
      isMerge: parents.length > 1,
      timestamp: (10_000 - index) * 1000,
      isWip: false,
      isAiAuthored: false,
    };
  });
}

const crossing = (layout: GraphLayout, low: number, high: number) => {
  const along = (node: { x: number; y: number }) => (layout.orientation === 'vertical' ? node.y : node.x);
  return layout.links.filter((link) => Math.max(along(link.source), along(link.target)) >= low && Math.min(along(link.source), along(link.target)) <= high);
};

describe('the drawn window of a large graph', () => {
  it.each(['vertical', 'horizontal'] as const)('%s: every link crossing a window is visited, and the first node is the first one in it', (orientation) => {
    const layout = computeGraphLayout(graph(400, 7), orientation);
    const index = buildWindowIndex(layout);
    const along = (node: { x: number; y: number }) => (orientation === 'vertical' ? node.y : node.x);
    const end = along(layout.nodes[layout.nodes.length - 1]);
    for (const [low, high] of [
      [-200, 300],
      [1000, 1500],
      [end - 100, end + 200],
      [end + 500, end + 900],
      [2000.5, 2000.5],
    ]) {
      const visited = new Set<string>();
      linksInWindow(index, low, high, (link) => visited.add(link.id));
      for (const link of crossing(layout, low, high)) expect(visited.has(link.id), `${link.id} in [${low}, ${high}]`).toBe(true);
      const first = firstNodeFrom(layout.nodes, low, orientation === 'vertical');
      expect(first).toBe(
        layout.nodes.findIndex((node) => along(node) >= low) === -1 ? layout.nodes.length : layout.nodes.findIndex((node) => along(node) >= low),
      );
    }
  });

  it('a window far down a long history visits its own links and the long edges into it, not the whole list', () => {
    const layout = computeGraphLayout(graph(20_000, 3));
    const index = buildWindowIndex(layout);
    const low = 15_000 * 26;
    let visits = 0;
    linksInWindow(index, low, low + 900, () => (visits += 1));
    expect(visits).toBeGreaterThanOrEqual(crossing(layout, low, low + 900).length);
    expect(visits).toBeLessThan(layout.links.length / 4);
  });

  it('an index extended page by page, parents reached pages later included, is the index made at once', () => {
    const entries = graph(6_000, 11);
    const stream = createGraphLayoutStream();
    let layout = stream(entries.slice(0, 100));
    let index = buildWindowIndex(layout);
    for (const end of [250, 1_000, 1_001, 3_500, 6_000]) {
      const grown = stream(entries.slice(0, end));
      expect(extendsLinks(layout.links, grown)).toBe(true);
      index = extendWindowIndex(index, layout.links, grown);
      layout = grown;
    }
    const ids = (value: WindowIndex) => [
      value.short.links.map((link) => link.id),
      value.long.links.map((link) => link.id),
      [...value.short.reach],
      [...value.long.reach],
    ];
    expect(ids(index)).toEqual(ids(buildWindowIndex(layout)));
    // Another listing (here, the same commits from another start) is indexed anew.
    expect(extendsLinks(layout.links, computeGraphLayout(entries.slice(10)))).toBe(false);
  });
});
