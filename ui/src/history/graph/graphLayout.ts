// Lanes, positions and edge paths of the commit graph, computed from the visible entry list in
// one pass. Pure: the renderer draws what this returns and the panel sizes itself from it.
import type { HistoryEntry } from '../../session/history/historyEntries';

export const GRAPH_METRICS = { rowHeight: 26, laneWidth: 20, nodeRadius: 9, lineWidth: 2 } as const;

export const LANE_PALETTE = ['#10b981', '#f59e0b', '#3b82f6', '#8b5cf6', '#ec4899', '#ef4444', '#06b6d4', '#6366f1'] as const;

export const GRAPH_MARGIN = 12;
export const MIN_NODE_SPACING = 0.8 * GRAPH_METRICS.rowHeight;
export const EDGE_CORNER_RADIUS = 10;
export const EDGE_BEND_OFFSET = 0.7 * GRAPH_METRICS.rowHeight;
/**
 * A vertical edge turns half-way between its child's row and the next one: any lower, and its
 * sideways run would cut the top of a node in the next row that sits between the two lanes.
 */
export const VERTICAL_BEND_OFFSET = 0.5 * GRAPH_METRICS.rowHeight;
export const MIN_STRIP_LENGTH = 320;

export type GraphOrientation = 'vertical' | 'horizontal';

export interface TimeRange {
  /** Whole seconds. */
  startTime?: number;
  endTime?: number;
}

/** One drawing step of an edge; the renderer replays them on its 2D context. */
export type PathStep = { op: 'M' | 'L'; x: number; y: number } | { op: 'Q'; cx: number; cy: number; x: number; y: number };

export interface GraphNode {
  id: string;
  commit: HistoryEntry;
  lane: number;
  x: number;
  y: number;
  color: string;
  isMerge: boolean;
  isWip: boolean;
  missingParents: string[];
  avatarUrl?: string;
}

export interface GraphLink {
  id: string;
  sourceId: string;
  targetId: string;
  source: GraphNode;
  target: GraphNode;
  color: string;
  path: PathStep[];
}

export interface GraphLayout {
  nodes: GraphNode[];
  links: GraphLink[];
  maxLane: number;
  width: number;
  height: number;
  orientation: GraphOrientation;
  nodesById: Map<string, GraphNode>;
}

export interface AvatarOptions {
  enabled: boolean;
  /** Address of the configured avatar-generation service; no address without one. */
  service?: string;
}

/** The generated avatar's address for an author, or nothing when remote avatars are off. */
export function avatarAddressForAuthor(author: string | undefined, options: AvatarOptions): string | undefined {
  const name = (author ?? '').trim();
  const service = (options.service ?? '').trim();
  if (!options.enabled || name === '' || service === '') return undefined;
  const query = new URLSearchParams({ name, background: 'random', color: 'fff', size: '64', bold: 'true' });
  return `${service}${service.includes('?') ? '&' : '?'}${query.toString().replace(/\+/g, '%20')}`;
}

export const laneColor = (lane: number) => LANE_PALETTE[lane % LANE_PALETTE.length];

export function buildEdgePath(
  child: Pick<GraphNode, 'x' | 'y'>,
  parent: Pick<GraphNode, 'x' | 'y'>,
  orientation: GraphOrientation,
  rowHeight: number = GRAPH_METRICS.rowHeight,
): PathStep[] {
  const r = EDGE_CORNER_RADIUS;
  const start: PathStep = { op: 'M', x: child.x, y: child.y };
  const end: PathStep = { op: 'L', x: parent.x, y: parent.y };
  if (orientation === 'vertical') {
    if (child.x === parent.x) return [start, end];
    const b = child.y + (VERTICAL_BEND_OFFSET / GRAPH_METRICS.rowHeight) * rowHeight;
    const d = parent.x > child.x ? 1 : -1;
    return [
      start,
      { op: 'L', x: child.x, y: b - r },
      { op: 'Q', cx: child.x, cy: b, x: child.x + r * d, y: b },
      { op: 'L', x: parent.x - r * d, y: b },
      { op: 'Q', cx: parent.x, cy: b, x: parent.x, y: b + r },
      end,
    ];
  }
  if (child.y === parent.y) return [start, end];
  const c = child.x + 0.7 * rowHeight;
  const v = parent.y > child.y ? 1 : -1;
  const h = parent.x > child.x ? 1 : -1;
  return [
    start,
    { op: 'L', x: c - r * h, y: child.y },
    { op: 'Q', cx: c, cy: child.y, x: c, y: child.y + r * v },
    { op: 'L', x: c, y: parent.y - r * v },
    { op: 'Q', cx: c, cy: parent.y, x: c + r * h, y: parent.y },
    end,
  ];
}

