// What the confirmation of a commit-menu action says for each kind: its title, button, risk,
// description, the rows it shows, what happens afterwards and the label while it runs. The extra
// controls (the preflight, the safety stash, the mainline parent) are the dialog's own.
import type { IntlShape, MessageDescriptor } from 'react-intl';
import type { DetailRow, InfoBox, RiskLevel } from '../shared/recovery/types';
import { isResetKind, type PendingKind } from './pendingAction';

type Formatter = IntlShape['formatMessage'];

export interface ActionCopyInput {
  kind: PendingKind;
  /** The current branch as shown, or the detached-HEAD text. */
  current: string;
  sha: string;
  summary: string;
  hasLocalChanges: boolean;
}

export interface ActionCopy {
  title: string;
  confirm: string;
  risk: RiskLevel;
  description: string;
  details: DetailRow[];
  boxes: InfoBox[];
  loading: string;
  badge: string;
}

export const shortHead = (head: string | null) => (head ? head.replace(/^refs\/(heads|remotes|tags)\//, '') : null);

interface Shared {
  t: Formatter;
  input: ActionCopyInput;
  values: { head: string; sha: string };
  commitText: string;
  currentRow: DetailRow;
  after: string;
  badge: string;
}

function rebaseCopy({ t, values, commitText, currentRow, after, badge }: Shared): ActionCopy {
  return {
    title: t({ id: 'commitContext.dialog.rebase.title', defaultMessage: 'Rebase current branch' }),
    confirm: t({ id: 'commitContext.dialog.rebase.confirm', defaultMessage: 'Rebase branch' }),
    risk: 'medium',
    description: t({ id: 'commitContext.dialog.rebase.description', defaultMessage: 'Replay the commits of {head} onto {sha}.' }, values),
    details: [currentRow, { label: t({ id: 'commitContext.detail.replayOnto', defaultMessage: 'Replay onto' }), value: commitText }],
    boxes: [
      {
        title: after,
        tone: 'warning',
        items: [
          t({
            id: 'commitContext.info.rebase.rewrite',
            defaultMessage: 'Commits of the current branch get new ids; conflicts stop the rebase for you to resolve.',
          }),
        ],
      },
    ],
    loading: t({ id: 'commitContext.loading.rebasing', defaultMessage: 'Rebasing...' }),
    badge,
  };
}

function mergeCopy({ t, input, values, commitText, currentRow, after }: Shared): ActionCopy {
  const title = t({ id: 'commitContext.dialog.merge.title', defaultMessage: 'Merge into current branch' });
  return {
    title,
    confirm: title,
    risk: input.hasLocalChanges ? 'high' : 'medium',
    badge: t({ id: 'commitContext.badge.guardedMerge', defaultMessage: 'Quarn guarded merge' }),
    description: t({ id: 'commitContext.dialog.merge.description', defaultMessage: 'Merge {sha} into {head}.' }, values),
    details: [
      currentRow,
      { label: t({ id: 'commitContext.detail.mergeFrom', defaultMessage: 'Merge from' }), value: commitText },
      {
        label: t({ id: 'commitContext.detail.sourceType', defaultMessage: 'Source type' }),
        value: t({ id: 'commitContext.detail.commit', defaultMessage: 'Commit' }),
      },
      {
        label: t({ id: 'commitContext.detail.quarnRestorePoint', defaultMessage: 'Quarn restore point' }),
        value: t({ id: 'commitContext.detail.createdBeforeMerge', defaultMessage: 'Created before merge' }),
      },
    ],
    boxes: [
      {
        title: t({ id: 'commitContext.info.merge.safetyLayer', defaultMessage: 'Quarn safety layer' }),
        tone: 'info',
        items: [t({ id: 'commitContext.info.merge.restorePoint', defaultMessage: 'A restore point of the current branch tip is saved before the merge.' })],
      },
      {
        title: after,
        tone: 'info',
        items: [t({ id: 'commitContext.info.merge.integrate', defaultMessage: '{head} will merge or fast-forward to {sha}, depending on ancestry.' }, values)],
      },
    ],
    loading: t({ id: 'commitContext.loading.merging', defaultMessage: 'Merging...' }),
  };
}

/** Each reset mode's texts: what it keeps, and how much it risks. */
const RESET_TEXTS = {
  'reset-soft': {
    title: { id: 'commitContext.dialog.softReset.title', defaultMessage: 'Soft reset current branch' },
    confirm: { id: 'commitContext.dialog.softReset.confirm', defaultMessage: 'Soft reset' },
    risk: 'low',
    description: { id: 'commitContext.dialog.softReset.description', defaultMessage: 'Move {head} to {sha} and keep every change staged.' },
    tone: 'info',
    after: { id: 'commitContext.info.resetSoft.staged', defaultMessage: 'The changes of the commits above stay staged in the index.' },
  },
  'reset-hard': {
    title: { id: 'commitContext.dialog.hardReset.title', defaultMessage: 'Hard reset current branch' },
    confirm: { id: 'commitContext.dialog.hardReset.confirm', defaultMessage: 'Hard reset' },
    risk: 'high',
    description: { id: 'commitContext.dialog.hardReset.description', defaultMessage: 'Move {head} to {sha} and discard the index and working tree changes.' },
    tone: 'danger',
    after: { id: 'commitContext.info.resetHard.discard', defaultMessage: 'Uncommitted changes are discarded unless a safety stash keeps them.' },
  },
  'reset-mixed': {
    title: { id: 'commitContext.dialog.reset.title', defaultMessage: 'Reset current branch' },
    confirm: { id: 'commitContext.dialog.reset.confirm', defaultMessage: 'Reset branch' },
    risk: 'medium',
    description: { id: 'commitContext.dialog.reset.description', defaultMessage: 'Move {head} to {sha} and keep the changes in the working tree, unstaged.' },
    tone: 'warning',
    after: { id: 'commitContext.info.resetMixed.worktree', defaultMessage: 'The changes of the commits above stay in the working tree, unstaged.' },
  },
} satisfies Record<
  'reset-soft' | 'reset-hard' | 'reset-mixed',
  { title: MessageDescriptor; confirm: MessageDescriptor; risk: RiskLevel; description: MessageDescriptor; tone: InfoBox['tone']; after: MessageDescriptor }
>;

function resetCopy({ t, values, commitText, currentRow, after, badge }: Shared, kind: keyof typeof RESET_TEXTS): ActionCopy {
  const texts = RESET_TEXTS[kind];
  return {
    title: t(texts.title),
    confirm: t(texts.confirm),
    risk: texts.risk,
    description: t(texts.description, values),
    details: [currentRow, { label: t({ id: 'commitContext.detail.moveTo', defaultMessage: 'Move to' }), value: commitText }],
    boxes: [{ title: after, tone: texts.tone, items: [t(texts.after)] }],
    loading: t({ id: 'commitContext.loading.resetting', defaultMessage: 'Resetting...' }),
    badge,
  };
}

function pickDescription(revert: boolean, noCommit: boolean): MessageDescriptor {
  if (revert)
    return noCommit
      ? { id: 'commitContext.dialog.revertNoCommit.description', defaultMessage: 'Apply the reverse of {sha} to {head} without committing.' }
      : { id: 'commitContext.dialog.revert.description', defaultMessage: 'Add a commit to {head} that undoes {sha}.' };
  return noCommit
    ? { id: 'commitContext.dialog.cherryPickNoCommit.description', defaultMessage: 'Apply the changes of {sha} to {head} without committing.' }
    : { id: 'commitContext.dialog.cherryPick.description', defaultMessage: 'Copy {sha} onto {head} as a new commit.' };
}

function pickAfter(revert: boolean, noCommit: boolean): MessageDescriptor {
  if (noCommit)
    return { id: 'commitContext.info.noCommit.applied', defaultMessage: 'The changes are applied to the working tree and index; nothing is committed.' };
  return revert
    ? { id: 'commitContext.info.revert.historyIntact', defaultMessage: 'History stays intact: the revert is a new commit.' }
    : { id: 'commitContext.info.cherryPick.newCommit', defaultMessage: 'A new commit with the same changes is added to the current branch.' };
}

function pickCopy({ t, input, values, commitText, currentRow, after, badge }: Shared): ActionCopy {
  const revert = input.kind.startsWith('revert');
  const noCommit = input.kind.endsWith('-no-commit');
  const title = revert
    ? t({ id: 'commitContext.dialog.revert.title', defaultMessage: 'Revert commit' })
    : t({ id: 'commitContext.dialog.cherryPick.title', defaultMessage: 'Cherry-pick commit' });
  return {
    title,
    confirm: title,
    risk: 'medium',
    description: t(pickDescription(revert, noCommit), values),
    details: [currentRow, { label: t({ id: 'commitContext.detail.selectedCommit', defaultMessage: 'Selected commit' }), value: commitText }],
    boxes: [{ title: after, tone: noCommit ? 'warning' : 'info', items: [t(pickAfter(revert, noCommit))] }],
    loading: revert
      ? t({ id: 'commitContext.loading.reverting', defaultMessage: 'Reverting...' })
      : t({ id: 'commitContext.loading.cherryPicking', defaultMessage: 'Cherry-picking...' }),
    badge,
  };
}

/** The dialog's texts for one action. */
export function historyActionCopy(t: Formatter, input: ActionCopyInput): ActionCopy {
  const shared: Shared = {
    t,
    input,
    values: { head: input.current, sha: input.sha },
    commitText: `${input.sha} ${input.summary}`,
    currentRow: { label: t({ id: 'commitContext.detail.currentRef', defaultMessage: 'Current ref' }), value: input.current },
    after: t({ id: 'commitContext.info.afterAction', defaultMessage: 'After this action' }),
    badge: t({ id: 'commitContext.badge.repositoryAction', defaultMessage: 'Repository Action' }),
  };
  const { kind } = input;
  if (kind === 'rebase') return rebaseCopy(shared);
  if (kind === 'merge') return mergeCopy(shared);
  if (kind === 'reset-soft' || kind === 'reset-hard' || kind === 'reset-mixed') return resetCopy(shared, kind);
  return pickCopy(shared);
}

/** What confirming says when no repository is open any more. */
export function openRepositoryFirst(kind: PendingKind): MessageDescriptor {
  if (kind === 'rebase') return { id: 'commitContext.toast.openRepositoryRebase', defaultMessage: 'Open a repository before rebasing.' };
  return isResetKind(kind)
    ? { id: 'commitContext.toast.openRepositoryReset', defaultMessage: 'Open a repository before resetting history.' }
    : { id: 'commitContext.toast.openRepositoryRunAction', defaultMessage: 'Open a repository before running this action.' };
}
