// Linked worktrees of the open repository: list, create with a plan, open as a tab, reveal in the
// file manager and delete through the safe path.
import { useIntl } from 'react-intl';
import { useWorktrees } from '../../session/refs/worktreeStore';
import { BUTTON_NEUTRAL, ErrorBox } from '../../shared/dialogs/DialogSections';
import { workspaceLabel } from './worktreeModel';
import { useWorktreesSection, type WorktreesState } from './useWorktreesSection';
import { WorktreeCreateForm } from './WorktreeCreateForm';
import { WorktreeRow } from './WorktreeRow';
import { WorktreeDeleteDialog } from './WorktreeDeleteDialog';

function WorktreesHeader({ state, bridgeReady, busyTitle }: { state: WorktreesState; bridgeReady: boolean; busyTitle: string | undefined }) {
  const intl = useIntl();
  const { repoId, repoPath, mainPath, store, formOpen, busy } = state;
  const backendHelp = bridgeReady
    ? undefined
    : intl.formatMessage({ id: 'worktrees.backendHelpTitle', defaultMessage: 'Start the Ostrel desktop application to manage worktrees.' });
  const labelPath = repoPath ?? mainPath;
  const header = repoId
    ? intl.formatMessage({ id: 'ops.worktrees.workspace', defaultMessage: 'Workspace: {label}' }, { label: workspaceLabel(labelPath, repoId) })
    : intl.formatMessage({ id: 'ops.worktrees.noRepo', defaultMessage: 'No repository open' });
  const headerTitle = [
    ...(labelPath ? [intl.formatMessage({ id: 'ops.worktrees.headerPath', defaultMessage: 'Path: {path}' }, { path: labelPath })] : []),
    ...(repoId ? [intl.formatMessage({ id: 'ops.worktrees.headerRepoId', defaultMessage: 'Repo ID: {repoId}' }, { repoId })] : []),
  ].join(' | ');
  return (
    <div className="flex flex-wrap items-center gap-2">
      <p className="min-w-0 flex-1 truncate text-sm font-medium" title={headerTitle || undefined} data-testid="ops-workspace-label">
        {header}
      </p>
      <button
        type="button"
        className={BUTTON_NEUTRAL}
        title={backendHelp ?? busyTitle}
        disabled={!repoId || store.loading || !bridgeReady || busy}
        onClick={() => void useWorktrees.getState().refresh()}
      >
        {intl.formatMessage({ id: 'ops.worktrees.refresh', defaultMessage: 'Refresh' })}
      </button>
      <button
        type="button"
        className={BUTTON_NEUTRAL}
        title={backendHelp}
        disabled={!repoId || !bridgeReady || state.isCreating || state.isDeleting}
        onClick={() => state.setFormOpen((open) => !open)}
        data-testid="ops-worktree-new"
      >
        {formOpen
          ? intl.formatMessage({ id: 'ops.worktrees.cancel', defaultMessage: 'Cancel' })
          : intl.formatMessage({ id: 'ops.worktrees.new', defaultMessage: 'New' })}
      </button>
    </div>
  );
}

function WorktreeList({ state, bridgeReady, busyTitle }: { state: WorktreesState; bridgeReady: boolean; busyTitle: string | undefined }) {
  const intl = useIntl();
  const { items } = state;
  if (state.store.loading && items.length === 0) {
    return <p className="text-sm text-text-muted">{intl.formatMessage({ id: 'ops.worktrees.loading', defaultMessage: 'Loading worktrees...' })}</p>;
  }
  if (items.length === 0) {
    return (
      <div className="rounded-xl border border-dashed border-border p-3 text-sm">
        <p className="font-medium">{intl.formatMessage({ id: 'ops.worktrees.emptyTitle', defaultMessage: 'No linked worktrees yet' })}</p>
        <p className="text-text-muted">
          {intl.formatMessage({
            id: 'ops.worktrees.emptyBody',
            defaultMessage:
              'Create a linked worktree when you need a second checkout for a branch, review, or risky experiment without moving this repository.',
          })}
        </p>
        <button type="button" className={`${BUTTON_NEUTRAL} mt-2`} disabled={!state.repoId || !bridgeReady} onClick={() => state.setFormOpen(true)}>
          {intl.formatMessage({ id: 'ops.worktrees.create', defaultMessage: 'Create worktree' })}
        </button>
      </div>
    );
  }
  return (
    <ul className="divide-y divide-border rounded-xl border border-border" data-testid="ops-worktree-list">
      {items.map((item) => (
        <WorktreeRow key={item.path} state={state} item={item} busyTitle={busyTitle} />
      ))}
    </ul>
  );
}

export function WorktreesSection({ bridgeReady }: { bridgeReady: boolean }) {
  const intl = useIntl();
  const state = useWorktreesSection(bridgeReady);
  const busyTitle =
    state.busyReason === 'path'
      ? intl.formatMessage({ id: 'ops.worktrees.busyPath', defaultMessage: 'Another worktree path action is already in progress.' })
      : state.busyReason === 'other'
        ? intl.formatMessage({ id: 'ops.worktrees.busy', defaultMessage: 'Another worktree action is already in progress.' })
        : undefined;

  return (
    <div className="space-y-2" data-testid="ops-worktrees-section">
      <WorktreesHeader state={state} bridgeReady={bridgeReady} busyTitle={busyTitle} />
      {!bridgeReady ? (
        <ErrorBox>
          {intl.formatMessage({
            id: 'ops.worktrees.bridgeRequired',
            defaultMessage:
              "Create or open worktree requires the Ostrel desktop backend. Start the desktop shell (in development, with the project's development start command) or open the packaged Ostrel desktop application.",
          })}
        </ErrorBox>
      ) : null}
      {state.shownError ? <ErrorBox>{state.shownError}</ErrorBox> : null}
      {state.formOpen ? <WorktreeCreateForm state={state} /> : null}
      <WorktreeList state={state} bridgeReady={bridgeReady} busyTitle={busyTitle} />
      {state.confirmDelete ? <WorktreeDeleteDialog state={state} item={state.confirmDelete} /> : null}
    </div>
  );
}
