// The confirmations of the stash menu and inspector: apply, pop and drop, and branch from stash.
// Each runs on the stash id the menu or inspector was opened with.
import { useIntl, type MessageDescriptor } from 'react-intl';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { stashRef } from '../../session/refs/referenceRecords';

export const STASH_MESSAGES = {
  badge: { id: 'stashContext.badge', defaultMessage: 'Repository Recovery' },
  inspectorBadge: { id: 'stashInspector.badge', defaultMessage: 'Stash' },
  inspectorBranchBadge: { id: 'stashInspector.branchBadge', defaultMessage: 'Stash recovery' },
  detailStash: { id: 'stashContext.detail.stash', defaultMessage: 'Stash' },
  detailCheckout: { id: 'stashContext.detail.currentCheckout', defaultMessage: 'Current checkout' },
  detailEntry: { id: 'stashContext.detail.entry', defaultMessage: 'Entry' },
  detailSuggested: { id: 'stashContext.detail.suggestedBranch', defaultMessage: 'Suggested branch' },
  after: { id: 'stashContext.after', defaultMessage: 'After this action' },
  applyTitle: { id: 'stashContext.apply.title', defaultMessage: 'Apply stash' },
  applyDescription: { id: 'stashContext.apply.description', defaultMessage: 'Apply this stash onto the current checkout without removing the stash entry.' },
  apply1: { id: 'stashContext.apply.after1', defaultMessage: 'The stash changes are replayed onto the current worktree and index.' },
  apply2: { id: 'stashContext.apply.after2', defaultMessage: 'The stash entry stays available for reuse.' },
  apply3: { id: 'stashContext.apply.after3', defaultMessage: 'If Git hits conflicts, you may need to resolve them before continuing.' },
  popTitle: { id: 'stashContext.pop.title', defaultMessage: 'Pop stash' },
  popDescription: { id: 'stashContext.pop.description', defaultMessage: 'Apply this stash onto the current checkout and drop it if the apply succeeds.' },
  pop2: { id: 'stashContext.pop.after2', defaultMessage: 'Git tries to drop the stash entry only if the apply succeeds cleanly.' },
  pop3: { id: 'stashContext.pop.after3', defaultMessage: 'If conflicts occur, the stash may remain so you can retry later.' },
  destinationNote: {
    id: 'stashContext.note.destination',
    defaultMessage: 'Make sure the current checkout is the right destination for these stashed changes.',
  },
  dropTitle: { id: 'stashContext.drop.title', defaultMessage: 'Drop stash' },
  dropDescription: { id: 'stashContext.drop.description', defaultMessage: 'Delete this stash entry from the repository.' },
  drop1: { id: 'stashContext.drop.after1', defaultMessage: 'The stash entry is removed from the repository.' },
  drop2: { id: 'stashContext.drop.after2', defaultMessage: 'No changes are restored to the worktree.' },
  drop3: { id: 'stashContext.drop.after3', defaultMessage: 'Recovering a dropped stash later may be difficult.' },
  dropNote: { id: 'stashContext.drop.note', defaultMessage: 'Drop only when you are sure this stash is no longer needed.' },
  conflictNote: {
    id: 'stashInspector.note.conflictRecovery',
    defaultMessage: 'If Git detects conflicts, Ostrel opens the existing recovery flow instead of hiding the failure.',
  },
  branchTitle: { id: 'stashContext.branch.title', defaultMessage: 'Create branch from stash' },
  branchDescription: { id: 'stashContext.branch.description', defaultMessage: 'Create a new branch and apply {message}.' },
  branchConfirm: { id: 'stashContext.branch.confirm', defaultMessage: 'Create branch' },
  branchInput: { id: 'stashContext.branch.input', defaultMessage: 'Branch name' },
  branchEmpty: { id: 'stashContext.branch.empty', defaultMessage: 'Branch name is required.' },
  branch1: { id: 'stashContext.branch.after1', defaultMessage: 'Git creates and checks out a new branch starting from the stash base commit.' },
  branch2: { id: 'stashContext.branch.after2', defaultMessage: 'The stash changes are applied onto that new branch.' },
  branch3: { id: 'stashContext.branch.after3', defaultMessage: 'If the apply succeeds, Git normally drops the stash entry automatically.' },
  branchNote: {
    id: 'stashContext.branch.note',
    defaultMessage: 'Use this when the stashed work deserves its own recovery branch instead of landing on the current checkout.',
  },
  applied: { id: 'stashContext.toast.applied', defaultMessage: 'Stash applied successfully' },
  popped: { id: 'stashContext.toast.popped', defaultMessage: 'Stash popped successfully' },
  dropped: { id: 'stashContext.toast.dropped', defaultMessage: 'Stash dropped' },
  branchCreated: { id: 'stashContext.toast.branchCreated', defaultMessage: 'Created branch "{name}" from stash.' },
  tagPrefix: { id: 'stashContext.tagPrefix', defaultMessage: 'tag: {name}' },
  detachedHead: { id: 'stashContext.detachedHead', defaultMessage: 'Detached HEAD' },
} satisfies Record<string, MessageDescriptor>;

