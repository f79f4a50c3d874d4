// Paints a graph layout on one 2D canvas: at most one pending animation frame, only what lies near
// the visible window, a scroll stretch that settles by itself, and the ancestry of the hovered
// commit highlighted. Also answers which node lies under the pointer.
import { GRAPH_METRICS, LANE_PALETTE, type GraphLayout, type GraphNode, type PathStep } from './graphLayout';
import type { AvatarImageCache } from './avatarImageCache';
import { buildWindowIndex, extendsLinks, extendWindowIndex, firstNodeFrom, linksInWindow, type WindowIndex } from './visibleWindow';

export type GraphStyle = 'cyber' | 'simple';

export interface GraphTheme {
  rowHeight: number;
  laneWidth: number;
  nodeRadius: number;
  lineWidth: number;
  palette: { lanes: readonly string[]; bg: string; wipColor: string; nodeBorder: string };
  highlightColor: string;
  style: GraphStyle;
}

export function createGraphTheme(isDark: boolean): GraphTheme {
  return {
    ...GRAPH_METRICS,
    palette: {
      lanes: LANE_PALETTE,
      bg: isDark ? '#0f172a' : '#ffffff',
      wipColor: isDark ? '#94a3b8' : '#64748b',
      nodeBorder: isDark ? '#0f172a' : '#e2e8f0',
    },
    highlightColor: isDark ? '#ffffff' : '#000000',
    style: 'cyber',
  };
}

export interface InteractionState {
  hoveredNodeId: string | null;
  selectedNodeId: string | null;
  selectedNodeIds: string[];
  currentCheckoutNodeId: string | null;
  worktreeHeadNodeIds: string[];
  draggedRef: string | null;
  dropTargetNodeId: string | null;
}

export const EMPTY_INTERACTION: InteractionState = {
  hoveredNodeId: null,
  selectedNodeId: null,
  selectedNodeIds: [],
  currentCheckoutNodeId: null,
  worktreeHeadNodeIds: [],
  draggedRef: null,
  dropTargetNodeId: null,
};

export const ACTIVE_PATH_LIMIT = 1000;
/** Node pictures kept for reuse; a history has few colours, shapes and authors' initials. */
export const NODE_SPRITE_LIMIT = 512;
export const HIT_RADIUS_SQUARED = 225;
const GRAVITY_WINDOW_MS = 100;

/**
 * How far inside the vertical canvas's side edges a node's centre stays. A node whose lane lies
 * beyond the column is drawn there instead, with a mark on the edge pointing where its lane is:
 * every row keeps its node at any lane count.
 */
export const EDGE_NODE_INSET = 18;

/** The x at which a vertical graph's node is drawn on a canvas `width` wide scrolled `scrollLeft`. */
export function shownNodeX(x: number, scrollLeft: number, width: number): number {
  if (!(width > 2 * EDGE_NODE_INSET)) return x;
  const right = scrollLeft + width - EDGE_NODE_INSET;
  const left = scrollLeft + EDGE_NODE_INSET;
  if (x > right + EDGE_NODE_INSET - 12) return right;
  if (x < left - EDGE_NODE_INSET + 12) return left;
  return x;
}

/** The first letters of the first two words, upper-cased; empty for no author. */
export function getInitials(author: string | undefined): string {
  if (!author) return '';
  return author
    .split(' ')
    .filter((word) => word.length > 0)
    .slice(0, 2)
    .map((word) => Array.from(word)[0])
    .join('')
    .toUpperCase();
}

/** Ancestors of a node (at most 1000 visited) and the links walked to reach them. */
export function calculateActivePath(layout: GraphLayout | null, nodeId: string | null): Set<string> {
  const path = new Set<string>();
  if (!layout || !nodeId || !layout.nodesById.has(nodeId)) return path;
  const stack = [nodeId];
  let visited = 0;
  while (stack.length > 0 && visited < ACTIVE_PATH_LIMIT) {
    const id = stack.pop()!;
    if (path.has(id) && id !== nodeId) continue;
    path.add(id);
    visited += 1;
    const node = layout.nodesById.get(id);
    if (!node) continue;
    for (const parent of node.commit.parents) {
      if (!layout.nodesById.has(parent)) continue;
      path.add(`${id}-${parent}`);
      if (!path.has(parent)) stack.push(parent);
    }
  }
  return path;
}

