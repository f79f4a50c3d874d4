// What the diff panel shows and sends: the kind of diff, change groups inside a hunk, the error
// card, and the guard that refuses to act on a hunk that no longer matches the file.
import { CommandError, isBridgeUnavailableError } from '../../bridge/bridge';
import { INDEX_REVISION } from '../../session/diff/diffRequests';
import { hunkHeader, textHunksToLines, textHunksToPatch } from '../lines/diffLines';
import type { DisplayLine, SemanticHunk, TextHunk } from '../lines/diffLines';
import type { MessageDescriptor } from '../../shared/messages';

export type DiffTargetKind = 'working' | 'staged' | 'revision';

export function diffTargetKind(oldSha?: string | null, newSha?: string | null): DiffTargetKind {
  if (!oldSha && !newSha) return 'working';
  if (!oldSha && newSha === INDEX_REVISION) return 'staged';
  return 'revision';
}

export interface LineActions {
  hunk: 'stage' | 'unstage';
  discard: boolean;
}

/** The buttons a diff kind offers; none for a revision diff. */
export function actionsFor(kind: DiffTargetKind): LineActions | null {
  if (kind === 'working') return { hunk: 'stage', discard: true };
  if (kind === 'staged') return { hunk: 'unstage', discard: false };
  return null;
}

export interface ChangeGroup {
  changed: boolean;
  /** The number sent as `changeIndex` for a change run; absent for context runs. */
  changeIndex?: number;
  lines: DisplayLine[];
}

/** One hunk's lines as alternating context and change runs, change runs numbered from 0. */
export function changeGroups(hunk: TextHunk): ChangeGroup[] {
  const groups: ChangeGroup[] = [];
  let changeIndex = 0;
  for (const line of textHunksToLines([hunk])) {
    if (line.kind === 'header') continue;
    const changed = line.kind !== 'context';
    const last = groups[groups.length - 1];
    if (last && last.changed === changed) {
      last.lines.push(line);
      continue;
    }
    groups.push(changed ? { changed, changeIndex: changeIndex++, lines: [line] } : { changed, lines: [line] });
  }
  return groups;
}

export type SemanticState = 'disabled' | 'fallback' | 'unavailable' | 'active';

export interface SemanticReply {
  fallback_to_text?: boolean;
  hunks?: SemanticHunk[];
  _uiState?: SemanticState;
}

export const UNAVAILABLE_SEMANTIC: SemanticReply = { fallback_to_text: true, hunks: [], _uiState: 'unavailable' };

export function markSemanticReply(reply: SemanticReply | null | undefined): SemanticReply {
  const value = reply ?? {};
  return { ...value, _uiState: value.fallback_to_text ? 'fallback' : 'active' };
}

export function showsSemantic(flag: boolean, state: SemanticState, reply: SemanticReply | null): boolean {
  return flag && state === 'active' && !!reply && !reply.fallback_to_text;
}

export interface DiffError {
  kind: 'bridge' | 'partial-clone-object' | 'generic';
  title: string;
  message: string;
  detail?: string;
}

export function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (typeof error === 'object' && error !== null && 'message' in error) return String((error as { message: unknown }).message);
  return String(error);
}

// The diff engine says "partial clone blob unavailable" when the lazy fetch of a missing blob fails.
const PARTIAL_CLONE = /partial clone blob unavailable|object not found|cannot read header|missing blob|promisor|odb|not found/i;

export function classifyDiffError(error: unknown, oldSha?: string | null, newSha?: string | null): DiffError {
  if (isBridgeUnavailableError(error)) {
    return {
      kind: 'bridge',
      title: 'Diff unavailable',
      message: 'The desktop bridge is not ready yet.',
      detail: 'Wait for the Ostrel backend to finish starting, then retry the diff.',
    };
  }
  const text = failureText(error);
  if (oldSha && newSha && PARTIAL_CLONE.test(text)) {
    return {
      kind: 'partial-clone-object',
      title: 'Blob not available in this partial clone',
      message:
        'Ostrel can see that this file changed from commit metadata, but the patch needs blob content that was not downloaded with the current partial clone.',
      detail:
        'This usually happens with blob:none or filtered clones. It does not necessarily mean the repository is corrupt. Retry after the object is hydrated, fetch the missing content from the remote, or use a full clone if you need offline historical patches.',
    };
  }
  return { kind: 'generic', title: 'Diff calculation failed', message: text };
}

