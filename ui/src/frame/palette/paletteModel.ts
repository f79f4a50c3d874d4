// The palette's decisions: how a search hit reads and what the empty list says.
import { isBranchRef, isTagRef, shortRefName } from '../../session/refs/refNames';
import type { PaletteResult } from './paletteStore';

export interface Descriptor {
  id: string;
  defaultMessage: string;
}

/** The full reference of a branch or tag hit: the search key's "ref:" part, else the title. */
export function resultRef(result: PaletteResult): string {
  if (result.key.startsWith('ref:')) return result.key.slice(4);
  if (result.title.startsWith('refs/')) return result.title;
  return result.kind === 'tag' ? `refs/tags/${result.title}` : `refs/heads/${result.title}`;
}

/** A hit's line: refs by their short name with the full one in the hint, others by title and detail. */
export function resultLine(result: PaletteResult): { title: string; hint: string } {
  const isRef = result.kind === 'branch' || result.kind === 'tag';
  const ref = isRef ? resultRef(result) : '';
  const title = isRef && (isBranchRef(ref) || isTagRef(ref)) ? shortRefName(ref) : result.title;
  const tail = isRef ? ref : result.detail || result.subtitle;
  return { title, hint: `${result.subtitle} | ${tail}` };
}

export const EMPTY_MESSAGES = {
  noRepo: { id: 'app.command.empty.noRepo', defaultMessage: 'Open a repository to search branches, files and commits.' },
  loading: { id: 'app.command.loading', defaultMessage: 'Searching...' },
  error: { id: 'app.command.searchError', defaultMessage: 'Search is unavailable right now.' },
  none: { id: 'app.command.empty', defaultMessage: 'No results found.' },
} satisfies Record<string, Descriptor>;

/** What the empty list says: no repository first, then a running search, then a failed one. */
export function emptyMessage(hasRepo: boolean, search: { loading: boolean; error?: unknown }): keyof typeof EMPTY_MESSAGES {
  if (!hasRepo) return 'noRepo';
  if (search.loading) return 'loading';
  if (search.error) return 'error';
  return 'none';
}