const sameState = (a: InteractionState, b: InteractionState) =>
  a.hoveredNodeId === b.hoveredNodeId &&
  a.selectedNodeId === b.selectedNodeId &&
  a.selectedNodeIds.join(',') === b.selectedNodeIds.join(',') &&
  a.currentCheckoutNodeId === b.currentCheckoutNodeId &&
  a.worktreeHeadNodeIds.join(',') === b.worktreeHeadNodeIds.join(',') &&
  a.draggedRef === b.draggedRef &&
  a.dropTargetNodeId === b.dropTargetNodeId;

/**
 * A canvas of its own for a node's picture, or null where the page cannot make one. One that can
 * hand its picture over as a bitmap gives that, which a frame copies without taking a snapshot of
 * a canvas each time.
 */
export type SpriteCanvasFactory = (width: number, height: number) => { getContext(kind: '2d'): unknown; transferToImageBitmap?(): CanvasImageSource } | null;

const pageSpriteCanvas: SpriteCanvasFactory = (width, height) => (typeof OffscreenCanvas === 'undefined' ? null : new OffscreenCanvas(width, height));

interface NodeSprite {
  image: CanvasImageSource;
  /** The picture's size in page pixels; the node's centre is its middle. */
  size: number;
}

export interface RendererClock {
  now(): number;
  requestFrame(callback: () => void): number;
  cancelFrame(handle: number): void;
  devicePixelRatio?: number;
}

const pageClock = (): RendererClock => ({
  now: () => performance.now(),
  requestFrame: (callback) => requestAnimationFrame(callback),
  cancelFrame: (handle) => cancelAnimationFrame(handle),
  devicePixelRatio: typeof window === 'undefined' ? 1 : window.devicePixelRatio,
});

function tracePath(ctx: CanvasRenderingContext2D, steps: readonly PathStep[], begin = true) {
  if (begin) ctx.beginPath();
  for (const step of steps) {
    if (step.op === 'Q') ctx.quadraticCurveTo(step.cx, step.cy, step.x, step.y);
    else if (step.op === 'M') ctx.moveTo(step.x, step.y);
    else ctx.lineTo(step.x, step.y);
  }
}

/** Whether a link's path is one straight line along the graph's lanes or across them. */
const isBar = (steps: readonly PathStep[]) =>
  steps.length === 2 && steps[0].op === 'M' && steps[1].op === 'L' && (steps[0].x === steps[1].x || steps[0].y === steps[1].y);

function shape(ctx: CanvasRenderingContext2D, node: GraphNode, r: number, diamondScale: number) {
  ctx.beginPath();
  if (node.isMerge) {
    const h = r * diamondScale;
    ctx.moveTo(node.x, node.y - h);
    ctx.lineTo(node.x + h, node.y);
    ctx.lineTo(node.x, node.y + h);
    ctx.lineTo(node.x - h, node.y);
    ctx.closePath();
  } else {
    ctx.arc(node.x, node.y, r, 0, Math.PI * 2);
  }
}

export class CommitGraphRenderer {
  canvas: HTMLCanvasElement | null = null;
  ctx: CanvasRenderingContext2D | null = null;
  data: GraphLayout | null = null;
  width = 0;
  height = 0;
  dpr: number;
  isDark = true;
  theme: GraphTheme = createGraphTheme(true);
  scrollTop = 0;
  scrollLeft = 0;
  lastScrollTime = 0;
  currentVelocity = 0;
  skewAmount = 0;
  pendingFrame: number | null = null;
  interactionState: InteractionState = EMPTY_INTERACTION;
  enableGravity = true;
  activePathSet = new Set<string>();
  /** The links of `data` by position, made at the first frame that draws it. */
  private windowIndex: { data: GraphLayout; index: WindowIndex } | null = null;
  /**
   * Pictures of plain nodes by everything that shapes them: a frame copies each node from one
   * instead of filling, stroking and lettering it anew, which is most of a frame's drawing.
   */
  private sprites = new Map<string, NodeSprite | null>();
  /** Each node's picture as last looked up, while the pictures it came from are kept. */
  private nodeSprites = new WeakMap<GraphNode, { r: number; generation: number; sprite: NodeSprite | null }>();
  /** Nodes drawn at the column's edge, as copies placed there (made once per place). */
  private edgeNodes = new WeakMap<GraphNode, GraphNode>();
  private spriteGeneration = 0;

