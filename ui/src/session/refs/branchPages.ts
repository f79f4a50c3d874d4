// Branches read a page at a time: a repository can hold tens of thousands, so every list asks the
// core for the rows it draws (by scope and a text the full name holds) and finds single branches
// by name, never by reading the whole listing.
import { mapBranchDetail, type BranchDetail } from './referenceRecords';

export type Call = <T>(command: string, args: Record<string, unknown>) => Promise<T>;

export const SCOPE_LOCAL = 1;
export const SCOPE_REMOTE = 2;
export const SCOPE_ALL = 3;
export type BranchScope = typeof SCOPE_LOCAL | typeof SCOPE_REMOTE | typeof SCOPE_ALL;

/** The most branches one page holds (the command's own bound). */
export const MAX_PAGE = 1000;

export interface BranchPageRequest {
  scope: BranchScope;
  /** A text the full reference holds, any case; empty for every branch of the scope. */
  query?: string;
  cursor?: string | null;
  limit?: number;
}

export interface BranchPage {
  branches: BranchDetail[];
  nextCursor: string | null;
  /** Every branch of the listing (after the query), over all pages. */
  total: number;
}

export function readBranchPage(reply: unknown): BranchPage {
  const raw = (reply && typeof reply === 'object' ? reply : {}) as { branches?: unknown; next_cursor?: unknown; total?: unknown };
  return {
    branches: Array.isArray(raw.branches) ? raw.branches.map(mapBranchDetail).filter((detail) => detail.fullRef !== '') : [],
    nextCursor: typeof raw.next_cursor === 'string' && raw.next_cursor !== '' ? raw.next_cursor : null,
    total: typeof raw.total === 'number' && Number.isFinite(raw.total) ? raw.total : 0,
  };
}

export async function fetchBranchPage(call: Call, repoId: string, request: BranchPageRequest): Promise<BranchPage> {
  const args: Record<string, unknown> = { repoId, scope: request.scope, query: request.query ?? '', limit: request.limit ?? MAX_PAGE };
  if (request.cursor) args.cursor = request.cursor;
  return readBranchPage(await call('rpc_repo_list_branch_page', args));
}

const scopeOf = (fullRef: string): BranchScope => (fullRef.startsWith('refs/remotes/') ? SCOPE_REMOTE : SCOPE_LOCAL);

/**
 * The branch with this full reference, or undefined when there is none. The core matches a part
 * of the name, so the listing of that text is read until the exact name (names sort, so it comes
 * among the first of a name that is a prefix of the others) or the listing ends.
 */
export async function lookupBranch(call: Call, repoId: string, fullRef: string): Promise<BranchDetail | undefined> {
  if (!fullRef.startsWith('refs/heads/') && !fullRef.startsWith('refs/remotes/')) return undefined;
  let cursor: string | null = null;
  do {
    const page = await fetchBranchPage(call, repoId, { scope: scopeOf(fullRef), query: fullRef, cursor });
    const found = page.branches.find((detail) => detail.fullRef === fullRef);
    if (found) return found;
    const last = page.branches[page.branches.length - 1];
    // Past the name in sort order: it is not in the listing.
    if (!last || last.fullRef > fullRef) return undefined;
    cursor = page.nextCursor;
  } while (cursor);
  return undefined;
}

/** The branches of these full references that exist, in the order given, each read by name. */
export async function lookupBranches(call: Call, repoId: string, fullRefs: readonly string[]): Promise<BranchDetail[]> {
  const wanted = [...new Set(fullRefs.filter(Boolean))];
  const found = await Promise.all(wanted.map((ref) => lookupBranch(call, repoId, ref)));
  return found.filter((detail): detail is BranchDetail => !!detail);
}

/** A remote's own branches hold this prefix; its symbolic "HEAD" is no branch to list. */
export const remotePrefix = (remote: string) => `refs/remotes/${remote}/`;
export const isRemoteHead = (detail: BranchDetail) => detail.isRemote && detail.fullRef.endsWith('/HEAD');
