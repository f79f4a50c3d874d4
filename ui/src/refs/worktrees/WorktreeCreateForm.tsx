// The create-worktree form: path, branch or ref with suggestions, start point, the three
// flags, and the plan that says what Git will do before anything runs.
import { useIntl } from 'react-intl';
import { BUTTON_ACCENT, RiskLevelRow } from '../../shared/dialogs/DialogSections';
import { namesNewBranch, withFormFlag, worktreePlan } from './worktreeModel';
import type { WorktreesState } from './useWorktreesSection';

const FIELD = 'w-full rounded-lg border border-border bg-surface px-2.5 py-1.5 text-sm';

function WorktreePlanCard({ state }: { state: WorktreesState }) {
  const intl = useIntl();
  const plan = worktreePlan(state.form);
  return (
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
  );
}

function WorktreeFlags({ state }: { state: WorktreesState }) {
  const intl = useIntl();
  const { form, setForm } = state;
  return (
    <div className="flex flex-wrap items-end gap-3 text-sm">
      <label className="flex items-center gap-1.5">
        <input type="checkbox" checked={form.createBranch} onChange={(event) => setForm(withFormFlag(form, 'createBranch', event.target.checked))} />
        {intl.formatMessage({ id: 'ops.worktrees.createBranch', defaultMessage: 'Create Branch' })}
      </label>
      <label className="flex items-center gap-1.5">
        <input type="checkbox" checked={form.detach} onChange={(event) => setForm(withFormFlag(form, 'detach', event.target.checked))} />
        {intl.formatMessage({ id: 'ops.worktrees.detach', defaultMessage: 'Detach HEAD' })}
      </label>
      <label className="flex items-center gap-1.5">
        <input type="checkbox" checked={form.force} onChange={(event) => setForm(withFormFlag(form, 'force', event.target.checked))} />
        {intl.formatMessage({ id: 'ops.worktrees.force', defaultMessage: 'Force' })}
      </label>
    </div>
  );
}

export function WorktreeCreateForm({ state }: { state: WorktreesState }) {
  const intl = useIntl();
  const { form, setForm, isCreating, busy } = state;
  const newBranch = namesNewBranch(form);
  return (
    <form
      className="grid gap-2 rounded-xl border border-border p-3 md:grid-cols-2"
      data-testid="ops-worktree-form"
      onSubmit={(event) => {
        event.preventDefault();
        void state.submit();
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
        {newBranch
          ? intl.formatMessage({ id: 'ops.worktrees.branch', defaultMessage: 'Branch' })
          : intl.formatMessage({ id: 'ops.worktrees.branchOrRef', defaultMessage: 'Branch or ref' })}
        <input
          className={FIELD}
          dir="ltr"
          list="ops-worktree-branches"
          placeholder={newBranch ? 'new-branch-name' : 'existing-branch, tag or commit'}
          value={form.branch}
          onChange={(event) => setForm({ ...form, branch: event.target.value })}
        />
        <datalist id="ops-worktree-branches">
          {state.branchNames.map((name) => (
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
      <WorktreeFlags state={state} />
      {form.detach ? (
        <p className="text-xs text-text-muted md:col-span-2">
          {intl.formatMessage({
            id: 'ops.worktrees.detachHelp',
            defaultMessage:
              'Detached worktrees cannot create a branch during creation. If you decide to keep the experiment, create or checkout a branch later from inside the worktree.',
          })}
        </p>
      ) : null}
      <WorktreePlanCard state={state} />
      <div className="md:col-span-2">
        <button type="submit" className={BUTTON_ACCENT} disabled={isCreating || busy || !form.path.trim()}>
          {isCreating
            ? intl.formatMessage({ id: 'ops.worktrees.creating', defaultMessage: 'Creating...' })
            : intl.formatMessage({ id: 'ops.worktrees.submit', defaultMessage: 'Create Worktree' })}
        </button>
      </div>
    </form>
  );
}