  constructor(
    private readonly avatars: AvatarImageCache | null,
    private readonly clock: RendererClock = pageClock(),
    private readonly spriteCanvas: SpriteCanvasFactory = pageSpriteCanvas,
  ) {
    this.dpr = clock.devicePixelRatio || 1;
  }

  attach(canvas: HTMLCanvasElement) {
    this.canvas = canvas;
    this.ctx = canvas.getContext('2d', { alpha: true }) as CanvasRenderingContext2D | null;
    this.avatars?.setRefreshCallback(() => this.scheduleRender());
    this.resize();
    this.scheduleRender();
  }

  detach() {
    if (this.pendingFrame !== null) this.clock.cancelFrame(this.pendingFrame);
    this.pendingFrame = null;
    this.avatars?.setRefreshCallback(undefined);
    this.canvas = null;
    this.ctx = null;
  }

  setThemeMode(isDark: boolean) {
    if (isDark === this.isDark) return;
    const style = this.theme.style;
    this.isDark = isDark;
    this.theme = { ...createGraphTheme(isDark), style };
    this.clearSprites();
    this.scheduleRender();
  }

  setGraphStyle(style: GraphStyle) {
    if (style === this.theme.style) return;
    this.theme = { ...this.theme, style };
    this.clearSprites();
    this.scheduleRender();
  }

  setEnableGravity(enabled: boolean) {
    this.enableGravity = enabled;
    if (!enabled) {
      this.currentVelocity = 0;
      this.skewAmount = 0;
    }
    this.scheduleRender();
  }

  setSize(width: number, height: number) {
    if (width === this.width && height === this.height) return;
    this.width = width;
    this.height = height;
    this.resize();
    this.scheduleRender();
  }

  resize() {
    if (!this.canvas) return;
    this.canvas.width = Math.round(this.width * this.dpr);
    this.canvas.height = Math.round(this.height * this.dpr);
    this.canvas.style.width = `${this.width}px`;
    this.canvas.style.height = `${this.height}px`;
    this.ctx?.setTransform(this.dpr, 0, 0, this.dpr, 0, 0);
  }

  setData(layout: GraphLayout) {
    this.data = layout;
    this.activePathSet = calculateActivePath(layout, this.interactionState.hoveredNodeId);
    if (layout.orientation === 'horizontal') {
      this.scrollTop = 0;
      this.currentVelocity = 0;
      this.skewAmount = 0;
    }
    this.scheduleRender();
  }

  private get vertical() {
    return this.data?.orientation !== 'horizontal';
  }

  setScrollTop(position: number, jumped = false) {
    if (!this.vertical) {
      const moving = this.scrollTop !== 0 || this.currentVelocity !== 0 || this.skewAmount !== 0;
      this.scrollTop = 0;
      this.currentVelocity = 0;
      this.skewAmount = 0;
      if (moving) this.scheduleRender();
      return;
    }
    if (position === this.scrollTop && this.currentVelocity === 0 && this.skewAmount === 0) return;
    const now = this.clock.now();
    const dt = now - this.lastScrollTime;
    // A jump of the rows is no motion: it gives the graph no swing.
    this.currentVelocity = !jumped && dt > 0 && dt < GRAVITY_WINDOW_MS ? 0.6 * this.currentVelocity + 0.4 * ((position - this.scrollTop) / dt) : 0;
    if (jumped) this.skewAmount = 0;
    this.scrollTop = position;
    this.lastScrollTime = now;
    this.scheduleRender();
  }

  /**
   * The sideways scroll: the vertical graph's canvas shows only the lanes in its column, the strip's
   * only the stretch of time in its visible window.
   */
  setScrollLeft(position: number) {
    if (position === this.scrollLeft) return;
    this.scrollLeft = position;
    this.scheduleRender();
  }

