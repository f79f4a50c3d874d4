import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { HistoryEntry } from '../../src/session/history/historyEntries';
import {
  avatarAddressForAuthor,
  buildEdgePath,
  computeGraphLayout,
  createGraphLayoutStream,
  GRAPH_METRICS,
  type GraphLayout,
  LANE_PALETTE,
  MIN_NODE_SPACING,
} from '../../src/history/graph/graphLayout';
import { createGitSandbox, type GitSandbox } from './gitFixture';

const entry = (id: string, parents: string[] = [], timestamp = 0, extra: Partial<HistoryEntry> = {}): HistoryEntry => ({
  id,
  summary: id,
  refs: [],
  parents,
  isMerge: parents.length > 1,
  timestamp,
  isWip: false,
  isAiAuthored: false,
  ...extra,
});

const lanesOf = (entries: HistoryEntry[]) => computeGraphLayout(entries).nodes.map((node) => node.lane);

describe('graph layout: the documented shapes', () => {
  it('an empty list draws nothing, 44 px wide and 0 px high', () => {
    const layout = computeGraphLayout([]);
    expect([layout.nodes.length, layout.links.length, layout.maxLane, layout.width, layout.height]).toEqual([0, 0, 0, 44, 0]);
  });

  it('a linear history stays in lane 0 with straight green links', () => {
    const layout = computeGraphLayout([entry('c', ['b']), entry('b', ['a']), entry('a')]);
    expect(layout.nodes.map((n) => [n.lane, n.x, n.y])).toEqual([
      [0, 22, 13],
      [0, 22, 39],
      [0, 22, 65],
    ]);
    expect(layout.links.map((l) => [l.id, l.color, l.path.length])).toEqual([
      ['c-b', '#10b981', 2],
      ['b-a', '#10b981', 2],
    ]);
  });

  it('a merge keeps its first parent in its lane and bends into the second parent lane half a row below', () => {
    const layout = computeGraphLayout([entry('m', ['a', 'b']), entry('a', ['base']), entry('b', ['base']), entry('base')]);
    expect(layout.nodes.map((n) => n.lane)).toEqual([0, 0, 1, 0]);
    const toB = layout.links.find((l) => l.id === 'm-b')!;
    expect(toB.color).toBe(LANE_PALETTE[1]);
    const m = layout.nodesById.get('m')!;
    expect(toB.path).toEqual([
      { op: 'M', x: 22, y: 13 },
      { op: 'L', x: 22, y: 13 + 13 - 10 },
      { op: 'Q', cx: 22, cy: 13 + 13, x: 32, y: 13 + 13 },
      { op: 'L', x: 32, y: 13 + 13 },
      { op: 'Q', cx: 42, cy: 13 + 13, x: 42, y: 13 + 13 + 10 },
      { op: 'L', x: 42, y: 65 },
    ]);
    expect(m.isMerge).toBe(true);
  });

  it("a merge keeps its second parent's lane free, so a branch tip listed between them takes another", () => {
    // t branches off b below the merge; before, t took lane 1 and m's edge to s ran through it.
    const entries = [entry('m', ['b', 's']), entry('t', ['b']), entry('b', ['a']), entry('s', ['a']), entry('a')];
    expect(lanesOf(entries)).toEqual([0, 2, 0, 1, 0]);
    expect(linksThroughNodes(computeGraphLayout(entries))).toEqual([]);
  });

  it('of two tips on one parent the upper keeps its lane; the freed lane is reused below', () => {
    // t1 and t2 share p; after t2 its lane 1 is free again for the unrelated root r.
    const entries = [entry('t1', ['p']), entry('t2', ['p']), entry('p', ['q']), entry('r'), entry('q')];
    expect(lanesOf(entries)).toEqual([0, 1, 0, 1, 0]);
    const layout = computeGraphLayout(entries);
    expect(layout.links.find((l) => l.id === 't2-p')!.color).toBe(LANE_PALETTE[0]);
  });

  it('a parent outside the list becomes a missing parent with no link', () => {
    const layout = computeGraphLayout([entry('c', ['b', 'gone']), entry('b', ['outside'])]);
    expect(layout.nodes.map((n) => n.missingParents)).toEqual([['gone'], ['outside']]);
    expect(layout.links.map((l) => l.id)).toEqual(['c-b']);
  });

  it('lane 8 wears the colour of lane 0; the WIP entry takes lane 0 and hands it on', () => {
    const tips = Array.from({ length: 9 }, (_, i) => entry(`t${i}`, [`p${i}`]));
    const layout = computeGraphLayout(tips);
    expect(layout.nodes[8].lane).toBe(8);
    expect(layout.nodes[8].color).toBe(layout.nodes[0].color);
    const wip = computeGraphLayout(
      [entry('WIP_NODE', ['h'], 0, { isWip: true, author: 'You' }), entry('h')],
      'vertical',
      {},
      { enabled: true, service: 'http://127.0.0.1:9/a' },
    );
    expect(wip.nodes.map((n) => [n.lane, n.avatarUrl])).toEqual([
      [0, undefined],
      [0, undefined],
    ]);
  });

  it('horizontally, commits of one second sit 20.8 px apart and a wider range leaves the strip end empty', () => {
    const same = computeGraphLayout([entry('b', ['a'], 5000), entry('a', [], 5000)], 'horizontal');
    expect(same.nodes[1].x - same.nodes[0].x).toBeCloseTo(MIN_NODE_SPACING, 9);
    const wide = computeGraphLayout([entry('b', ['a'], 2000_000), entry('a', [], 1000_000)], 'horizontal', { startTime: 0, endTime: 2000 });
    expect(wide.nodes[1].x).toBeLessThan(12 + 320);
    expect(wide.nodes[1].x).toBeCloseTo(12 + 0.5 * 320, 9);
  });

  it('times of 0 or in the future clamp to the strip', () => {
    const layout = computeGraphLayout([entry('f', ['z'], 9e15), entry('z', [], 0)], 'horizontal', { startTime: 100, endTime: 200 });
    expect(layout.nodes.map((n) => n.x)).toEqual([12, 12 + 320]);
  });

  it('horizontal edges bend in a column 18.2 px right of the child', () => {
    expect(buildEdgePath({ x: 0, y: 22 }, { x: 100, y: 42 }, 'horizontal')).toEqual([
      { op: 'M', x: 0, y: 22 },
      { op: 'L', x: 18.2 - 10, y: 22 },
      { op: 'Q', cx: 18.2, cy: 22, x: 18.2, y: 32 },
      { op: 'L', x: 18.2, y: 32 },
      { op: 'Q', cx: 18.2, cy: 42, x: 28.2, y: 42 },
      { op: 'L', x: 100, y: 42 },
    ]);
  });

  it('builds the avatar address only when enabled, for a non-blank author, from the configured service', () => {
    const service = 'http://127.0.0.1:8080/avatar';
    expect(avatarAddressForAuthor('  Ana María <a@b>  ', { enabled: true, service })).toBe(
      `${service}?name=Ana%20Mar%C3%ADa%20%3Ca%40b%3E&background=random&color=fff&size=64&bold=true`,
    );
    expect(avatarAddressForAuthor('   ', { enabled: true, service })).toBeUndefined();
    expect(avatarAddressForAuthor('Ana', { enabled: false, service })).toBeUndefined();
    expect(avatarAddressForAuthor('Ana', { enabled: true })).toBeUndefined();
  });
});

