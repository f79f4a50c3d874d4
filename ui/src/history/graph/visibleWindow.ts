// Which nodes and links of a layout lie in a window along the graph's time direction (y in the
// vertical graph, x in the strip), found without walking all of them: a frame of a 100,000-commit
// graph then costs what its window holds, plus the long edges that cross it.
import type { GraphLayout, GraphLink, GraphNode } from './graphLayout';

/** Links sorted by their nearer end; `reach` is the farthest end of any link up to each one. */
interface SortedLinks {
  links: GraphLink[];
  near: Float64Array;
  reach: Float64Array;
}

export interface WindowIndex {
  /** Links no longer than `SHORT_SPAN`: a window's ones start at most that far before it. */
  short: SortedLinks;
  /** Longer links (old branches merged or forked far below): few, found by their reach. */
  long: SortedLinks;
}

const SHORT_SPAN = 4096;

const along = (node: GraphNode, vertical: boolean) => (vertical ? node.y : node.x);

function sortByNear(all: readonly GraphLink[], chosen: readonly number[], vertical: boolean): SortedLinks {
  const count = chosen.length;
  // Sorted as one number each: the nearer end in whole pixels, then the link's position.
  const scale = 2 ** 21;
  const keys = new Float64Array(count);
  for (let index = 0; index < count; index += 1) {
    const link = all[chosen[index]];
    keys[index] = Math.floor(Math.min(along(link.source, vertical), along(link.target, vertical))) * scale + chosen[index];
  }
  keys.sort();
  const links = new Array<GraphLink>(count);
  const near = new Float64Array(count);
  const reach = new Float64Array(count);
  let farthest = -Infinity;
  for (let index = 0; index < count; index += 1) {
    const link = all[keys[index] % scale];
    const a = along(link.source, vertical);
    const b = along(link.target, vertical);
    links[index] = link;
    near[index] = Math.min(a, b);
    farthest = Math.max(farthest, a, b);
    reach[index] = farthest;
  }
  return { links, near, reach };
}

export function buildWindowIndex(layout: GraphLayout): WindowIndex {
  return indexLinks(layout, 0);
}

/** The links from position `from` on, sorted in their two groups. */
function indexLinks(layout: GraphLayout, from: number): WindowIndex {
  const vertical = layout.orientation === 'vertical';
  const short: number[] = [];
  const long: number[] = [];
  for (let index = from; index < layout.links.length; index += 1) {
    const link = layout.links[index];
    (Math.abs(along(link.source, vertical) - along(link.target, vertical)) <= SHORT_SPAN ? short : long).push(index);
  }
  return { short: sortByNear(layout.links, short, vertical), long: sortByNear(layout.links, long, vertical) };
}

/** Two sorted groups as one, the first's links before the second's where their nearer ends tie. */
function merge(first: SortedLinks, second: SortedLinks, vertical: boolean): SortedLinks {
  const count = first.links.length + second.links.length;
  const links = new Array<GraphLink>(count);
  const near = new Float64Array(count);
  const reach = new Float64Array(count);
  let a = 0;
  let b = 0;
  let farthest = -Infinity;
  for (let index = 0; index < count; index += 1) {
    const fromFirst = b >= second.links.length || (a < first.links.length && Math.floor(first.near[a]) <= Math.floor(second.near[b]));
    const link = fromFirst ? first.links[a] : second.links[b];
    near[index] = fromFirst ? first.near[a++] : second.near[b++];
    links[index] = link;
    farthest = Math.max(farthest, along(link.source, vertical), along(link.target, vertical));
    reach[index] = farthest;
  }
  return { links, near, reach };
}

/**
 * The index of `layout`, which holds the links of `previous` (indexing `previousLinks`) and more
 * after them, as a streamed history that grows has: the new links are sorted and merged in, so a
 * page at the end of 100,000 commits costs a pass over the index, not a sort of it.
 */
export function extendWindowIndex(previous: WindowIndex, previousLinks: readonly GraphLink[], layout: GraphLayout): WindowIndex {
  const vertical = layout.orientation === 'vertical';
  const added = indexLinks(layout, previousLinks.length);
  return { short: merge(previous.short, added.short, vertical), long: merge(previous.long, added.long, vertical) };
}

/** Whether `layout` lists the links `previous` did, first, and maybe more after them. */
export function extendsLinks(previous: readonly GraphLink[], layout: GraphLayout): boolean {
  const count = previous.length;
  return count > 0 && layout.links.length >= count && layout.links[0] === previous[0] && layout.links[count - 1] === previous[count - 1];
}

/** The first position whose value is at least `value` in an ascending list. */
function lowerBound(values: Float64Array, value: number): number {
  let first = 0;
  let last = values.length;
  while (first < last) {
    const middle = (first + last) >> 1;
    if (values[middle] < value) first = middle + 1;
    else last = middle;
  }
  return first;
}

/** Links that may cross [low, high]: a superset the caller still checks. */
export function linksInWindow(index: WindowIndex, low: number, high: number, visit: (link: GraphLink) => void) {
  for (const [sorted, first] of [
    [index.long, lowerBound(index.long.reach, low)],
    [index.short, lowerBound(index.short.near, low - SHORT_SPAN)],
  ] as const) {
    for (let position = first; position < sorted.links.length && sorted.near[position] <= high; position += 1) visit(sorted.links[position]);
  }
}

/** The first node at or past `low` along the graph: nodes lie in row order, which is that order. */
export function firstNodeFrom(nodes: readonly GraphNode[], low: number, vertical: boolean): number {
  let first = 0;
  let last = nodes.length;
  while (first < last) {
    const middle = (first + last) >> 1;
    if (along(nodes[middle], vertical) < low) first = middle + 1;
    else last = middle;
  }
  return first;
}