  setInteractionState(state: InteractionState) {
    if (sameState(state, this.interactionState)) return;
    const hoverChanged = state.hoveredNodeId !== this.interactionState.hoveredNodeId;
    this.interactionState = state;
    if (hoverChanged) this.activePathSet = calculateActivePath(this.data, state.hoveredNodeId);
    this.scheduleRender();
  }

  calculateActivePath(nodeId: string | null) {
    this.activePathSet = calculateActivePath(this.data, nodeId);
    return this.activePathSet;
  }

  scheduleRender() {
    if (this.pendingFrame !== null) return;
    this.pendingFrame = this.clock.requestFrame(() => this.renderFrame());
  }

  renderFrame() {
    this.pendingFrame = null;
    this.updatePhysics();
    this.render();
    if (this.shouldContinueAnimating()) this.scheduleRender();
  }

  updatePhysics() {
    this.currentVelocity *= 0.92;
    if (Math.abs(this.currentVelocity) < 0.01) this.currentVelocity = 0;
    const target = Math.max(-0.4, Math.min(0.4, 0.4 * this.currentVelocity));
    this.skewAmount += (target - this.skewAmount) * 0.15;
    if (this.currentVelocity === 0 && Math.abs(this.skewAmount) < 0.005) this.skewAmount = 0;
  }

  shouldContinueAnimating() {
    return this.enableGravity && this.vertical && (this.currentVelocity !== 0 || this.skewAmount !== 0);
  }

  /** The node within 15 px of a canvas-relative point, if any. */
  hitTest(x: number, y: number): string | null {
    const data = this.data;
    if (!data) return null;
    x += this.scrollLeft;
    if (data.orientation === 'horizontal') {
      const reach = Math.sqrt(HIT_RADIUS_SQUARED);
      for (let row = firstNodeFrom(data.nodes, x - reach, false); row < data.nodes.length && data.nodes[row].x <= x + reach; row += 1) {
        const node = data.nodes[row];
        if ((node.x - x) ** 2 + (node.y - y) ** 2 < HIT_RADIUS_SQUARED) return node.id;
      }
      return null;
    }
    const contentY = y + this.scrollTop;
    const row = Math.floor(contentY / this.theme.rowHeight);
    for (let index = Math.max(0, row - 2); index <= Math.min(data.nodes.length - 1, row + 2); index += 1) {
      const node = data.nodes[index];
      const shown = shownNodeX(node.x, this.scrollLeft, this.width);
      if ((shown - x) ** 2 + (node.y - contentY) ** 2 < HIT_RADIUS_SQUARED) return node.id;
    }
    return null;
  }

  getInitials(author: string | undefined) {
    return getInitials(author);
  }

  /** The stretch factor of the scroll effect, 1 when none applies. */
  stretch(): number {
    if (!this.vertical || this.theme.style !== 'cyber' || !this.enableGravity || Math.abs(this.skewAmount) <= 0.01) return 1;
    return 1 + Math.abs(0.2 * this.skewAmount);
  }

