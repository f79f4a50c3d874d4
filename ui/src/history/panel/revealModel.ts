// How a request from another panel to show a reference or commit proceeds: jump to it where the
// history holds it, widen the scope once, read the listing at the commit's place once, or say it
// cannot be found once nothing more can come.
import { windowStart, type HistoryEntry } from '../../session/history/historyEntries';
import type { RevealRequest } from '../../session/history/historyStore';
import { shortRefName } from './historyPanelModel';

export interface RevealState {
  entries: HistoryEntry[];
  scopeAll: boolean;
  loading: boolean;
  loadingMore: boolean;
  hasMore: boolean;
  /** The request already widened the scope, or already read the listing at the commit. */
  widened: boolean;
  jumped: boolean;
}

export type RevealStep =
  | { kind: 'jump'; id: string; behavior: 'smooth' | 'auto' }
  | { kind: 'widen' }
  | { kind: 'load'; commitId: string }
  | { kind: 'notFound'; label: string }
  | { kind: 'wait' };

const carries = (entry: HistoryEntry, ref: string) => entry.refs.some((name) => name === ref || shortRefName(name) === shortRefName(ref));

export function revealStep(request: RevealRequest, state: RevealState): RevealStep {
  const wanted = request.refName;
  const found = state.entries.find((entry) => (wanted && carries(entry, wanted)) || (request.commitId && entry.id === request.commitId));
  if (found) return { kind: 'jump', id: found.id, behavior: request.behavior === 'smooth' ? 'smooth' : 'auto' };
  if (request.allowScopeExpand && !state.scopeAll && !state.widened) return { kind: 'widen' };
  // Beyond the shown window: the entries around the commit are read at its place, at any depth.
  if (request.commitId && !request.missing && (state.hasMore || windowStart(state.entries) > 0) && !state.jumped)
    return { kind: 'load', commitId: request.commitId };
  if (request.missing || (!state.loading && !state.loadingMore && !state.hasMore && state.entries.length > 0))
    return { kind: 'notFound', label: wanted ? shortRefName(wanted) : request.commitId ? request.commitId.slice(0, 7) : 'the requested commit' };
  return { kind: 'wait' };
}
