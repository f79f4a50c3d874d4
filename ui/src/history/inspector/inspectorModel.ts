// What the commit inspector shows, as plain functions: the commit's facts from its entry and its
// read details, and which form the changes and the file tree take.
import type { HistoryEntry } from '../../session/history/historyEntries';
import { EXPAND_ALL_UP_TO, VIRTUALIZE_FROM } from './inspectorText';

export const shortSha = (id: string, length = 7) => id.slice(0, length);

/** The commit's author, message, time (milliseconds) and parents: its read details first, else its list entry. */
export function commitFacts(entry: HistoryEntry, info: { author?: string; message?: string; timestamp?: number } | null) {
  return {
    author: info?.author || entry.author || undefined,
    message: info?.message || entry.summary || '',
    date: info?.timestamp ? info.timestamp * 1000 : entry.timestamp,
    parents: entry.isWip ? [] : entry.parents,
  };
}

export type ChangesForm = 'error' | 'loading' | 'empty' | 'tree' | 'windowed' | 'list';

/** How the changes show: a read failure, loading, none, a folder tree, windowed rows (many, none opened inline) or a plain list. */
export function changesForm(changes: { error: string | null; changesLoading: boolean; count: number }, view: 'list' | 'tree', inlineOpen: number): ChangesForm {
  if (changes.error) return 'error';
  if (changes.changesLoading) return 'loading';
  if (changes.count === 0) return 'empty';
  if (view === 'tree') return 'tree';
  return windowsChanges(changes.count, inlineOpen) ? 'windowed' : 'list';
}

/** Many changes are drawn as windowed rows, unless one shows its diff inline (rows of changing height). */
export const windowsChanges = (count: number, inlineOpen: number) => count >= VIRTUALIZE_FROM && inlineOpen === 0;

/** Small change trees open whole; larger ones start folded. */
export const expandsWholeTree = (count: number) => count <= EXPAND_ALL_UP_TO;

export type TreeForm = 'error' | 'loading' | 'empty' | 'tree';

/** How the file tree shows: a read failure, loading (only while nothing is shown yet), none, or the tree. */
export function treeForm(tree: { error: string | null; treeLoading: boolean; count: number }): TreeForm {
  if (tree.error) return 'error';
  if (tree.treeLoading && tree.count === 0) return 'loading';
  return tree.count === 0 ? 'empty' : 'tree';
}

/** The set with the path added, or taken away when it was there. */
export function toggledPath(paths: ReadonlySet<string>, path: string): Set<string> {
  const next = new Set(paths);
  if (next.has(path)) next.delete(path);
  else next.add(path);
  return next;
}