/** Header and every line, exactly as a patch of that one hunk. */
export const hunkFingerprint = (hunk: TextHunk | undefined) => (hunk ? textHunksToPatch({ hunks: [hunk] }) : '');

/** Whether the hunk at `hunkIndex` of a freshly read diff is still the one the user saw. */
export function hunkStillShown(shown: TextHunk, fresh: { hunks?: TextHunk[] } | null | undefined, hunkIndex: number): boolean {
  return hunkFingerprint(shown) === hunkFingerprint(fresh?.hunks?.[hunkIndex]);
}

export type LineActionKind = 'stage-hunk' | 'unstage-hunk' | 'stage-change' | 'unstage-change' | 'discard-hunk' | 'discard-change';

export const LINE_ACTION_COMMANDS: Record<LineActionKind, string> = {
  'stage-hunk': 'rpc_stage_hunk',
  'unstage-hunk': 'rpc_unstage_hunk',
  'stage-change': 'rpc_stage_change',
  'unstage-change': 'rpc_unstage_change',
  'discard-hunk': 'rpc_discard_hunk',
  'discard-change': 'rpc_discard_change',
};

/** Every hunk and change command names its hunk by position and by its starts, so git-core can refuse a stale one. */
export function lineActionArgs(kind: LineActionKind, repoId: string, path: string, hunkIndex: number, hunk: TextHunk, changeIndex?: number) {
  const args: Record<string, unknown> = {
    repoId,
    path,
    hunkIndex,
    oldStart: hunk.old_start ?? 0,
    newStart: hunk.new_start ?? 0,
  };
  if (kind.endsWith('-change')) args.changeIndex = changeIndex ?? 0;
  return args;
}

/** The error that opens the stale-patch recovery when the page itself notices the file changed. */
// The page finds this itself before anything is sent, so it names the reason the core would.
export const stalePatchError = (path: string) =>
  new CommandError('FailedPrecondition', `The diff of ${path} changed since it was shown; the selected patch does not apply any more.`, 'PATCH_REJECTED');

export interface LineActionRequest {
  kind: LineActionKind;
  repoId: string;
  path: string;
  hunkIndex: number;
  changeIndex?: number;
  /** The hunk as shown to the user. */
  shown: TextHunk;
  oldSha?: string | null;
  newSha?: string | null;
}

export interface LineActionDependencies {
  readDiff: (request: { repoId: string; path: string; oldSha?: string | null; newSha?: string | null }) => Promise<{ hunks?: TextHunk[] } | null | undefined>;
  call: (command: string, args: Record<string, unknown>) => Promise<unknown>;
}

export type LineActionOutcome = { sent: true } | { sent: false; fresh: { hunks?: TextHunk[] } | null | undefined };

/**
 * Reads the diff again and sends the command only when that hunk is unchanged, header and every
 * line; otherwise nothing is sent and the fresh diff is handed back to be shown.
 */
export async function runLineAction(request: LineActionRequest, deps: LineActionDependencies): Promise<LineActionOutcome> {
  const fresh = await deps.readDiff({ repoId: request.repoId, path: request.path, oldSha: request.oldSha, newSha: request.newSha });
  if (!hunkStillShown(request.shown, fresh, request.hunkIndex)) return { sent: false, fresh };
  await deps.call(
    LINE_ACTION_COMMANDS[request.kind],
    lineActionArgs(request.kind, request.repoId, request.path, request.hunkIndex, request.shown, request.changeIndex),
  );
  return { sent: true };
}

export { hunkHeader };

/** The partial discard's question, one whole sentence per kind of patch. */
export const partialDiscardDescription = (kind: 'hunk' | 'change'): MessageDescriptor =>
  kind === 'change'
    ? { id: 'diffPanel.discard.partial.changeDescription', defaultMessage: 'Discard only this unstaged change in {path}?' }
    : { id: 'diffPanel.discard.partial.hunkDescription', defaultMessage: 'Discard only this unstaged hunk in {path}?' };
