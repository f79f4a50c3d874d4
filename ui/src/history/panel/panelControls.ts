// The history panel's controls as plain functions: the Alt layout shortcuts, where the column menu
// opens, why the selected row matches the filter and which errors mean git is missing.
import type { LayoutPresetId } from '../../shared/layout/presets';
import type { HistoryVisibleColumns } from '../../shared/layout/layoutStore';

export const HISTORY_COLUMNS: ReadonlyArray<keyof HistoryVisibleColumns> = ['refs', 'graph', 'hash', 'author', 'date', 'safety', 'timeline'];

type ShortcutKey = Pick<KeyboardEvent, 'altKey' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'code' | 'key'>;

const SHORTCUT_PRESETS: Record<string, LayoutPresetId | 'reset'> = { '1': 'classic', '2': 'dense-history', '3': 'time-strip', '0': 'reset' };

/**
 * Alt with 1, 2, 3 or 0 and no other modifier. The digit is read from the physical key, since Alt
 * changes the typed character on some keyboards.
 */
export function layoutShortcut(event: ShortcutKey): LayoutPresetId | 'reset' | null {
  if (!event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return null;
  const digit = /^(?:Digit|Numpad)([0-9])$/.exec(event.code)?.[1] ?? (/^[0-9]$/.test(event.key) ? event.key : undefined);
  return digit !== undefined ? (SHORTCUT_PRESETS[digit] ?? null) : null;
}

export const COLUMN_MENU_WIDTH = 260;
export const COLUMN_MENU_HEIGHT = 320;
const MENU_MARGIN = 12;

/** The column menu's place inside the panel: at the pointer, kept 12 px from every edge. */
export function columnMenuPosition(
  pointer: { x: number; y: number },
  panel: { left: number; top: number; width: number; height: number },
): { left: number; top: number } {
  const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, Math.max(low, high)));
  return {
    left: clamp(pointer.x - panel.left, MENU_MARGIN, panel.width - COLUMN_MENU_WIDTH - MENU_MARGIN),
    top: clamp(pointer.y - panel.top, MENU_MARGIN, panel.height - COLUMN_MENU_HEIGHT - MENU_MARGIN),
  };
}

export interface MatchReasons {
  summary: boolean;
  author: boolean;
  visibleRefs: number;
  hiddenRefs: number;
}

/** Why a row matches the filter: its summary, its author, and how many of its shown and hidden references. */
export function matchReasons(
  entry: { summary: string; author?: string },
  filter: string,
  visibleRefs: readonly string[],
  hiddenRefs: readonly string[],
): MatchReasons | null {
  const needle = filter.trim().toLowerCase();
  if (!needle) return null;
  const has = (text: string) => text.toLowerCase().includes(needle);
  return {
    summary: has(entry.summary),
    author: has(entry.author ?? ''),
    visibleRefs: visibleRefs.filter(has).length,
    hiddenRefs: hiddenRefs.filter(has).length,
  };
}

const GIT_MISSING = ['git log failed', 'no such file', 'failed to run git log'];
export const isGitMissingError = (error: string) => GIT_MISSING.some((text) => error.toLowerCase().includes(text));

/** Where a key on the focused strip scrolls it: arrows a quarter, page keys three quarters of its width. */
export function stripScrollForKey(key: string, scrollLeft: number, viewport: number, maxScroll: number): number | null {
  const clamp = (value: number) => Math.max(0, Math.min(value, maxScroll));
  const steps: Record<string, number> = { ArrowRight: 0.25, ArrowLeft: -0.25, PageDown: 0.75, PageUp: -0.75 };
  if (key in steps) return clamp(scrollLeft + steps[key] * viewport);
  if (key === 'Home') return 0;
  if (key === 'End') return maxScroll;
  return null;
}

/**
 * Where the strip scrolls so the selected node sits at 42 % of its width: always when asked, else
 * only when the node is within max(80 px, 18 % of the width) of an edge or outside.
 */
export function stripFocusScroll(nodeX: number, scrollLeft: number, viewport: number, maxScroll: number, always = false): number | null {
  const margin = Math.max(80, 0.18 * viewport);
  const offset = nodeX - scrollLeft;
  if (!always && offset >= margin && offset <= viewport - margin) return null;
  return Math.max(0, Math.min(nodeX - 0.42 * viewport, maxScroll));
}
