// The review before a sparse checkout profile changes which paths the working tree holds.
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { sparseApplyNote } from './sparseDrop';
import type { PendingSparse } from './useSparseSection';

export function SparseApplyDialog({ pending, onClose, onConfirm }: { pending: PendingSparse; onClose(): void; onConfirm(): Promise<void> }) {
  return (
    <ActionDialog
      isOpen
      title="Apply sparse checkout profile"
      description="This changes which paths are materialized in the working tree."
      badge="Sparse checkout"
      confirmLabel="Apply sparse checkout"
      cancelLabel="Keep current view"
      riskLevel="medium"
      details={[
        { label: 'Include patterns', value: String(pending.include.length) },
        { label: 'Exclude patterns', value: String(pending.exclude.length) },
        { label: 'Cone mode', value: pending.cone ? 'Enabled' : 'Disabled' },
      ]}
      infoBoxes={[
        {
          title: 'What changes',
          tone: 'warning',
          items: [
            'Paths outside the patterns leave the working tree; their history stays in the repository.',
            'Local changes under removed paths can make Git refuse the change.',
          ],
        },
        {
          title: 'Best practice',
          tone: 'info',
          items: ['Save the current profile first so you can return to it.', 'Commit or stash local work before narrowing the view.'],
        },
      ]}
      note={sparseApplyNote(pending.include.length + pending.exclude.length)}
      onClose={onClose}
      onConfirm={onConfirm}
    />
  );
}