/** Lane reservations of one pass over the entries, top row first. */
interface LaneState {
  /** Lane reserved for a commit, as its first child's lane. */
  laneByCommit: Map<string, number>;
  /** Lanes waiting for a commit; a freed lane is taken again by the lowest-free search. */
  waiting: Array<string | undefined>;
  maxLane: number;
}

const newLaneState = (): LaneState => ({ laneByCommit: new Map(), waiting: [], maxLane: 0 });

/** The lane of the next row: a commit continues the lane its first child reserved for it. */
function nextLane(state: LaneState, entry: HistoryEntry): number {
  const { laneByCommit, waiting } = state;
  let lane = laneByCommit.get(entry.id);
  if (lane !== undefined) {
    laneByCommit.delete(entry.id);
    waiting[lane] = undefined;
  } else {
    lane = 0;
    while (waiting[lane] !== undefined) lane += 1;
  }
  if (lane > state.maxLane) state.maxLane = lane;
  const first = entry.parents[0];
  if (first !== undefined && !laneByCommit.has(first)) {
    laneByCommit.set(first, lane);
    waiting[lane] = first;
  }
  // A merge's other parents get a lane of their own now, so no commit listed before them can
  // take it: an edge runs down its parent's lane, and that lane then holds no other node.
  for (let index = 1; index < entry.parents.length; index += 1) {
    const parent = entry.parents[index];
    if (laneByCommit.has(parent)) continue;
    let free = 0;
    while (waiting[free] !== undefined) free += 1;
    laneByCommit.set(parent, free);
    waiting[free] = parent;
    if (free > state.maxLane) state.maxLane = free;
  }
  return lane;
}

/** Lane numbers, top row first. */
export function assignLanes(entries: readonly HistoryEntry[]): { lanes: number[]; maxLane: number } {
  const state = newLaneState();
  const lanes = new Array<number>(entries.length);
  for (let row = 0; row < entries.length; row += 1) lanes[row] = nextLane(state, entries[row]);
  return { lanes, maxLane: state.maxLane };
}

/**
 * One pass over the entries: its lane reservations, the nodes and links so far, and the children
 * still waiting for a parent further down. Entries appended to the same list continue it.
 */
interface LayoutPass {
  lanes: LaneState;
  /** The rows laid out so far. */
  entries: HistoryEntry[];
  nodes: GraphNode[];
  links: GraphLink[];
  nodesById: Map<string, GraphNode>;
  /** Parent id to the rows whose link to it waits for it to be reached. */
  awaited: Map<string, number[]>;
  avatars: AvatarOptions;
}

const newPass = (avatars: AvatarOptions): LayoutPass => ({
  lanes: newLaneState(),
  entries: [],
  nodes: [],
  links: [],
  nodesById: new Map(),
  awaited: new Map(),
  avatars,
});

function linkOf(child: GraphNode, parent: GraphNode, orientation: GraphOrientation): GraphLink {
  return {
    id: `${child.id}-${parent.id}`,
    sourceId: child.id,
    targetId: parent.id,
    source: child,
    target: parent,
    color: child.lane === parent.lane ? child.color : parent.color,
    path: buildEdgePath(child, parent, orientation, GRAPH_METRICS.rowHeight),
  };
}

/**
 * Lays out `entries[from..]` and links them; `place` gives a row's position. A parent that is not
 * among the rows stays in `missingParents` until appended entries reach it.
 */
function extendPass(
  pass: LayoutPass,
  entries: readonly HistoryEntry[],
  from: number,
  orientation: GraphOrientation,
  place: (row: number, lane: number, entry: HistoryEntry) => { x: number; y: number },
) {
  const { nodes, links, nodesById, awaited } = pass;
  const first = nodes.length;
  for (let row = from; row < entries.length; row += 1) {
    const entry = entries[row];
    const lane = nextLane(pass.lanes, entry);
    const { x, y } = place(row, lane, entry);
    const node: GraphNode = {
      id: entry.id,
      commit: entry,
      lane,
      x,
      y,
      color: laneColor(lane),
      isMerge: entry.parents.length > 1,
      isWip: entry.isWip,
      missingParents: [],
    };
    if (!entry.isWip) {
      const avatarUrl = avatarAddressForAuthor(entry.author, pass.avatars);
      if (avatarUrl) node.avatarUrl = avatarUrl;
    }
    nodes.push(node);
    pass.entries.push(entry);
    if (nodesById.has(entry.id)) continue;
    nodesById.set(entry.id, node);
    // Rows of earlier passes that named this commit as a parent get their link now; the node is
    // replaced, not changed, so the layouts already handed out stay as they were.
    const children = awaited.get(entry.id);
    if (children) {
      awaited.delete(entry.id);
      for (const childRow of children) {
        const child = nodes[childRow];
        const updated = { ...child, missingParents: child.missingParents.filter((parent) => parent !== entry.id) };
        nodes[childRow] = updated;
        if (nodesById.get(child.id) === child) nodesById.set(child.id, updated);
        links.push(linkOf(updated, node, orientation));
      }
    }
  }
  for (let index = first; index < nodes.length; index += 1) {
    const node = nodes[index];
    for (const parentId of node.commit.parents) {
      const parent = nodesById.get(parentId);
      if (parent) {
        links.push(linkOf(node, parent, orientation));
        continue;
      }
      node.missingParents.push(parentId);
      const waiting = awaited.get(parentId);
      if (waiting) waiting.push(index);
      else awaited.set(parentId, [index]);
    }
  }
}