  render() {
    const ctx = this.ctx;
    const data = this.data;
    if (!ctx || !data) return;
    let width = this.width;
    let height = this.height;
    if ((width === 0 || height === 0) && this.canvas) {
      const box = this.canvas.getBoundingClientRect();
      if (box.width > 0 && box.height > 0) {
        width = box.width;
        height = box.height;
      }
    }
    const { style } = this.theme;
    const cyber = style === 'cyber';
    const vertical = this.vertical;
    const path = this.activePathSet;
    const dimmed = cyber ? 0.1 : 0.3;
    const onPath = (id: string) => path.size === 0 || path.has(id);

    ctx.clearRect(0, 0, width, height);
    ctx.save();
    const stretch = this.stretch();
    if (stretch !== 1) {
      ctx.translate(0, height / 2);
      ctx.scale(1, stretch);
      ctx.translate(0, -height / 2);
    }
    if (vertical) ctx.translate(-this.scrollLeft, -this.scrollTop);
    else ctx.translate(-this.scrollLeft, 0);
    const low = vertical ? this.scrollTop - 200 : this.scrollLeft - 80;
    const high = vertical ? this.scrollTop + height + 200 : this.scrollLeft + width + 80;
    const along = (node: GraphNode) => (vertical ? node.y : node.x);
    ctx.lineWidth = cyber ? this.theme.lineWidth : 2;
    ctx.lineCap = 'round';

    if (this.windowIndex?.data !== data) {
      // A layout that grew at its end (the next page) keeps the index made so far.
      const before = this.windowIndex;
      const grown = before !== null && before.data.orientation === data.orientation && extendsLinks(before.data.links, data);
      this.windowIndex = { data, index: grown ? extendWindowIndex(before.index, before.data.links, data) : buildWindowIndex(data) };
    }
    const firstNode = firstNodeFrom(data.nodes, low, vertical);
    for (let row = firstNode; row < data.nodes.length; row += 1) {
      const node = data.nodes[row];
      const at = along(node);
      if (at > high) break;
      if (node.missingParents.length === 0) continue;
      ctx.globalAlpha = onPath(node.id) ? (cyber ? 0.6 : 0.8) : dimmed;
      ctx.strokeStyle = node.color;
      for (let index = 0; index < node.missingParents.length; index += 1) {
        ctx.beginPath();
        ctx.moveTo(node.x, node.y);
        if (vertical) ctx.lineTo(node.x, Math.max(height + this.scrollTop, node.y + 500));
        else ctx.lineTo(Math.max(this.scrollLeft + width, node.x + 500), node.y);
        ctx.stroke();
      }
    }

    // Links of one look are stroked as one path: a frame then strokes a few times, not once a link.
    // A straight opaque link without glow or dashes is filled as the box its stroke covers instead:
    // a lane's long lines are most of a frame's drawing, and a filled box costs a fraction of a
    // stroked line. Its round ends lie inside the nodes drawn over them.
    const batches = new Map<string, { color: string; alpha: number; dashed: boolean; glow: boolean; steps: PathStep[][]; bars: PathStep[][] }>();
    linksInWindow(this.windowIndex.index, low, high, (link) => {
      const a = along(link.source);
      const b = along(link.target);
      if (Math.max(a, b) < low || Math.min(a, b) > high) return;
      const active = onPath(link.id);
      const alpha = active ? 1 : dimmed;
      const dashed = link.source.isWip;
      const glow = cyber && path.size > 0 && active && !dashed && this.isDark;
      const key = `${link.color}|${alpha}|${dashed}|${glow}`;
      const bar = alpha === 1 && !dashed && !glow && isBar(link.path);
      const known = batches.get(key);
      const batch = known ?? { color: link.color, alpha, dashed, glow, steps: [], bars: [] };
      if (!known) batches.set(key, batch);
      (bar ? batch.bars : batch.steps).push(link.path);
    });
    const half = ctx.lineWidth / 2;
    for (const batch of batches.values()) {
      ctx.globalAlpha = batch.alpha;
      ctx.shadowColor = batch.glow ? batch.color : 'transparent';
      ctx.shadowBlur = batch.glow ? 8 : 0;
      if (batch.bars.length > 0) {
        ctx.fillStyle = batch.color;
        for (const [from, to] of batch.bars) {
          const vertical = from.x === to.x;
          ctx.fillRect(
            vertical ? from.x - half : Math.min(from.x, to.x),
            vertical ? Math.min(from.y, to.y) : from.y - half,
            vertical ? 2 * half : Math.abs(to.x - from.x),
            vertical ? Math.abs(to.y - from.y) : 2 * half,
          );
        }
      }
      if (batch.steps.length === 0) continue;
      ctx.strokeStyle = batch.color;
      ctx.setLineDash(batch.dashed ? [5, 5] : []);
      ctx.beginPath();
      for (const steps of batch.steps) tracePath(ctx, steps, false);
      ctx.stroke();
    }
    ctx.setLineDash([]);
    ctx.shadowBlur = 0;

    for (let row = firstNode; row < data.nodes.length; row += 1) {
      const node = data.nodes[row];
      if (along(node) > high) break;
      ctx.globalAlpha = onPath(node.id) ? 1 : dimmed;
      const shown = vertical ? shownNodeX(node.x, this.scrollLeft, width) : node.x;
      if (shown === node.x) this.drawNode(ctx, node);
      else this.drawEdgeNode(ctx, node, shown, width);
    }
    ctx.restore();
  }