// A deterministic generator so failures reproduce.
function random(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

/** A topologically ordered graph (newest first) with merges, octopus merges and criss-crosses. */
function randomGraph(seed: number, size: number): HistoryEntry[] {
  const next = random(seed);
  const oldestFirst: HistoryEntry[] = [];
  for (let index = 0; index < size; index += 1) {
    const parents: string[] = [];
    if (index > 0) {
      const count = next() < 0.15 ? (next() < 0.3 ? 3 : 2) : next() < 0.05 ? 0 : 1;
      for (let p = 0; p < count; p += 1) {
        const pick = `c${Math.max(0, index - 1 - Math.floor(next() * Math.min(index, 12)))}`;
        if (!parents.includes(pick)) parents.push(pick);
      }
    }
    oldestFirst.push(entry(`c${index}`, parents, (1000 + index) * 1000));
  }
  return oldestFirst.reverse();
}

/** Distance from a point to the segment a–b. */
function segmentDistance(p: { x: number; y: number }, a: { x: number; y: number }, b: { x: number; y: number }) {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const t = dx === 0 && dy === 0 ? 0 : Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy)));
  return Math.hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

/** Links whose drawn path crosses the disc of a node that is neither of its ends. */
function linksThroughNodes(layout: GraphLayout): string[] {
  const crossings: string[] = [];
  for (const link of layout.links) {
    const low = Math.min(link.source.y, link.target.y);
    const high = Math.max(link.source.y, link.target.y);
    for (const node of layout.nodes) {
      if (node.id === link.sourceId || node.id === link.targetId || node.y < low || node.y > high) continue;
      let previous = { x: link.path[0].x, y: link.path[0].y };
      for (const step of link.path.slice(1)) {
        if (segmentDistance(node, previous, step) < GRAPH_METRICS.nodeRadius) {
          crossings.push(`${link.id} through ${node.id}`);
          break;
        }
        previous = { x: step.x, y: step.y };
      }
    }
  }
  return crossings;
}

