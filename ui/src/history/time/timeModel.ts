// The time navigators beside the history: the vertical minimap (newest at the top) and the axis
// under the horizontal strip. The strip puts the newest commit at its left edge, so the axis runs
// the same way: later times to the left, and "older" is to the right. Times are whole seconds.
import type { HistoryEntry } from '../../session/history/historyEntries';
import { commitSafetyBadges, type SafetyTone } from '../inspector/commitSafety';

export const MIN_SPAN = 60;
export const MAX_SPAN = 20 * 365 * 86400;
export const ZOOM_STEP = 1.35;
export const MARKER_LIMIT = 600;
export const DRAG_THRESHOLD_PX = 2;
const DAY = 86400;
const YEAR = 365 * DAY;

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export interface MinimapWindow {
  /** Seconds shown over the strip's height. */
  span: number;
  /** The time at the top edge. */
  top: number;
}

export interface TimeRangeSeconds {
  start: number;
  end: number;
}

export const pixelsPerSecond = (height: number, span: number) => height / Math.max(1, span);
export const minimapY = (time: number, view: MinimapWindow, height: number) => (view.top - time) * pixelsPerSecond(height, view.span);
export const minimapTime = (y: number, view: MinimapWindow, height: number) => view.top - y / pixelsPerSecond(height, view.span);
export const clampTop = (range: TimeRangeSeconds, span: number, top: number) => Math.min(range.end, Math.max(range.start + span, top));
export const fullWindow = (range: TimeRangeSeconds): MinimapWindow => ({ span: range.end - range.start, top: range.end });

/** "10d", "2mo", "2y", "1h". */
export function durationLabel(span: number): string {
  const d = Math.max(60, Math.round(span));
  if (d >= 2 * YEAR) return `${Math.round(d / YEAR)}y`;
  if (d >= 45 * DAY) return `${Math.round(d / (30 * DAY))}mo`;
  if (d >= 2 * DAY) return `${Math.round(d / DAY)}d`;
  return `${Math.max(1, Math.round(d / 3600))}h`;
}

export function zoom(view: MinimapWindow, factor: number, range: TimeRangeSeconds, visibleEnd: number, height: number): MinimapWindow {
  const span = clamp(Math.max(MIN_SPAN, view.span) * factor, MIN_SPAN, MAX_SPAN);
  const anchor = clamp(visibleEnd, range.start, range.end);
  const ratio = height > 0 ? clamp(minimapY(anchor, view, height) / height, 0.08, 0.92) : 0.18;
  return { span, top: clampTop(range, span, anchor + ratio * span) };
}

export function fit(range: TimeRangeSeconds, visibleStart: number, visibleEnd: number): MinimapWindow {
  const w = Math.max(visibleEnd - visibleStart, 60);
  const span = Math.min(range.end - range.start, Math.max(1.8 * w, 900));
  return { span, top: clampTop(range, span, Math.min(range.end, visibleEnd + (span - w) / 2)) };
}

export const focusOn = (view: MinimapWindow, time: number, range: TimeRangeSeconds): MinimapWindow => ({
  span: view.span,
  top: clampTop(range, view.span, time + 0.5 * view.span),
});

export function pan(view: MinimapWindow, fraction: number, range: TimeRangeSeconds): MinimapWindow {
  const step = Math.max(Math.abs(view.span * fraction), 900) * Math.sign(fraction);
  return { span: view.span, top: clampTop(range, view.span, view.top + step) };
}

/** Wheel zoom that keeps the time under the pointer where it is. */
export function wheelZoom(view: MinimapWindow, deltaY: number, pointerY: number, height: number, range: TimeRangeSeconds): MinimapWindow {
  const span = clamp(deltaY > 0 ? view.span * 1.1 : view.span / 1.1, MIN_SPAN, MAX_SPAN);
  const under = minimapTime(pointerY, view, height);
  return { span, top: clampTop(range, span, under + (pointerY * span) / Math.max(1, height)) };
}

export interface Tick {
  time: number;
  position: number;
  label: string;
}

export function minimapTicks(view: MinimapWindow, height: number, format: (time: number, unit: 'year' | 'month' | 'day') => string): Tick[] {
  const unit = view.span > 2 * YEAR ? 'year' : view.span > 720 * 3600 ? 'month' : 'day';
  const step = unit === 'year' ? YEAR : unit === 'month' ? 720 * 3600 : DAY;
  const bottom = view.top - view.span;
  const ticks: Tick[] = [];
  for (let time = Math.ceil(bottom / step) * step; time <= view.top; time += step) {
    const position = minimapY(time, view, height);
    if (position >= 0 && position <= height) ticks.push({ time, position, label: format(time, unit) });
  }
  return ticks;
}

/** Entries counted per UTC day, oldest first, when the store has no distribution. */
export function dailyBuckets(entries: readonly HistoryEntry[]): Array<{ timestamp: number; count: number }> {
  const counts = new Map<number, number>();
  for (const entry of entries) {
    if (entry.isWip) continue;
    const day = Math.floor(Math.floor(entry.timestamp / 1000) / DAY) * DAY;
    counts.set(day, (counts.get(day) ?? 0) + 1);
  }
  return [...counts].sort((a, b) => a[0] - b[0]).map(([timestamp, count]) => ({ timestamp, count }));
}

export interface RiskMarker {
  id: string;
  timestamp: number;
  tone: SafetyTone;
  title: string;
}

/** The safety badges of the visible entries with their times, in list order, 600 at most. */
export function riskMarkers(entries: readonly HistoryEntry[]): RiskMarker[] {
  const markers: RiskMarker[] = [];
  for (const entry of entries) {
    if (entry.isWip) continue;
    for (const badge of commitSafetyBadges(entry)) {
      if (markers.length >= MARKER_LIMIT) return markers;
      markers.push({ id: badge.id, timestamp: Math.floor(entry.timestamp / 1000), tone: badge.tone, title: badge.title });
    }
  }
  return markers;
}

