// The sidebar's "create stash" dialog: an optional message and whether untracked files go too.
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useStashes } from '../../session/refs/stashStore';
import { M, toast, type Format } from './gitSidebarMessages';

export function SidebarStashDialog({
  f,
  isOpen,
  onClose,
  repoId,
  head,
  changeCount,
  includeUntracked,
  setIncludeUntracked,
}: {
  f: Format;
  isOpen: boolean;
  onClose(): void;
  repoId: string | null;
  head: string | null | undefined;
  changeCount: number;
  includeUntracked: boolean;
  setIncludeUntracked(value: boolean): void;
}) {
  return (
    <ActionDialog
      isOpen={isOpen}
      title={f(M.stashDialogTitle)}
      confirmLabel={f(M.stashDialogTitle)}
      description={f(M.stashDialogDescription)}
      badge={f(M.stashDialogBadge)}
      input={{ label: f(M.stashDialogInput), placeholder: f(M.stashDialogPlaceholder), required: false }}
      riskLevel="low"
      details={[
        { label: f(M.stashDialogRef), value: head ? head.replace(/^refs\/heads\//, '') : 'HEAD' },
        { label: f(M.stashDialogEntries), value: String(changeCount) },
        { label: f(M.stashDialogUntracked), value: f(includeUntracked ? M.yes : M.no) },
      ]}
      infoBoxes={[
        {
          title: f(M.afterThisAction),
          tone: 'info',
          items: [f(M.stashAfter1), f(includeUntracked ? M.stashAfterUntracked : M.stashAfterTracked), f(M.stashAfter3)],
        },
      ]}
      extraContent={
        <label className="flex items-start gap-2 text-sm">
          <input type="checkbox" checked={includeUntracked} onChange={(event) => setIncludeUntracked(event.target.checked)} />
          <span>
            {f(M.stashIncludeUntracked)}
            <span className="block text-xs text-text-muted">{f(M.stashIncludeHint)}</span>
          </span>
        </label>
      }
      note={f(M.stashNote)}
      onClose={onClose}
      onConfirm={async (value) => {
        if (!repoId) throw new Error(f(M.stashNeedsRepo));
        await useStashes.getState().create(repoId, value || undefined, includeUntracked);
        toast().success(f(M.stashCreated));
      }}
    />
  );
}
