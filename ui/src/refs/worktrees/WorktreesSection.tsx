// Linked worktrees of the open repository: list, create with a plan, open as a tab, reveal in the
// file manager and delete through the safe path.
import { useEffect, useRef, useState } from 'react';
import { useIntl } from 'react-intl';
import { Lock } from 'lucide-react';
import { isBridgeUnavailableError } from '../../bridge/bridge';
import { sendCommand } from '../../bridge/commands';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { BUTTON_ACCENT, BUTTON_NEUTRAL, ErrorBox, RiskLevelRow } from '../../shared/dialogs/DialogSections';
import { useToastStore } from '../../shared/notices/toastStore';
import { cleanErrorMessage, isActionHandled } from '../../shared/recovery/handled';
import { bridgeRequiredMessage, guardBridgeFailure } from '../../shared/recovery/recoveryStore';
import { isRemoteHead, SCOPE_ALL } from '../../session/refs/branchPages';
import { useBranchListing } from '../../session/refs/branchListing';
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { openWorktreeTab } from '../../session/tabs/openWorktreeTab';
import { useWorktrees } from '../../session/refs/worktreeStore';
import { normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import { EMPTY_FORM, workspaceLabel, worktreeItems, worktreePlan, type WorktreeForm, type WorktreeItem } from './worktreeModel';

const SUGGESTIONS = 50;
const keepSuggestion = (detail: BranchDetail) => !isRemoteHead(detail);

const FIELD = 'w-full rounded-lg border border-border bg-surface px-2.5 py-1.5 text-sm';
const SMALL = 'rounded border border-border px-2 py-0.5 text-xs hover:bg-surface-hover disabled:opacity-50';

type PathAction = { kind: 'open' | 'reveal'; path: string; promise: Promise<void> };

export function WorktreesSection({ bridgeReady }: { bridgeReady: boolean }) {
  const intl = useIntl();
  const repoId = useRepo((state) => state.repoId);
  const repoPath = useRepo((state) => state.path);
  const store = useWorktrees();
  const [form, setForm] = useState<WorktreeForm>(EMPTY_FORM);
  const [formOpen, setFormOpen] = useState(false);
  const [creating, setCreating] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [pathAction, setPathAction] = useState<PathAction | null>(null);
  const running = useRef<PathAction | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [confirmDelete, setConfirmDelete] = useState<WorktreeItem | null>(null);

  useEffect(() => {
    if (!bridgeReady) return;
    if (!repoId) useWorktrees.getState().clear();
    else if (useWorktrees.getState().repoId !== repoId) void useWorktrees.getState().load(repoId);
  }, [bridgeReady, repoId]);

  const items = worktreeItems(store.items as Record<string, unknown>[]);
  const mainPath = items.find((item) => item.isMain)?.path ?? repoPath ?? '';
  const isCreating = creating || store.actionInFlight === 'create';
  const isDeleting = deleting || store.actionInFlight === 'delete';
  const busy = isCreating || isDeleting || pathAction !== null;
  const busyTitle = pathAction
    ? intl.formatMessage({ id: 'ops.worktrees.busyPath', defaultMessage: 'Another worktree path action is already in progress.' })
    : busy
      ? intl.formatMessage({ id: 'ops.worktrees.busy', defaultMessage: 'Another worktree action is already in progress.' })
      : undefined;
  const backendHelp = bridgeReady
    ? undefined
    : intl.formatMessage({ id: 'worktrees.backendHelpTitle', defaultMessage: 'Start the Ostrel desktop application to manage worktrees.' });
  const plan = worktreePlan(form);
  const labelPath = repoPath ?? mainPath;
  const header = repoId
    ? intl.formatMessage({ id: 'ops.worktrees.workspace', defaultMessage: 'Workspace: {label}' }, { label: workspaceLabel(labelPath, repoId) })
    : intl.formatMessage({ id: 'ops.worktrees.noRepo', defaultMessage: 'No repository open' });
  const headerTitle = [
    ...(labelPath ? [intl.formatMessage({ id: 'ops.worktrees.headerPath', defaultMessage: 'Path: {path}' }, { path: labelPath })] : []),
    ...(repoId ? [intl.formatMessage({ id: 'ops.worktrees.headerRepoId', defaultMessage: 'Repo ID: {repoId}' }, { repoId })] : []),
  ].join(' | ');
  // The suggestions hold the branches whose name holds what is typed, one page of them: a
  // repository can hold tens of thousands.
  const suggestions = useBranchListing(repoId, {
    scope: SCOPE_ALL,
    query: form.branch,
    keep: keepSuggestion,
    enabled: formOpen && bridgeReady,
    pageSize: SUGGESTIONS,
  });
  const branchNames = [...new Set(suggestions.items.map((branch) => branch.shortName))];

  const report = (failure: unknown, bridgeLabel: string) => {
    if (isBridgeUnavailableError(failure)) guardBridgeFailure(failure, bridgeLabel);
    else if (!isActionHandled(failure)) setError(cleanErrorMessage(failure));
  };

  const runPathAction = (kind: 'open' | 'reveal', path: string) => {
    if (running.current) return running.current.promise;
    setError(null);
    const work = async () => {
      try {
        if (kind === 'open') {
          const tabs = useRepoTabs.getState().actions;
          const opened = await openWorktreeTab(path, {
            openRepo: (target) => useRepo.getState().open(target),
            parentRepoPath: mainPath,
            stagePendingTabParentLink: tabs.stagePendingTabParentLink,
            clearPendingTabParentLink: tabs.clearPendingTabParentLink,
          });
          if (!opened && !bridgeReady) useToastStore.getState().error(bridgeRequiredMessage('Open worktree'));
        } else {
          await sendCommand('rpc_open_path', { path });
        }
      } catch (failure) {
        report(failure, kind === 'open' ? 'Open worktree' : 'Reveal worktree');
      }
    };
    const action: PathAction = {
      kind,
      path,
      promise: work().finally(() => {
        running.current = null;
        setPathAction(null);
      }),
    };
    running.current = action;
    setPathAction(action);
    return action.promise;
  };

  async function submit() {
    if (isCreating || busy) return;
    if (!bridgeReady) {
      setError(bridgeRequiredMessage('Create worktree'));
      return;
    }
    setCreating(true);
    setError(null);
    try {
      await useWorktrees
        .getState()
        .create({ path: form.path, branch: form.branch, createBranch: form.createBranch, detach: form.detach, force: form.force, startPoint: form.startPoint });
      useToastStore.getState().success(intl.formatMessage({ id: 'ops.worktrees.created', defaultMessage: 'Worktree created.' }));
      setForm(EMPTY_FORM);
      setFormOpen(false);
    } catch (failure) {
      if (!isActionHandled(failure)) setError(cleanErrorMessage(failure));
    } finally {
      setCreating(false);
    }
  }

  const isCurrent = (item: WorktreeItem) => normalizeRepoPathKey(item.path) === normalizeRepoPathKey(repoPath);
  const shownError = store.error ?? error;

  return (
    <div className="space-y-2" data-testid="ops-worktrees-section">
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
          disabled={!repoId || !bridgeReady || isCreating || isDeleting}
          onClick={() => setFormOpen((open) => !open)}
          data-testid="ops-worktree-new"
        >
          {formOpen
            ? intl.formatMessage({ id: 'ops.worktrees.cancel', defaultMessage: 'Cancel' })
            : intl.formatMessage({ id: 'ops.worktrees.new', defaultMessage: 'New' })}
        </button>
      </div>
      {!bridgeReady ? (
        <ErrorBox>
          {intl.formatMessage({
            id: 'ops.worktrees.bridgeRequired',
            defaultMessage:
              "Create or open worktree requires the Ostrel desktop backend. Start the desktop shell (in development, with the project's development start command) or open the packaged Ostrel desktop application.",
          })}
        </ErrorBox>
      ) : null}
      {shownError ? <ErrorBox>{shownError}</ErrorBox> : null}

      {formOpen ? (
        <form
          className="grid gap-2 rounded-xl border border-border p-3 md:grid-cols-2"
          data-testid="ops-worktree-form"
          onSubmit={(event) => {
            event.preventDefault();
            void submit();
          }}
        >
          <label className="text-xs text-text-muted">
            {intl.formatMessage({ id: 'ops.worktrees.path', defaultMessage: 'Path' })}
            <input
              className={FIELD}
              dir="ltr"
              required
              placeholder="path/to/worktree"
              value={form.path}
              onChange={(event) => setForm({ ...form, path: event.target.value })}
              data-testid="ops-worktree-path"
            />
          </label>
          <label className="text-xs text-text-muted">
            {form.createBranch && !form.detach
              ? intl.formatMessage({ id: 'ops.worktrees.branch', defaultMessage: 'Branch' })
              : intl.formatMessage({ id: 'ops.worktrees.branchOrRef', defaultMessage: 'Branch or ref' })}
            <input
              className={FIELD}
              dir="ltr"
              list="ops-worktree-branches"
              placeholder={form.createBranch && !form.detach ? 'new-branch-name' : 'existing-branch, tag or commit'}
              value={form.branch}
              onChange={(event) => setForm({ ...form, branch: event.target.value })}
            />
            <datalist id="ops-worktree-branches">
              {branchNames.map((name) => (
                <option key={name} value={name} />
              ))}
            </datalist>
          </label>
          <label className="text-xs text-text-muted">
            {intl.formatMessage({ id: 'ops.worktrees.startPoint', defaultMessage: 'Start point' })}
            <input
              className={FIELD}
              dir="ltr"
              placeholder="refs/heads/main or commit SHA"
              value={form.startPoint}
              onChange={(event) => setForm({ ...form, startPoint: event.target.value })}
            />
          </label>
          <div className="flex flex-wrap items-end gap-3 text-sm">
            <label className="flex items-center gap-1.5">
              <input
                type="checkbox"
                checked={form.createBranch}
                onChange={(event) => setForm({ ...form, createBranch: event.target.checked, detach: event.target.checked ? false : form.detach })}
              />
              {intl.formatMessage({ id: 'ops.worktrees.createBranch', defaultMessage: 'Create Branch' })}
            </label>
            <label className="flex items-center gap-1.5">
              <input
                type="checkbox"
                checked={form.detach}
                onChange={(event) => setForm({ ...form, detach: event.target.checked, createBranch: event.target.checked ? false : form.createBranch })}
              />
              {intl.formatMessage({ id: 'ops.worktrees.detach', defaultMessage: 'Detach HEAD' })}
            </label>
            <label className="flex items-center gap-1.5">
              <input type="checkbox" checked={form.force} onChange={(event) => setForm({ ...form, force: event.target.checked })} />
              {intl.formatMessage({ id: 'ops.worktrees.force', defaultMessage: 'Force' })}
            </label>
          </div>
          {form.detach ? (
            <p className="text-xs text-text-muted md:col-span-2">
              {intl.formatMessage({
                id: 'ops.worktrees.detachHelp',
                defaultMessage:
                  'Detached worktrees cannot create a branch during creation. If you decide to keep the experiment, create or checkout a branch later from inside the worktree.',
              })}
            </p>
          ) : null}
          <section
            className="space-y-1 rounded-lg border border-border bg-surface-muted/40 p-2.5 text-sm md:col-span-2"
            data-testid="ops-worktree-plan"
            data-plan={plan.kind}
          >
            <p className="font-semibold">{plan.title}</p>
            <RiskLevelRow caption={intl.formatMessage({ id: 'ops.worktrees.risk', defaultMessage: 'Risk' })} level={plan.risk} />
            <ul className="list-disc ps-5 text-xs">
              {plan.lines.map((line) => (
                <li key={line} className="[overflow-wrap:anywhere]">
                  {line}
                </li>
              ))}
            </ul>
          </section>
          <div className="md:col-span-2">
            <button type="submit" className={BUTTON_ACCENT} disabled={isCreating || busy || !form.path.trim()}>
              {isCreating
                ? intl.formatMessage({ id: 'ops.worktrees.creating', defaultMessage: 'Creating...' })
                : intl.formatMessage({ id: 'ops.worktrees.submit', defaultMessage: 'Create Worktree' })}
            </button>
          </div>
        </form>
      ) : null}

      {store.loading && items.length === 0 ? (
        <p className="text-sm text-text-muted">{intl.formatMessage({ id: 'ops.worktrees.loading', defaultMessage: 'Loading worktrees...' })}</p>
      ) : items.length === 0 ? (
        <div className="rounded-xl border border-dashed border-border p-3 text-sm">
          <p className="font-medium">{intl.formatMessage({ id: 'ops.worktrees.emptyTitle', defaultMessage: 'No linked worktrees yet' })}</p>
          <p className="text-text-muted">
            {intl.formatMessage({
              id: 'ops.worktrees.emptyBody',
              defaultMessage:
                'Create a linked worktree when you need a second checkout for a branch, review, or risky experiment without moving this repository.',
            })}
          </p>
          <button type="button" className={`${BUTTON_NEUTRAL} mt-2`} disabled={!repoId || !bridgeReady} onClick={() => setFormOpen(true)}>
            {intl.formatMessage({ id: 'ops.worktrees.create', defaultMessage: 'Create worktree' })}
          </button>
        </div>
      ) : (
        <ul className="divide-y divide-border rounded-xl border border-border" data-testid="ops-worktree-list">
          {items.map((item) => {
            const current = isCurrent(item);
            const opening = pathAction?.kind === 'open' && pathAction.path === item.path;
            const revealing = pathAction?.kind === 'reveal' && pathAction.path === item.path;
            return (
              <li key={item.path} data-worktree={item.path} className="flex flex-wrap items-center gap-2 px-3 py-2 text-sm">
                <div className="min-w-0 flex-1">
                  <div className="flex items-center gap-1.5">
                    <LtrData className="font-medium">{item.head || '?'}</LtrData>
                    {item.locked ? <Lock size={12} aria-label="locked" /> : null}
                    {item.isMain ? <span className="rounded bg-accent/15 px-1 text-[10px] font-semibold text-accent">PRIMARY</span> : null}
                  </div>
                  <LtrData className="block truncate text-xs text-text-muted">{item.path}</LtrData>
                </div>
                <button
                  type="button"
                  className={SMALL}
                  disabled={current || !!pathAction}
                  data-action="open"
                  title={
                    current
                      ? intl.formatMessage({ id: 'ops.worktrees.alreadyActive', defaultMessage: 'This worktree is already active in Ostrel.' })
                      : opening
                        ? intl.formatMessage({ id: 'ops.worktrees.openingTitle', defaultMessage: 'Opening worktree {path}...' }, { path: item.path })
                        : intl.formatMessage({ id: 'ops.worktrees.openTitle', defaultMessage: 'Open worktree {path} in Ostrel' }, { path: item.path })
                  }
                  onClick={() => void runPathAction('open', item.path)}
                >
                  {current
                    ? intl.formatMessage({ id: 'ops.worktrees.active', defaultMessage: 'Active' })
                    : opening
                      ? intl.formatMessage({ id: 'ops.worktrees.opening', defaultMessage: 'Opening...' })
                      : intl.formatMessage({ id: 'ops.worktrees.open', defaultMessage: 'Open' })}
                </button>
                <button
                  type="button"
                  className={SMALL}
                  disabled={!!pathAction}
                  data-action="reveal"
                  title={
                    revealing
                      ? intl.formatMessage({ id: 'ops.worktrees.revealingTitle', defaultMessage: 'Revealing worktree {path}...' }, { path: item.path })
                      : intl.formatMessage(
                          { id: 'ops.worktrees.revealTitle', defaultMessage: 'Reveal worktree {path} in the file manager' },
                          { path: item.path },
                        )
                  }
                  onClick={() => void runPathAction('reveal', item.path)}
                >
                  {revealing
                    ? intl.formatMessage({ id: 'ops.worktrees.revealing', defaultMessage: 'Revealing...' })
                    : intl.formatMessage({ id: 'ops.worktrees.reveal', defaultMessage: 'Reveal' })}
                </button>
                {item.isMain ? null : (
                  <button
                    type="button"
                    className={`${SMALL} text-danger`}
                    disabled={current || busy}
                    data-action="delete"
                    title={
                      current
                        ? intl.formatMessage({ id: 'ops.worktrees.deleteCurrentTitle', defaultMessage: 'Close or switch away before deleting this worktree' })
                        : busyTitle
                    }
                    onClick={() => (current ? setError('Close or switch away from this worktree before deleting it.') : setConfirmDelete(item))}
                  >
                    {intl.formatMessage({ id: 'ops.worktrees.delete', defaultMessage: 'Delete' })}
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      )}

      {confirmDelete ? (
        <ActionDialog
          isOpen
          danger
          riskLevel="high"
          badge={intl.formatMessage({ id: 'ops.worktrees.deleteBadge', defaultMessage: 'Repository Action' })}
          title={intl.formatMessage({ id: 'ops.worktrees.deleteTitle', defaultMessage: 'Delete worktree' })}
          description={intl.formatMessage(
            { id: 'ops.worktrees.deleteDescription', defaultMessage: 'Remove worktree at {path}?' },
            { path: confirmDelete.path },
          )}
          confirmLabel={intl.formatMessage({ id: 'ops.worktrees.deleteConfirm', defaultMessage: 'Delete worktree' })}
          details={[
            { label: 'Path', value: confirmDelete.path },
            { label: 'Checkout', value: confirmDelete.head || 'Unknown' },
            { label: 'Kind', value: confirmDelete.isMain ? 'Main worktree' : 'Linked worktree' },
          ]}
          infoBoxes={[
            {
              title: 'After this action',
              tone: 'info',
              items: [
                'Git unregisters the worktree and removes its directory from disk.',
                'The branch or commit referenced by that worktree is not deleted automatically.',
                'Git can refuse the deletion if the worktree is still dirty or locked elsewhere.',
              ],
            },
          ]}
          note="This panel uses the safe delete path. Git will stop instead of forcing removal when the worktree cannot be deleted cleanly."
          loadingMessage="Ostrel is deleting the linked worktree and refreshing the worktree list."
          loadingLabel="Deleting..."
          onClose={() => setConfirmDelete(null)}
          onConfirm={async () => {
            setDeleting(true);
            try {
              await useWorktrees.getState().remove(confirmDelete.path, false);
              useToastStore.getState().success(intl.formatMessage({ id: 'ops.worktrees.deleted', defaultMessage: 'Worktree deleted.' }));
              setConfirmDelete(null);
            } catch (failure) {
              if (!isActionHandled(failure)) setError(cleanErrorMessage(failure));
              throw failure;
            } finally {
              setDeleting(false);
            }
          }}
        />
      ) : null}
    </div>
  );
}