export interface MarkerCluster {
  tone: SafetyTone;
  y: number;
  count: number;
  firstId: string;
  titles: Set<string>;
}

const TONE_ORDER: SafetyTone[] = ['restore', 'recovery', 'merge'];

/** Markers of one tone within the same 4 px slice drawn as one. */
export function clusterMarkers(markers: readonly RiskMarker[], view: MinimapWindow, height: number): MarkerCluster[] {
  const clusters = new Map<string, MarkerCluster>();
  for (const marker of markers) {
    const y = minimapY(marker.timestamp, view, height);
    if (y < -3 || y > height + 3) continue;
    const slice = Math.round(y / 4) * 4;
    const key = `${marker.tone}:${slice}`;
    const cluster = clusters.get(key);
    if (cluster) {
      cluster.count += 1;
      cluster.titles.add(marker.title);
    } else clusters.set(key, { tone: marker.tone, y: clamp(slice, 0, Math.max(0, height - 6)), count: 1, firstId: marker.id, titles: new Set([marker.title]) });
  }
  return [...clusters.values()].sort((a, b) => TONE_ORDER.indexOf(a.tone) - TONE_ORDER.indexOf(b.tone));
}

/** Axis position of a time: the newest time at the left edge, like the strip's nodes. */
export function axisX(time: number, range: TimeRangeSeconds, width: number): number {
  const span = Math.max(1, range.end - range.start);
  return clamp((range.end - time) / span, 0, 1) * Math.max(width, 1);
}

export function axisTime(x: number, range: TimeRangeSeconds, width: number): number {
  const span = Math.max(1, range.end - range.start);
  return range.end - (x / Math.max(width, 1)) * span;
}

export const maxScroll = (width: number, viewport: number) => Math.max(0, width - viewport);

export const centreOn = (time: number, range: TimeRangeSeconds, width: number, viewport: number) =>
  clamp(axisX(time, range, width) - viewport / 2, 0, maxScroll(width, viewport));

export const panAxis = (scroll: number, fraction: number, width: number, viewport: number) =>
  clamp(scroll + viewport * fraction, 0, maxScroll(width, viewport));

export function axisTicks(range: TimeRangeSeconds, width: number, format: (time: number, unit: 'year' | 'month' | 'week') => string): Tick[] {
  const span = Math.max(1, range.end - range.start);
  const unit = span > 2 * YEAR ? 'year' : span > 2160 * 3600 ? 'month' : 'week';
  const step = unit === 'year' ? YEAR : unit === 'month' ? 720 * 3600 : 168 * 3600;
  const ticks: Tick[] = [];
  for (let time = Math.ceil(range.start / step) * step; time < range.end; time += step)
    ticks.push({ time, position: axisX(time, range, width), label: format(time, unit) });
  return ticks;
}

/** The times at the viewport's newer (left) and older (right) edges. */
export function viewportTimes(scroll: number, viewport: number, range: TimeRangeSeconds, width: number): { newer: number; older: number } {
  return { newer: axisTime(scroll, range, width), older: axisTime(scroll + viewport, range, width) };
}

export type AxisKey = 'ArrowRight' | 'ArrowLeft' | 'PageDown' | 'PageUp';
/** ArrowRight and PageDown go older (rightwards), as the strip does. */
export const AXIS_KEY_FRACTIONS: Record<AxisKey, number> = { ArrowRight: 0.2, ArrowLeft: -0.2, PageDown: 0.75, PageUp: -0.75 };

/** A press becomes a drag once it moved more than 2 px; the click that ends a drag does nothing. */
export const isDrag = (dx: number) => Math.abs(dx) > DRAG_THRESHOLD_PX;

export type MinimapAction = 'zoomIn' | 'zoomOut' | 'now' | 'all' | 'fit' | 'commit' | 'base';
export type MinimapKeyCommand = { kind: 'action'; action: MinimapAction } | { kind: 'pan'; by: number };

const MINIMAP_KEY_ACTIONS: Record<string, MinimapAction> = {
  '+': 'zoomIn',
  '=': 'zoomIn',
  '-': 'zoomOut',
  _: 'zoomOut',
  Home: 'now',
  End: 'all',
  f: 'fit',
  F: 'fit',
  c: 'commit',
  C: 'commit',
  b: 'base',
  B: 'base',
};

// Arrows pan a little, page keys most of a window; up goes back in time.
const MINIMAP_KEY_PANS: Record<string, number> = { ArrowUp: 0.12, ArrowDown: -0.12, PageUp: 0.45, PageDown: -0.45 };

/** What a key pressed on the minimap does; null leaves the key to the page. */
export function minimapKeyCommand(key: string): MinimapKeyCommand | null {
  if (Object.hasOwn(MINIMAP_KEY_ACTIONS, key)) return { kind: 'action', action: MINIMAP_KEY_ACTIONS[key] };
  if (Object.hasOwn(MINIMAP_KEY_PANS, key)) return { kind: 'pan', by: MINIMAP_KEY_PANS[key] };
  return null;
}

/**
 * A day's bar on the minimap: where it sits (kept inside the strip) and how long it is, by the
 * square root of its commits so a busy day does not flatten the rest. Null when it is off the strip.
 */
export function bucketBar(at: number, count: number, maxCount: number, height: number): { top: number; percent: number } | null {
  if (at < -4 || at > height + 4) return null;
  const percent = Math.max(12, Math.round((Math.sqrt(count) / Math.sqrt(maxCount)) * 100));
  return { top: Math.min(Math.max(0, at), Math.max(0, height - 3)), percent };
}
