// The commit menu's decisions that do not need a screen: which commits a batch action takes and in
// which order, the mainline of a cherry-pick or revert, the kind of a new tag, the checks a branch
// or tag must pass before any command runs, and where the menu opens.
import { WIP_NODE_ID, type HistoryEntry } from '../session/history/historyEntries';
import type { MessageDescriptor } from '../shared/messages';

/** The multi-selection when it holds the target and at least two loaded commits, oldest first. */
export function batchCommits(target: HistoryEntry | null, selectedIds: readonly string[], entries: readonly HistoryEntry[]): HistoryEntry[] {
  if (!target || target.id === WIP_NODE_ID || selectedIds.length < 2 || !selectedIds.includes(target.id)) return [];
  const wanted = new Set(selectedIds);
  return entries.filter((entry) => wanted.has(entry.id) && entry.id !== WIP_NODE_ID).reverse();
}

const short = (ref: string) => ref.replace(/^refs\/(heads|remotes|tags)\//, '');

export function isAlreadyCheckedOut(target: HistoryEntry | null, head: string | null): boolean {
  if (!target || target.id === WIP_NODE_ID) return false;
  return target.refs.some((ref) => ref === 'HEAD' || (head !== null && (ref === head || short(ref) === short(head))));
}

/** The parent number for merges only; an ordinary commit takes none. */
export const mainlineFor = (commit: Pick<HistoryEntry, 'parents'>, chosen: number): number | undefined => (commit.parents.length > 1 ? chosen : undefined);

export type TagKind = 'signed' | 'annotated' | 'lightweight';
export const tagKind = (message: string, signed: boolean): TagKind => (signed ? 'signed' : message.trim() !== '' ? 'annotated' : 'lightweight');

/** The first check a new tag fails, as a message for the page's language; null when it passes. */
export function validateTag(name: string, message: string, signed: boolean): MessageDescriptor | null {
  if (name.trim() === '') return { id: 'branchContext.error.tagNameRequired', defaultMessage: 'Tag name is required.' };
  if (signed && message.trim() === '') return { id: 'createTag.error.signedNeedsMessage', defaultMessage: 'Signed tags require an annotation message.' };
  return null;
}

export const validateBranchName = (name: string): MessageDescriptor | null =>
  name.trim() === '' ? { id: 'commitContext.dialog.branchName.required', defaultMessage: 'Branch name is required.' } : null;

export type RebaseAction = 'pick' | 'reword' | 'squash' | 'fixup' | 'drop';
export interface RebaseStep {
  commit_id: string;
  summary: string;
  message: string;
  action: RebaseAction;
  new_message: string;
}

/** What the rebase command receives: every step in plan order, a new message for rewords only. */
export const rebasePlanPayload = (steps: readonly RebaseStep[]) =>
  steps.map((step) =>
    step.action === 'reword'
      ? { commit_id: step.commit_id, action: step.action, new_message: step.new_message }
      : { commit_id: step.commit_id, action: step.action },
  );

/** Top-left of the menu, flipped and pushed inside the window with a 10 px margin. */
export function placeMenu(x: number, y: number, width: number, height: number, windowWidth: number, windowHeight: number): { left: number; top: number } {
  let top = y + height > windowHeight ? y - height : y;
  top = Math.max(10, top);
  if (top + height > windowHeight) top = windowHeight - height - 10;
  let left = x + width > windowWidth ? x - width : x;
  left = Math.max(10, left);
  return { left, top };
}

export const EMPTY_TREE = '4b825dc642cb6eb9a060e54bf8d69288fbee4904';

/** The old side of a copied commit diff: another compare base, else the first parent, else the empty tree. */
export const commitDiffBase = (commit: Pick<HistoryEntry, 'id' | 'parents'>, compareBase: string | null) =>
  compareBase && compareBase !== commit.id ? compareBase : (commit.parents[0] ?? EMPTY_TREE);