export type StashAction = 'apply' | 'pop' | 'drop';

export function StashActionDialog({
  action,
  index,
  entry,
  checkout,
  variant,
  onClose,
  onConfirm,
}: {
  action: StashAction | null;
  index: number;
  entry: string;
  checkout?: string;
  variant: 'menu' | 'inspector';
  onClose(): void;
  onConfirm(action: StashAction): Promise<void>;
}) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string>) => intl.formatMessage(descriptor, values);
  const M = STASH_MESSAGES;
  const shape = {
    apply: { title: M.applyTitle, description: M.applyDescription, tone: 'info' as const, items: [M.apply1, M.apply2, M.apply3] },
    pop: { title: M.popTitle, description: M.popDescription, tone: 'warning' as const, items: [M.apply1, M.pop2, M.pop3] },
    drop: { title: M.dropTitle, description: M.dropDescription, tone: 'danger' as const, items: [M.drop1, M.drop2, M.drop3] },
  }[action ?? 'apply'];
  const details = [{ label: f(M.detailStash), value: stashRef(index) }];
  if (variant === 'menu') details.push({ label: f(M.detailCheckout), value: checkout ?? '' });
  details.push({ label: f(M.detailEntry), value: entry });
  const note = action === 'drop' ? f(M.dropNote) : variant === 'menu' ? f(M.destinationNote) : f(M.conflictNote);
  return (
    <ActionDialog
      isOpen={action !== null}
      title={f(shape.title)}
      confirmLabel={f(shape.title)}
      description={f(shape.description)}
      badge={f(variant === 'menu' ? M.badge : M.inspectorBadge)}
      danger={action === 'drop'}
      riskLevel={action === 'drop' ? 'high' : 'medium'}
      details={details}
      infoBoxes={variant === 'menu' ? [{ title: f(M.after), tone: shape.tone, items: shape.items.map((item) => f(item)) }] : []}
      note={note}
      maxWidthClass="max-w-2xl"
      onClose={onClose}
      onConfirm={() => onConfirm(action ?? 'apply')}
    />
  );
}

export function StashBranchDialog({
  isOpen,
  index,
  message,
  suggestion,
  checkout,
  variant,
  onClose,
  onConfirm,
}: {
  isOpen: boolean;
  index: number | null;
  message: string;
  suggestion: string;
  checkout?: string;
  variant: 'menu' | 'inspector';
  onClose(): void;
  onConfirm(name: string): Promise<void>;
}) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string>) => intl.formatMessage(descriptor, values);
  const M = STASH_MESSAGES;
  const details = [{ label: f(M.detailStash), value: index === null ? '' : stashRef(index) }];
  if (variant === 'menu') details.push({ label: f(M.detailCheckout), value: checkout ?? '' });
  details.push({ label: f(M.detailSuggested), value: suggestion });
  return (
    <ActionDialog
      isOpen={isOpen}
      title={f(M.branchTitle)}
      confirmLabel={f(M.branchConfirm)}
      description={f(M.branchDescription, { message })}
      badge={f(variant === 'menu' ? M.badge : M.inspectorBranchBadge)}
      input={{ label: f(M.branchInput), placeholder: 'stash/restore', initialValue: suggestion, emptyMessage: f(M.branchEmpty) }}
      riskLevel="medium"
      details={details}
      infoBoxes={variant === 'menu' ? [{ title: f(M.after), tone: 'info', items: [f(M.branch1), f(M.branch2), f(M.branch3)] }] : []}
      note={f(M.branchNote)}
      maxWidthClass="max-w-2xl"
      onClose={onClose}
      onConfirm={(value) => onConfirm((value ?? '').trim())}
    />
  );
}
