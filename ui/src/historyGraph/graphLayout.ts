// Lanes, positions and edge paths of the commit graph, computed from the visible entry list in
// one pass. Pure: the renderer draws what this returns and the panel sizes itself from it.
import type { HistoryEntry } from '../history/historyEntries';

export const GRAPH_METRICS = { rowHeight: 26, laneWidth: 20, nodeRadius: 9, lineWidth: 2 } as const;

export const LANE_PALETTE = ['#10b981', '#f59e0b', '#3b82f6', '#8b5cf6', '#ec4899', '#ef4444', '#06b6d4', '#6366f1'] as const;

export const GRAPH_MARGIN = 12;
export const MIN_NODE_SPACING = 0.8 * GRAPH_METRICS.rowHeight;
export const EDGE_CORNER_RADIUS = 10;
export const EDGE_BEND_OFFSET = 0.7 * GRAPH_METRICS.rowHeight;
export const MIN_STRIP_LENGTH = 320;

export type GraphOrientation = 'vertical' | 'horizontal';

export interface TimeRange {
  /** Whole seconds. */
  startTime?: number;
  endTime?: number;
}

/** One drawing step of an edge; the renderer replays them on its 2D context. */
export type PathStep =
  | { op: 'M' | 'L'; x: number; y: number }
  | { op: 'Q'; cx: number; cy: number; x: number; y: number };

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

export function buildEdgePath(child: Pick<GraphNode, 'x' | 'y'>, parent: Pick<GraphNode, 'x' | 'y'>, orientation: GraphOrientation, rowHeight: number = GRAPH_METRICS.rowHeight): PathStep[] {
  const r = EDGE_CORNER_RADIUS;
  const start: PathStep = { op: 'M', x: child.x, y: child.y };
  const end: PathStep = { op: 'L', x: parent.x, y: parent.y };
  if (orientation === 'vertical') {
    if (child.x === parent.x) return [start, end];
    const b = child.y + 0.7 * rowHeight;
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

/** Lane numbers, top row first: a commit continues the lane its first child reserved for it. */
export function assignLanes(entries: readonly HistoryEntry[]): { lanes: number[]; maxLane: number } {
  const laneByCommit = new Map<string, number>();
  // Lanes waiting for a commit; a freed lane is taken again by the lowest-free search.
  const waiting: Array<string | undefined> = [];
  const lanes = new Array<number>(entries.length);
  let maxLane = 0;
  for (let row = 0; row < entries.length; row += 1) {
    const entry = entries[row];
    let lane = laneByCommit.get(entry.id);
    if (lane !== undefined) {
      laneByCommit.delete(entry.id);
      waiting[lane] = undefined;
    } else {
      lane = 0;
      while (waiting[lane] !== undefined) lane += 1;
    }
    if (lane > maxLane) maxLane = lane;
    const first = entry.parents[0];
    if (first !== undefined && !laneByCommit.has(first)) {
      laneByCommit.set(first, lane);
      waiting[lane] = first;
    }
    lanes[row] = lane;
  }
  return { lanes, maxLane };
}

export function computeGraphLayout(
  entries: readonly HistoryEntry[],
  orientation: GraphOrientation = 'vertical',
  range: TimeRange = {},
  avatars: AvatarOptions = { enabled: false },
): GraphLayout {
  const { rowHeight, laneWidth } = GRAPH_METRICS;
  const { lanes, maxLane } = assignLanes(entries);
  const ids = new Set<string>();
  for (const entry of entries) ids.add(entry.id);

  const seconds = (entry: HistoryEntry) => Math.floor(entry.timestamp / 1000);
  const t0 = entries.length > 0 ? seconds(entries[0]) : 0;
  let start = range.startTime;
  if (start === undefined) {
    start = t0;
    for (const entry of entries) start = Math.min(start, seconds(entry));
  }
  const end = range.endTime ?? t0;
  const span = Math.max(1, end - start);
  const length = Math.max((entries.length - 1) * rowHeight, MIN_STRIP_LENGTH);

  const nodes: GraphNode[] = new Array(entries.length);
  const nodesById = new Map<string, GraphNode>();
  let previousX = 0;
  for (let row = 0; row < entries.length; row += 1) {
    const entry = entries[row];
    const lane = lanes[row];
    let x: number;
    let y: number;
    if (orientation === 'vertical') {
      x = lane * laneWidth + laneWidth / 2 + GRAPH_MARGIN;
      y = row * rowHeight + rowHeight / 2;
    } else {
      y = lane * laneWidth + laneWidth / 2 + GRAPH_MARGIN;
      const fraction = Math.min(1, Math.max(0, (end - seconds(entry)) / span));
      const candidate = GRAPH_MARGIN + fraction * length;
      x = row === 0 ? candidate : Math.max(candidate, previousX + MIN_NODE_SPACING);
      previousX = x;
    }
    const node: GraphNode = {
      id: entry.id,
      commit: entry,
      lane,
      x,
      y,
      color: laneColor(lane),
      isMerge: entry.parents.length > 1,
      isWip: entry.isWip,
      missingParents: entry.parents.filter((parent) => !ids.has(parent)),
    };
    if (!entry.isWip) {
      const avatarUrl = avatarAddressForAuthor(entry.author, avatars);
      if (avatarUrl) node.avatarUrl = avatarUrl;
    }
    nodes[row] = node;
    if (!nodesById.has(entry.id)) nodesById.set(entry.id, node);
  }

  const links: GraphLink[] = [];
  for (const node of nodes) {
    for (const parentId of node.commit.parents) {
      const parent = nodesById.get(parentId);
      if (!parent) continue;
      links.push({
        id: `${node.id}-${parentId}`,
        sourceId: node.id,
        targetId: parentId,
        source: node,
        target: parent,
        color: node.lane === parent.lane ? node.color : parent.color,
        path: buildEdgePath(node, parent, orientation, rowHeight),
      });
    }
  }

  let width: number;
  let height: number;
  if (orientation === 'vertical') {
    width = (maxLane + 1) * laneWidth + 2 * GRAPH_MARGIN;
    height = entries.length * rowHeight;
  } else {
    width = (nodes.length > 0 ? nodes[nodes.length - 1].x : 0) + GRAPH_MARGIN + rowHeight;
    height = (maxLane + 1) * laneWidth + 2 * GRAPH_MARGIN;
  }
  return { nodes, links, maxLane, width: Math.max(0, width), height: Math.max(0, height), orientation, nodesById };
}
