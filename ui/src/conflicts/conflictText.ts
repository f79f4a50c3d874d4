// Text work of the conflict resolvers: the marker draft of an entry, the changed block of one side
// against another, picked lines and the drop zone of a dragged block. Pure functions.
import { formatMessage } from '../shared/messages';

export interface ConflictSides {
  ours?: { author?: string; content?: string };
  theirs?: { author?: string; content?: string };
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
export function changedRange(a: string, b: string): [number, number] {
  const left = a.split('\n');
  const right = b.split('\n');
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

const SEMANTIC_EXTENSIONS = new Set(['c', 'cc', 'cpp', 'cs', 'css', 'go', 'h', 'hpp', 'java', 'js', 'jsx', 'json', 'kt', 'mjs', 'py', 'rs', 'swift', 'ts', 'tsx', 'vue']);

export function hasSemanticStrategy(path: string): boolean {
  const dot = path.lastIndexOf('.');
  return SEMANTIC_EXTENSIONS.has((dot >= 0 ? path.slice(dot + 1) : path).toLowerCase());
}
