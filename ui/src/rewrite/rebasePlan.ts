// Editing an interactive rebase plan without a screen: the plan a preview starts from, changing a
// step's action, moving a step, the plan's size, and the checks a plan must pass before the
// rebase command is asked to run it.
import type { MessageDescriptor } from '../shared/messages';
import type { RebaseAction, RebaseStep } from './commitMenuRules';

export const REBASE_ACTIONS: readonly RebaseAction[] = ['pick', 'reword', 'squash', 'fixup', 'drop'];

export interface RebasePreviewCommit {
  commit_id: string;
  summary?: string;
  message?: string;
  author?: string;
  timestamp?: number;
}

export interface RebasePreview {
  upstream?: string;
  uses_root?: boolean;
  commits?: RebasePreviewCommit[];
}

/** Every previewed commit picked, in the preview's order, its message ready for a reword. */
export const planFromPreview = (preview: RebasePreview | null | undefined): RebaseStep[] =>
  (preview?.commits ?? []).map((commit) => ({
    commit_id: commit.commit_id,
    summary: commit.summary ?? '',
    message: commit.message ?? '',
    action: 'pick',
    new_message: commit.message || commit.summary || '',
  }));

/** A new action for one step; a reword with an empty message starts from the commit's own. */
export function withAction(steps: readonly RebaseStep[], index: number, action: RebaseAction): RebaseStep[] {
  return steps.map((step, at) => {
    if (at !== index) return step;
    const new_message = action === 'reword' && step.new_message === '' ? step.message || step.summary : step.new_message;
    return { ...step, action, new_message };
  });
}

export const withMessage = (steps: readonly RebaseStep[], index: number, message: string): RebaseStep[] =>
  steps.map((step, at) => (at === index ? { ...step, new_message: message } : step));

/** The step moved one place up (-1) or down (+1); a move past either end changes nothing. */
export function moveStep(steps: readonly RebaseStep[], index: number, by: -1 | 1): RebaseStep[] {
  const to = index + by;
  if (index < 0 || index >= steps.length || to < 0 || to >= steps.length) return [...steps];
  const moved = [...steps];
  [moved[index], moved[to]] = [moved[to], moved[index]];
  return moved;
}

export const remainingCount = (steps: readonly RebaseStep[]) => steps.filter((step) => step.action !== 'drop').length;

export interface PlanProblem {
  message: MessageDescriptor;
  values?: Record<string, string>;
}

/** The first reason the plan cannot run, checked before any command. */
export function rebasePlanProblem(startCommit: string | null, steps: readonly RebaseStep[]): PlanProblem | null {
  if (!startCommit)
    return { message: { id: 'interactiveRebase.error.selectCommit', defaultMessage: 'Select a commit before starting an interactive rebase.' } };
  const kept = steps.filter((step) => step.action !== 'drop');
  if (kept.length === 0) return { message: { id: 'interactiveRebase.error.keepOne', defaultMessage: 'Keep at least one commit in the rebase plan.' } };
  if (kept[0].action !== 'pick' && kept[0].action !== 'reword') {
    return { message: { id: 'interactiveRebase.error.firstCommit', defaultMessage: 'The first remaining commit must stay as Pick or Reword.' } };
  }
  const blank = steps.find((step) => step.action === 'reword' && step.new_message.trim() === '');
  if (blank)
    return {
      message: { id: 'interactiveRebase.error.emptyReword', defaultMessage: 'Reword message for {sha} cannot be empty.' },
      values: { sha: blank.commit_id.slice(0, 7) },
    };
  return null;
}

/** The base the plan replays onto, as shown: the root, the upstream's short SHA, or an ellipsis until it is known. */
export function planBaseLabel(loading: boolean, preview: RebasePreview | null): string {
  if (loading) return '...';
  return preview?.uses_root ? 'ROOT' : (preview?.upstream ?? '').slice(0, 7) || '...';
}