function checkInvariants(entries: HistoryEntry[]) {
  const layout = computeGraphLayout(entries);
  expect(linksThroughNodes(layout)).toEqual([]);
  const ids = new Set(entries.map((e) => e.id));
  const expectedLinks = entries.flatMap((e) => e.parents.filter((p) => ids.has(p)).map((p) => `${e.id}-${p}`));
  expect(layout.links.map((l) => l.id).sort()).toEqual(expectedLinks.sort());
  for (const node of layout.nodes) {
    expect(node.missingParents).toEqual(node.commit.parents.filter((p) => !ids.has(p)));
  }
  // A commit reached first as the first parent of a row keeps that row's lane; one reached first
  // as a merge's other parent keeps the lane kept free for it from the merge's row down.
  const claimed = new Set<string>();
  for (const node of layout.nodes) {
    node.commit.parents.forEach((parent, index) => {
      if (!ids.has(parent) || claimed.has(parent)) return;
      claimed.add(parent);
      const target = layout.nodesById.get(parent)!;
      if (index === 0) expect(target.lane).toBe(node.lane);
      else expect(layout.nodes.filter((other) => other.y > node.y && other.y < target.y && other.lane === target.lane)).toEqual([]);
    });
  }
  const horizontal = computeGraphLayout(entries, 'horizontal');
  for (let i = 1; i < horizontal.nodes.length; i += 1) {
    expect(horizontal.nodes[i].x - horizontal.nodes[i - 1].x).toBeGreaterThanOrEqual(MIN_NODE_SPACING - 1e-9);
  }
  return layout;
}

describe('graph layout: seeded random graphs', () => {
  it.each([1, 2, 3, 4, 5, 6, 7, 8])('seed %i: links are the parent edges in the window, first-parent chains keep a lane', (seed) => {
    const entries = randomGraph(seed, 150);
    checkInvariants(entries);
    // A cut window: a slice from the middle leaves parents outside.
    checkInvariants(entries.slice(40, 90));
  });
});

/** What the renderer draws of a layout: nodes in order, links as a set. */
const drawn = (layout: GraphLayout) => ({
  nodes: layout.nodes.map(({ id, lane, x, y, color, missingParents, avatarUrl }) => ({ id, lane, x, y, color, missingParents, avatarUrl })),
  links: layout.links.map(({ id, color, path }) => ({ id, color, path })).sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0)),
  size: [layout.maxLane, layout.width, layout.height],
});