  /** A node whose lane lies beyond the column: drawn at the edge, with a mark on the edge toward its lane. */
  private drawEdgeNode(ctx: CanvasRenderingContext2D, node: GraphNode, x: number, width: number) {
    let placed = this.edgeNodes.get(node);
    if (!placed || placed.x !== x) {
      placed = { ...node, x };
      this.edgeNodes.set(node, placed);
    }
    this.drawNode(ctx, placed);
    const rightward = node.x > x;
    const edge = rightward ? this.scrollLeft + width - 1 : this.scrollLeft + 1;
    const back = rightward ? -5 : 5;
    ctx.fillStyle = node.color;
    ctx.beginPath();
    ctx.moveTo(edge, node.y);
    ctx.lineTo(edge + back, node.y - 5);
    ctx.lineTo(edge + back, node.y + 5);
    ctx.closePath();
    ctx.fill();
  }

  private drawNode(ctx: CanvasRenderingContext2D, node: GraphNode) {
    const state = this.interactionState;
    const cyber = this.theme.style === 'cyber';
    const { palette, highlightColor } = this.theme;
    const emphasised = node.id === state.hoveredNodeId || node.id === state.selectedNodeId || node.id === state.currentCheckoutNodeId;
    const r = (cyber ? this.theme.nodeRadius : 5) + (emphasised ? (cyber ? 2 : 1) : 0);
    const scale = cyber ? 1.3 : 1;
    const baseAlpha = ctx.globalAlpha;
    if (node.isWip) {
      ctx.setLineDash([3, 2]);
      ctx.lineWidth = 2;
      ctx.strokeStyle = palette.wipColor;
      ctx.beginPath();
      ctx.arc(node.x, node.y, r + (cyber ? 2 : 1), 0, Math.PI * 2);
      ctx.stroke();
      ctx.setLineDash([]);
      ctx.fillStyle = palette.wipColor;
      ctx.beginPath();
      ctx.arc(node.x, node.y, 3, 0, Math.PI * 2);
      ctx.fill();
      return;
    }
    const isCheckout = node.id === state.currentCheckoutNodeId;
    const isWorktreeHead = !isCheckout && state.worktreeHeadNodeIds.includes(node.id);
    const isPrimary = node.id === state.selectedNodeId || node.id === state.hoveredNodeId;
    const isMember = !isPrimary && state.selectedNodeIds.length > 1 && state.selectedNodeIds.includes(node.id);
    const ring = (grow: number, colour: string, width: number, dash: number[] = [], glow = 0, alphaCap = 1) => {
      ctx.save();
      ctx.globalAlpha = Math.min(baseAlpha, alphaCap);
      ctx.setLineDash(dash);
      ctx.lineWidth = width;
      ctx.strokeStyle = colour;
      if (glow > 0 && this.isDark) {
        ctx.shadowColor = colour;
        ctx.shadowBlur = glow;
      }
      shape(ctx, node, r + grow, scale);
      ctx.stroke();
      ctx.restore();
    };
    const image = cyber && node.avatarUrl ? this.avatars?.getAvatar(node.avatarUrl) : undefined;
    const sprite = image ? null : this.spriteOf(node, r);
    if (sprite) {
      const half = sprite.size / 2;
      ctx.drawImage(sprite.image, node.x - half, node.y - half, sprite.size, sprite.size);
    } else if (!cyber) this.paintSimple(ctx, node, r);
    else this.paintCyber(ctx, node, r, image);
    if (!cyber) {
      if (isCheckout) ring(5, '#22c55e', 3);
      if (isWorktreeHead) ring(5, '#38bdf8', 2, [4, 3]);
      if (isPrimary) ring(3, highlightColor, 2);
      if (isMember) ring(3, highlightColor, 1.5, [], 0, 0.7);
      return;
    }
    if (isCheckout) ring(6, '#22c55e', 3, [], 10);
    if (isWorktreeHead) ring(6, '#38bdf8', 2, [4, 3], 8);
    if (isPrimary) ring(4, highlightColor, 2);
    if (isMember) ring(4, highlightColor, 1.5, [], 0, 0.7);
  }

