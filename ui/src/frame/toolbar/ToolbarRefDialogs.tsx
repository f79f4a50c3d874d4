// The toolbar's reference confirmations: a new branch at HEAD, a new tag and a stash.
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useToastStore } from '../../shared/notices/toastStore';
import { isActionHandled } from '../../shared/recovery/handled';
import { useBranches, useTags } from '../../session/refs/referenceStores';
import { useStashes } from '../../session/refs/stashStore';
import { CreateTagDialog } from '../../history';
import type { ToolbarDialogProps } from './toolbarDialogTypes';

type BranchProps = Pick<ToolbarDialogProps, 't' | 'checkoutNew' | 'setCheckoutNew' | 'repoId' | 'head' | 'contextDetail' | 'run'> & {
  isOpen: boolean;
  onClose(): void;
};

export function ToolbarBranchDialog({ t, isOpen, onClose, checkoutNew, setCheckoutNew, repoId, head, contextDetail, run }: BranchProps) {
  return (
    <ActionDialog
      isOpen={isOpen}
      title={t('repoToolbar.createBranch.title', 'Create branch from current HEAD')}
      description={t('repoToolbar.createBranch.description', 'Start a new branch at the commit you have checked out now.')}
      confirmLabel={
        checkoutNew
          ? t('repoToolbar.createBranch.confirm.createAndCheckout', 'Create and checkout')
          : t('repoToolbar.createBranch.confirm.create', 'Create branch')
      }
      badge={t('repoToolbar.createBranch.badge', 'Branch')}
      riskLevel="low"
      input={{
        label: t('repoToolbar.createBranch.input.label', 'Branch name'),
        placeholder: 'feature/my-branch',
        emptyMessage: t('repoToolbar.createBranch.input.empty', 'Branch name is required.'),
      }}
      details={[
        contextDetail,
        { label: t('repoToolbar.createBranch.detail.startPoint', 'Start point'), value: head ?? 'HEAD' },
        {
          label: t('repoToolbar.createBranch.detail.afterCreate', 'After create'),
          value: checkoutNew
            ? t('repoToolbar.createBranch.detail.switchToNewBranch', 'Switch to new branch')
            : t('repoToolbar.createBranch.detail.stayOnCurrentBranch', 'Stay on current branch'),
        },
      ]}
      infoBoxes={[
        {
          title: t('repoToolbar.info.afterAction', 'After this action'),
          tone: 'info',
          items: [
            t('repoToolbar.createBranch.info.createsAtHead', 'Ostrel creates the branch at the current HEAD commit.'),
            checkoutNew
              ? t('repoToolbar.createBranch.info.switchesImmediately', 'HEAD switches to the new branch immediately.')
              : t('repoToolbar.createBranch.info.staysCurrent', 'HEAD stays on the current branch.'),
          ],
        },
      ]}
      extraContent={
        <label className="flex items-start gap-2 text-sm">
          <input type="checkbox" checked={checkoutNew} onChange={(event) => setCheckoutNew(event.target.checked)} className="mt-1" />
          <span>
            <span className="font-medium">{t('repoToolbar.createBranch.checkoutToggle.label', 'Checkout the new branch immediately')}</span>
            <span className="block text-xs text-text-muted">
              {t('repoToolbar.createBranch.checkoutToggle.help', 'Untick to create the branch and keep working where you are.')}
            </span>
          </span>
        </label>
      }
      onClose={onClose}
      onConfirm={async (name) => {
        if (!repoId || !name) return;
        const label = checkoutNew
          ? t('repoToolbar.createBranch.action.createAndCheckout', 'Create branch and checkout')
          : t('repoToolbar.createBranch.action.create', 'Create branch');
        await run(label, () => useBranches.getState().create(repoId, name, undefined, checkoutNew));
      }}
    />
  );
}

export function ToolbarTagDialog({ t, repoId, onClose }: Pick<ToolbarDialogProps, 't'> & { repoId: string; onClose(): void }) {
  return (
    <CreateTagDialog
      onClose={onClose}
      onSubmit={async ({ name, message, signed }) => {
        try {
          await useTags.getState().create(repoId, name, '', message, signed);
          useToastStore
            .getState()
            .success(
              signed
                ? t('repoToolbar.createTag.toast.signed', 'Signed tag {name} created.', { name })
                : message
                  ? t('repoToolbar.createTag.toast.annotated', 'Annotated tag {name} created.', { name })
                  : t('repoToolbar.createTag.toast.created', 'Tag {name} created.', { name }),
            );
        } catch (error) {
          if (!isActionHandled(error))
            useToastStore
              .getState()
              .error(t('repoToolbar.createTag.toast.failed', 'Create tag failed: {error}', { error: error instanceof Error ? error.message : String(error) }));
          throw error;
        }
      }}
    />
  );
}

type StashProps = Pick<ToolbarDialogProps, 't' | 'repoId' | 'changeCount' | 'contextDetail' | 'run'> & { isOpen: boolean; onClose(): void };

export function ToolbarStashDialog({ t, isOpen, onClose, repoId, changeCount, contextDetail, run }: StashProps) {
  return (
    <ActionDialog
      isOpen={isOpen}
      title={t('repoToolbar.stash.title', 'Create stash')}
      description={t('repoToolbar.stash.description', 'Save the current worktree state into a new stash entry.')}
      confirmLabel={t('repoToolbar.stash.confirm', 'Create stash')}
      badge={t('repoToolbar.stash.badge', 'Repository Recovery')}
      riskLevel="low"
      input={{
        label: t('repoToolbar.stash.input.label', 'Stash message'),
        placeholder: t('repoToolbar.stash.input.placeholder', 'Optional message'),
        required: false,
      }}
      details={[
        contextDetail,
        { label: t('repoToolbar.stash.detail.modifiedEntries', 'Modified entries'), value: String(changeCount) },
        { label: t('repoToolbar.stash.detail.includesUntracked', 'Includes untracked'), value: t('common.no', 'No') },
      ]}
      infoBoxes={[
        {
          title: t('repoToolbar.info.afterAction', 'After this action'),
          tone: 'info',
          items: [
            t('repoToolbar.stash.info.saved', 'Tracked changes are saved in a new stash entry and the worktree is cleaned.'),
            t('repoToolbar.stash.info.noUntracked', 'Untracked files stay where they are.'),
            t('repoToolbar.stash.info.laterUse', 'Apply or pop the stash later from the sidebar.'),
          ],
        },
      ]}
      note={t('repoToolbar.stash.note', 'Stashes live in this repository only; they are not pushed.')}
      onClose={onClose}
      onConfirm={(message) =>
        repoId ? run(t('repoToolbar.action.stash', 'Stash'), () => useStashes.getState().create(repoId, message || undefined)) : Promise.resolve()
      }
    />
  );
}