describe('graph layout: a list growing at its end', () => {
  it.each([1, 2, 3])('seed %i: each flush continued equals a fresh layout, parents reached late included', (seed) => {
    // Entries arrive in uneven flushes; a cut window start leaves parents that arrive later.
    const all = randomGraph(seed, 300).slice(7);
    const wip = entry('WIP_NODE', [all[0].id], 0, { isWip: true });
    const list = [wip, ...all];
    const layOut = createGraphLayoutStream();
    const avatars = { enabled: true, service: 'http://127.0.0.1:9/a' };
    for (const end of [1, 2, 40, 41, 97, 180, 260, list.length]) {
      const shown = list.slice(0, end);
      expect(drawn(layOut(shown, 'vertical', {}, avatars))).toEqual(drawn(computeGraphLayout(shown, 'vertical', {}, avatars)));
    }
  });

  it('starts over when the rows above change, and keeps earlier layouts as they were', () => {
    const all = randomGraph(9, 120);
    const layOut = createGraphLayoutStream();
    const early = layOut(all.slice(0, 60));
    const earlyDrawn = drawn(early);
    const later = layOut(all.slice(0, 90));
    expect(later.nodes[0]).toBe(early.nodes[0]);
    expect(drawn(early)).toEqual(earlyDrawn);
    // A filtered list is not the same rows: a fresh pass.
    const filtered = all.filter((_, index) => index % 3 !== 1);
    const fresh = layOut(filtered);
    expect(fresh.nodes[0]).not.toBe(later.nodes[0]);
    expect(drawn(fresh)).toEqual(drawn(computeGraphLayout(filtered)));
    // Copies of the same commits are other rows too, and the horizontal strip is always laid out whole.
    const copies = all.map((item) => ({ ...item }));
    expect(drawn(layOut(copies))).toEqual(drawn(computeGraphLayout(copies)));
    expect(drawn(layOut(copies, 'horizontal'))).toEqual(drawn(computeGraphLayout(copies, 'horizontal')));
    expect(layOut(copies)).toBe(layOut(copies));
  });
});

describe('graph layout: against git', () => {
  let sandbox: GitSandbox;
  let repo: string;
  beforeAll(async () => {
    sandbox = createGitSandbox();
    // main's first commit; a, b and c with two commits each; main merges all three (octopus); x is
    // a merging b, y is b merging a; main gets one more commit. Written in one fast-import stream.
    let stream = '';
    let mark = 0;
    const commit = (branch: string, message: string, parents: number[], file = '') => {
      mark += 1;
      stream += `commit refs/heads/${branch}\nmark :${mark}\ncommitter Test <test@example.test> ${1_700_000_000 + mark} +0000\n`;
      stream += `data ${Buffer.byteLength(message)}\n${message}\n`;
      const [first, ...merged] = parents;
      if (first) stream += `from :${first}\n`;
      for (const parent of merged) stream += `merge :${parent}\n`;
      if (file) stream += `M 100644 inline file.txt\ndata ${Buffer.byteLength(file)}\n${file}\n`;
      return mark;
    };
    const first = commit('main', 'first', [], 'one\n');
    const tips: Record<string, number> = {};
    for (const name of ['a', 'b', 'c']) tips[name] = commit(name, `${name} 2`, [commit(name, `${name} 1`, [first])]);
    const octopus = commit('main', 'octopus', [first, tips.a, tips.b, tips.c]);
    commit('x', 'x takes b', [tips.a, tips.b]);
    commit('y', 'y takes a', [tips.b, tips.a]);
    commit('main', 'tip', [octopus]);
    repo = await sandbox.imported('graph', stream);
  });
  afterAll(() => sandbox.dispose());

  it('links equal git rev-list --parents over all branches, in full and cut to a window', async () => {
    const lines = (await sandbox.ok(repo, 'rev-list', '--parents', '--topo-order', '--all')).trim().split('\n');
    const entries = lines.map((line) => {
      const [id, ...parents] = line.split(' ');
      return entry(id, parents);
    });
    const layout = checkInvariants(entries);
    const gitEdges = lines.flatMap((line) => {
      const [id, ...parents] = line.split(' ');
      return parents.map((p) => `${id}-${p}`);
    });
    expect(layout.links.map((l) => l.id).sort()).toEqual(gitEdges.sort());
    expect(layout.nodes.find((n) => n.commit.parents.length === 4)).toBeDefined();
    checkInvariants(entries.slice(0, 5));
  });
});