  private clearSprites() {
    this.sprites.clear();
    this.spriteGeneration += 1;
  }

  /** The node's picture of radius `r`, found once per node instead of by its look in every frame. */
  private spriteOf(node: GraphNode, r: number): NodeSprite | null {
    const known = this.nodeSprites.get(node);
    if (known && known.r === r && known.generation === this.spriteGeneration) return known.sprite;
    const sprite = this.spriteByLook(node, r);
    this.nodeSprites.set(node, { r, generation: this.spriteGeneration, sprite });
    return sprite;
  }

  /** The node's picture of radius `r` at the origin of a canvas of its own, made once per look. */
  private spriteByLook(node: GraphNode, r: number): NodeSprite | null {
    const cyber = this.theme.style === 'cyber';
    const initials = cyber ? getInitials((node.commit.author ?? '').split('<')[0].trim()) : '';
    const key = `${node.color}|${node.isMerge ? 'm' : 'c'}|${r}|${initials}`;
    const known = this.sprites.get(key);
    if (known !== undefined) return known;
    // The shape at its largest (the backdrop, 2 px out, a diamond 1.3 times) and a pixel's margin,
    // an even size so that its centre falls on a pixel's corner, as a node's centre does.
    const size = 2 * (Math.ceil((r + 2) * (cyber ? 1.3 : 1)) + 2);
    const scale = this.dpr;
    const canvas = this.spriteCanvas(Math.ceil(size * scale), Math.ceil(size * scale));
    const spriteCtx = canvas?.getContext('2d') as CanvasRenderingContext2D | null | undefined;
    let sprite: NodeSprite | null = null;
    if (canvas && spriteCtx) {
      spriteCtx.setTransform(scale, 0, 0, scale, (size * scale) / 2 - node.x * scale, (size * scale) / 2 - node.y * scale);
      if (cyber) this.paintCyber(spriteCtx, node, r, undefined);
      else this.paintSimple(spriteCtx, node, r);
      sprite = { image: canvas.transferToImageBitmap?.() ?? (canvas as unknown as CanvasImageSource), size };
    }
    if (this.sprites.size >= NODE_SPRITE_LIMIT) this.clearSprites();
    this.sprites.set(key, sprite);
    return sprite;
  }

  private paintSimple(ctx: CanvasRenderingContext2D, node: GraphNode, r: number) {
    shape(ctx, node, r, 1);
    ctx.fillStyle = node.color;
    ctx.fill();
    ctx.lineWidth = 1;
    ctx.strokeStyle = this.isDark ? '#00000040' : '#ffffff40';
    ctx.stroke();
  }

  private paintCyber(ctx: CanvasRenderingContext2D, node: GraphNode, r: number, image: CanvasImageSource | undefined) {
    const { palette } = this.theme;
    const scale = 1.3;
    shape(ctx, node, r + 2, scale);
    ctx.fillStyle = palette.bg;
    ctx.fill();
    shape(ctx, node, r, scale);
    ctx.fillStyle = node.color;
    ctx.fill();
    if (image) {
      ctx.save();
      shape(ctx, node, node.isMerge ? r - 1 : r - 1.5, scale);
      ctx.clip();
      const q = node.isMerge ? 1.5 * r * scale : r;
      ctx.drawImage(image, node.x - q, node.y - q, 2 * q, 2 * q);
      ctx.restore();
      return;
    }
    ctx.lineWidth = 2;
    ctx.strokeStyle = palette.nodeBorder;
    shape(ctx, node, r, scale);
    ctx.stroke();
    // The name only: an e-mail address in angle brackets would give "<" as an initial.
    const initials = getInitials((node.commit.author ?? '').split('<')[0].trim());
    if (r > 8 && initials) {
      ctx.fillStyle = '#ffffff';
      ctx.font = `bold ${Math.floor(r)}px sans-serif`;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillText(initials, node.x, node.y + 1);
    }
  }
}
