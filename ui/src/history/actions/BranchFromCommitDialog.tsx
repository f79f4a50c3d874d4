// Creating a branch at a commit from its menu, checked out at once when asked; the name is checked
// before any command runs.
import { useIntl } from 'react-intl';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import type { HistoryEntry } from '../../session/history/historyEntries';
import { useToastStore } from '../../shared/notices/toastStore';
import { useBranches } from '../../session/refs/referenceStores';
import { validateBranchName } from '../../rewrite';

export interface BranchFromCommitDialogProps {
  target: { entry: HistoryEntry; checkout: boolean };
  repoId: string | null;
  onClose(): void;
}

export function BranchFromCommitDialog({ target, repoId, onClose }: BranchFromCommitDialogProps) {
  const t = useIntl().formatMessage;
  return (
    <ActionDialog
      isOpen
      title={
        target.checkout
          ? t({ id: 'commitContext.dialog.createBranchCheckout.title', defaultMessage: 'Create branch and checkout' })
          : t({ id: 'commitContext.dialog.createBranch.title', defaultMessage: 'Create branch' })
      }
      description={
        target.checkout
          ? t(
              {
                id: 'commitContext.dialog.createBranchCheckout.description',
                defaultMessage: 'Create a branch at {sha} and switch to it immediately.{summary}',
              },
              { sha: target.entry.id.slice(0, 7), summary: ` ${target.entry.summary}` },
            )
          : t(
              { id: 'commitContext.dialog.createBranch.description', defaultMessage: 'Create a branch at {sha}.{summary}' },
              { sha: target.entry.id.slice(0, 7), summary: ` ${target.entry.summary}` },
            )
      }
      confirmLabel={
        target.checkout
          ? t({ id: 'commitContext.dialog.createAndCheckout', defaultMessage: 'Create and checkout' })
          : t({ id: 'commitContext.dialog.createBranch.title', defaultMessage: 'Create branch' })
      }
      input={{
        label: t({ id: 'commitContext.dialog.branchName', defaultMessage: 'Branch name' }),
        placeholder: 'feature/my-branch',
        required: true,
        emptyMessage: t({ id: 'commitContext.dialog.branchName.required', defaultMessage: 'Branch name is required.' }),
      }}
      details={[
        { label: t({ id: 'commitContext.detail.startPoint', defaultMessage: 'Start point' }), value: target.entry.id.slice(0, 7) },
        {
          label: t({ id: 'commitContext.detail.checkoutAfterCreate', defaultMessage: 'Checkout after create' }),
          value: target.checkout ? t({ id: 'commitContext.yes', defaultMessage: 'Yes' }) : t({ id: 'commitContext.no', defaultMessage: 'No' }),
        },
      ]}
      onClose={onClose}
      onConfirm={async (value) => {
        const name = (value ?? '').trim();
        const problem = validateBranchName(name);
        if (problem) throw new Error(t(problem));
        if (!repoId)
          throw new Error(t({ id: 'commitContext.toast.openRepositoryCreateBranches', defaultMessage: 'Open a repository before creating branches.' }));
        await useBranches.getState().create(repoId, name, target.entry.id, target.checkout);
        useToastStore
          .getState()
          .show(
            target.checkout
              ? t({ id: 'commitContext.toast.branchCreatedCheckedOut', defaultMessage: 'Branch {name} created and checked out.' }, { name })
              : t({ id: 'commitContext.toast.branchCreated', defaultMessage: 'Branch {name} created.' }, { name }),
            'success',
          );
        onClose();
      }}
    />
  );
}