function sizeOf(pass: LayoutPass, orientation: GraphOrientation) {
  const { laneWidth, rowHeight } = GRAPH_METRICS;
  const { nodes } = pass;
  const maxLane = pass.lanes.maxLane;
  if (orientation === 'vertical') return { width: Math.max(0, (maxLane + 1) * laneWidth + 2 * GRAPH_MARGIN), height: Math.max(0, nodes.length * rowHeight) };
  const width = (nodes.length > 0 ? nodes[nodes.length - 1].x : 0) + GRAPH_MARGIN + rowHeight;
  return { width: Math.max(0, width), height: Math.max(0, (maxLane + 1) * laneWidth + 2 * GRAPH_MARGIN) };
}

/** The layout as of now; its lists are copies, so a later continuation leaves them as they are. */
function snapshot(pass: LayoutPass, orientation: GraphOrientation): GraphLayout {
  return {
    nodes: pass.nodes.slice(),
    links: pass.links.slice(),
    maxLane: pass.lanes.maxLane,
    ...sizeOf(pass, orientation),
    orientation,
    nodesById: pass.nodesById,
  };
}

const verticalPlace = (row: number, lane: number) => ({
  x: lane * GRAPH_METRICS.laneWidth + GRAPH_METRICS.laneWidth / 2 + GRAPH_MARGIN,
  y: row * GRAPH_METRICS.rowHeight + GRAPH_METRICS.rowHeight / 2,
});

function horizontalPlace(entries: readonly HistoryEntry[], range: TimeRange) {
  const seconds = (entry: HistoryEntry) => Math.floor(entry.timestamp / 1000);
  const t0 = entries.length > 0 ? seconds(entries[0]) : 0;
  let start = range.startTime;
  if (start === undefined) {
    start = t0;
    for (const entry of entries) start = Math.min(start, seconds(entry));
  }
  const end = range.endTime ?? t0;
  const span = Math.max(1, end - start);
  const length = Math.max((entries.length - 1) * GRAPH_METRICS.rowHeight, MIN_STRIP_LENGTH);
  let previousX = 0;
  return (row: number, lane: number, entry: HistoryEntry) => {
    const fraction = Math.min(1, Math.max(0, (end - seconds(entry)) / span));
    const candidate = GRAPH_MARGIN + fraction * length;
    const x = row === 0 ? candidate : Math.max(candidate, previousX + MIN_NODE_SPACING);
    previousX = x;
    return { x, y: lane * GRAPH_METRICS.laneWidth + GRAPH_METRICS.laneWidth / 2 + GRAPH_MARGIN };
  };
}

export function computeGraphLayout(
  entries: readonly HistoryEntry[],
  orientation: GraphOrientation = 'vertical',
  range: TimeRange = {},
  avatars: AvatarOptions = { enabled: false },
): GraphLayout {
  const pass = newPass(avatars);
  extendPass(pass, entries, 0, orientation, orientation === 'vertical' ? verticalPlace : horizontalPlace(entries, range));
  return snapshot(pass, orientation);
}

/**
 * `computeGraphLayout` for a list that grows at its end, as history streams in: when the new list
 * starts with the rows laid out last time, the pass continues from its saved reservations instead
 * of starting over. Only the vertical layout continues: a horizontal row's place depends on the
 * whole list's time span and length.
 */
export function createGraphLayoutStream() {
  let pass: LayoutPass | null = null;
  let key = '';
  let last: GraphLayout | null = null;
  return (
    entries: readonly HistoryEntry[],
    orientation: GraphOrientation = 'vertical',
    range: TimeRange = {},
    avatars: AvatarOptions = { enabled: false },
  ): GraphLayout => {
    const nextKey = JSON.stringify([orientation, avatars.enabled, avatars.service ?? '']);
    if (orientation !== 'vertical') {
      pass = null;
      last = null;
      return computeGraphLayout(entries, orientation, range, avatars);
    }
    const continues = pass !== null && key === nextKey && entries.length >= pass.entries.length && pass.entries.every((entry, row) => entries[row] === entry);
    if (continues && last && entries.length === pass!.entries.length) return last;
    if (!continues) pass = newPass(avatars);
    key = nextKey;
    extendPass(pass!, entries, pass!.entries.length, orientation, verticalPlace);
    last = snapshot(pass!, orientation);
    return last;
  };
}
