// The worktree section's pure parts: list order, the workspace label and the creation plan.
import type { RiskLevel } from '../../shared/recovery/types';

export interface WorktreeItem {
  path: string;
  head: string;
  isMain: boolean;
  locked: boolean;
}

export function worktreeItems(records: readonly Record<string, unknown>[]): WorktreeItem[] {
  return records
    .map((record) => ({
      path: typeof record.path === 'string' ? record.path : '',
      head: typeof record.head === 'string' ? record.head : '',
      isMain: record.is_main === true,
      locked: record.locked === true,
    }))
    .filter((item) => item.path)
    .sort((a, b) => (a.isMain === b.isMain ? a.path.localeCompare(b.path) : a.isMain ? -1 : 1));
}

const HEX24 = /^[0-9a-f]{24,}$/i;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function looksLikeIdentifier(text: string, repoId: string | null | undefined): boolean {
  if (repoId && text === repoId) return true;
  if (/[/\\]/.test(text)) return false;
  return HEX24.test(text) || UUID.test(text);
}

/** The header label: the folder name, or "Current workspace" where only an identifier is known. */
export function workspaceLabel(path: string, repoId: string | null | undefined): string {
  if (looksLikeIdentifier(path, repoId)) return 'Current workspace';
  const segment = path.split(/[/\\]/).filter(Boolean).pop();
  if (segment && looksLikeIdentifier(segment, repoId)) return 'Current workspace';
  return segment || path;
}

export interface WorktreeForm {
  path: string;
  branch: string;
  startPoint: string;
  createBranch: boolean;
  detach: boolean;
  force: boolean;
}

export const EMPTY_FORM: WorktreeForm = { path: '', branch: '', startPoint: '', createBranch: true, detach: false, force: false };

export interface WorktreePlan {
  kind: 'detached' | 'create' | 'reuse';
  title: string;
  risk: RiskLevel;
  lines: [string, string, string];
}

export function worktreePlan(form: WorktreeForm): WorktreePlan {
  const branch = form.branch.trim();
  const start = form.startPoint.trim();
  if (form.detach) {
    return {
      kind: 'detached',
      title: 'Detached worktree',
      risk: form.force ? 'high' : 'medium',
      lines: [
        `A new worktree will open at ${form.path.trim() || 'the selected path'} with HEAD detached.`,
        start ? `The worktree starts from ${start}.` : 'If no start point is provided, Git uses the repository default checkout target.',
        form.force
          ? 'Force allows Git to proceed even when the target path or ref would normally be rejected.'
          : 'Git keeps the safe path and can refuse creation if the target path or ref is invalid.',
      ],
    };
  }
  if (form.createBranch) {
    return {
      kind: 'create',
      title: 'Create linked branch',
      risk: form.force ? 'medium' : 'low',
      lines: [
        branch ? `Git will create branch ${branch} for the new worktree.` : 'Provide a branch name if you want the worktree to create a fresh branch.',
        start ? `The branch starts from ${start}.` : 'If no start point is provided, Git uses the repository default base.',
        'The current repository checkout stays where it is; only the new worktree gets the new branch.',
      ],
    };
  }
  return {
    kind: 'reuse',
    title: 'Reuse existing ref',
    risk: form.force ? 'medium' : 'low',
    lines: [
      branch ? `Git will attach the worktree to ${branch}.` : 'Provide an existing branch if you want the worktree to reuse it.',
      start ? `The explicit start point ${start} is passed to Git for this worktree.` : 'No extra start point is forced from the UI.',
      form.force
        ? 'Force lets Git try the operation even if another worktree already claims the target ref/path.'
        : 'Git uses the safe path and will stop if the target ref/path cannot be reused cleanly.',
    ],
  };
}

/** Create Branch and Detach HEAD exclude each other: ticking one clears the other. */
export function withFormFlag(form: WorktreeForm, flag: 'createBranch' | 'detach' | 'force', checked: boolean): WorktreeForm {
  if (flag === 'createBranch') return { ...form, createBranch: checked, detach: checked ? false : form.detach };
  if (flag === 'detach') return { ...form, detach: checked, createBranch: checked ? false : form.createBranch };
  return { ...form, force: checked };
}

/** The branch field asks for a new name only when the worktree will create one. */
export const namesNewBranch = (form: WorktreeForm) => form.createBranch && !form.detach;

export type BusyReason = 'path' | 'other' | undefined;

/** Why the other actions wait: a running open or reveal says so, any other action less precisely. */
export const busyReason = (pathActionRunning: boolean, busy: boolean): BusyReason => (pathActionRunning ? 'path' : busy ? 'other' : undefined);
