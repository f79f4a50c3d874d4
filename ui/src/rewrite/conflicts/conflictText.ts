// Text work of the conflict resolvers: the marker draft of an entry, the changed block of one side
// against another, picked lines and the drop zone of a dragged block. Pure functions.
import { formatMessage } from '../../shared/messages';

export interface ConflictSides {
  ours?: { author?: string; content?: string };
  theirs?: { author?: string; content?: string };
}

export type LineRange = [number, number];

/** The one changed block of a conflict, marked in each pane: the base against current, the
 * current against base and the incoming against base. */
export interface LensBlock {
  id: 'active-conflict';
  oursRange: LineRange;
  resultRange: LineRange;
  theirsRange: LineRange;
}

export interface PaneLine {
  number: number;
  content: string;
  type: 'normal';
}

const withTrailingLineFeed = (text: string) => (text.endsWith('\n') ? text : `${text}\n`);

/** The draft a hand merge starts from: both sides between git's markers, labelled by author. */
export function conflictMarkerText(entry: ConflictSides): string {
  const current = entry.ours?.author || formatMessage({ id: 'mergeFlow.currentBranch', defaultMessage: 'Current branch' });
  const incoming = entry.theirs?.author || formatMessage({ id: 'mergeFlow.incomingBranch', defaultMessage: 'Incoming branch' });
  return [
    `<<<<<<< ${current}`,
    withTrailingLineFeed(entry.ours?.content ?? ''),
    '=======',
    withTrailingLineFeed(entry.theirs?.content ?? ''),
    `>>>>>>> ${incoming}`,
  ].join('\n');
}

/** First and last line of B that differ from A; a pure deletion marks the line before it. */
export function changedRange(a: string, b: string): LineRange {
  const left = splitLines(a);
  const right = splitLines(b);
  let prefix = 0;
  while (prefix < left.length && prefix < right.length && left[prefix] === right[prefix]) prefix++;
  if (left.length === right.length && prefix === left.length) return [0, Math.max(right.length - 1, 0)];
  let i = left.length - 1;
  let j = right.length - 1;
  while (i >= prefix && j >= prefix && left[i] === right[j]) {
    i--;
    j--;
  }
  const n = right.length;
  if (n === 0) return [0, 0];
  const first = Math.max(0, Math.min(prefix, n - 1));
  return [first, Math.max(first, Math.min(j, n - 1))];
}

/** The picked 1-based line numbers of a text, ascending; a number past the end gives an empty line. */
export function pickedLinesText(content: string, picked: number[]): string {
  const lines = content.split('\n');
  return [...picked]
    .sort((x, y) => x - y)
    .map((number) => lines[number - 1] ?? '')
    .join('\n');
}

export function togglePick(picked: number[], line: number): number[] {
  return picked.includes(line) ? picked.filter((value) => value !== line) : [...picked, line].sort((x, y) => x - y);
}

export function appendToDraft(draft: string, text: string): string {
  if (!text.trim()) return draft;
  return draft.trim() ? `${draft.trimEnd()}\n${text}\n` : `${text}\n`;
}

/** Picked current and incoming lines, non-blank parts joined; blank when nothing was picked. */
export function composePicked(ours: string, theirs: string, picks: { ours: number[]; theirs: number[] }): string {
  return [pickedLinesText(ours, picks.ours), pickedLinesText(theirs, picks.theirs)].filter((part) => part.trim()).join('\n');
}

/** A dragged block is accepted when dropped strictly inside the middle third of the window. */
export const dropsOnMiddle = (pointerX: number, windowWidth: number) => pointerX > windowWidth / 3 && pointerX < (windowWidth * 2) / 3;

const SEMANTIC_EXTENSIONS = new Set([
  'c',
  'cc',
  'cpp',
  'cs',
  'css',
  'go',
  'h',
  'hpp',
  'java',
  'js',
  'jsx',
  'json',
  'kt',
  'mjs',
  'py',
  'rs',
  'swift',
  'ts',
  'tsx',
  'vue',
]);

export function hasSemanticStrategy(path: string): boolean {
  const dot = path.lastIndexOf('.');
  return SEMANTIC_EXTENSIONS.has((dot >= 0 ? path.slice(dot + 1) : path).toLowerCase());
}

/** Lines of a text as the panes show them: CR LF read as LF. */
export const splitLines = (text: string) => text.replace(/\r\n/g, '\n').split('\n');

export const paneLines = (text: string): PaneLine[] => splitLines(text).map((content, index) => ({ number: index + 1, content, type: 'normal' }));

export function lensBlock(sides: { base?: { content?: string }; ours?: { content?: string }; theirs?: { content?: string } }): LensBlock {
  const base = sides.base?.content ?? '';
  const current = sides.ours?.content ?? '';
  const incoming = sides.theirs?.content ?? '';
  return { id: 'active-conflict', oursRange: changedRange(current, base), resultRange: changedRange(base, current), theirsRange: changedRange(base, incoming) };
}

/** A pane cut into the lines before its block, the block, and the lines after it. */
export function paneSegments<T>(lines: T[], range: LineRange | undefined): { before: T[]; block: T[]; after: T[] } {
  if (!range) return { before: lines, block: [], after: [] };
  return { before: lines.slice(0, range[0]), block: lines.slice(range[0], range[1] + 1), after: lines.slice(range[1] + 1) };
}

export interface ContextLabels {
  path: string;
  operation: string;
  base: string;
  current: string;
  incoming: string;
}

/** The three versions of a conflict as one text, for pasting into a chat or a ticket. */
export function threeWayContext(
  entry: {
    path: string;
    base?: { author?: string; content?: string };
    ours?: { author?: string; content?: string };
    theirs?: { author?: string; content?: string };
  },
  operation: string,
  labels: ContextLabels,
): string {
  const section = (name: string, revision: { author?: string; content?: string } | undefined, fallback: string) => [
    `=== ${name} (${revision?.author || fallback}) ===`,
    (revision?.content ?? '').replace(/\n$/, ''),
    '',
  ];
  return [
    `${labels.path}: ${entry.path}`,
    `${labels.operation}: ${operation || 'merge'}`,
    '',
    ...section('BASE', entry.base, labels.base),
    ...section('CURRENT', entry.ours, labels.current),
    ...section('INCOMING', entry.theirs, labels.incoming),
  ].join('\n');
}
