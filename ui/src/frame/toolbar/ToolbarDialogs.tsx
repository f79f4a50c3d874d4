// The toolbar's confirmations: pull, push or publish, new branch, new tag and stash.
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useToastStore } from '../../shared/notices/toastStore';
import { isActionHandled } from '../../shared/recovery/handled';
import { useBranches, useTags } from '../../session/refs/referenceStores';
import { useStashes } from '../../session/refs/stashStore';
import { CreateTagDialog } from '../../history';
import { PushDialog, pullRisk, useSync, type pushDefaults, type toolbarState } from '../../remote';
import type { Translate } from './toolbarTitles';

export type ToolbarDialog = 'pull' | 'push' | 'branch' | 'tag' | 'stash' | null;

export interface ToolbarDialogsProps {
  t: Translate;
  dialog: ToolbarDialog;
  setDialog(dialog: ToolbarDialog): void;
  rebase: boolean;
  setRebase(rebase: boolean): void;
  checkoutNew: boolean;
  setCheckoutNew(checkoutNew: boolean): void;
  repoId: string | null;
  head: string | null;
  changeCount: number;
  state: ReturnType<typeof toolbarState>;
  defaults: ReturnType<typeof pushDefaults>;
  remoteNames: string[];
  contextDetail: { label: string; value: string };
  run(name: string, action: () => Promise<unknown>): Promise<void>;
}

export function ToolbarDialogs({
  t,
  dialog,
  setDialog,
  rebase,
  setRebase,
  checkoutNew,
  setCheckoutNew,
  repoId,
  head,
  changeCount,
  state,
  defaults,
  remoteNames,
  contextDetail,
  run,
}: ToolbarDialogsProps) {
  return (
    <>
      <ActionDialog
        isOpen={dialog === 'pull'}
        title={t('repoToolbar.pullDialog.title', 'Pull from upstream')}
        description={
          state.upstream && state.currentBranch
            ? t('repoToolbar.pullDialog.description.withUpstream', 'Update {branch} from {upstream}.', {
                branch: state.currentBranch,
                upstream: state.upstream,
              })
            : t('repoToolbar.pullDialog.description.default', 'Update the current branch from its upstream.')
        }
        confirmLabel={t('repoToolbar.action.pull', 'Pull')}
        badge={t('repoToolbar.pullDialog.badge', 'Sync')}
        riskLevel={pullRisk(state.dirty, state.behind)}
        details={[
          contextDetail,
          { label: t('repoToolbar.pullDialog.detail.upstream', 'Upstream'), value: state.upstream ?? t('common.none', 'None') },
          { label: t('repoToolbar.pullDialog.detail.aheadBehind', 'Ahead / behind'), value: `${state.ahead} / ${state.behind}` },
          {
            label: t('repoToolbar.pullDialog.detail.localChanges', 'Local changes'),
            value: state.dirty
              ? t('repoToolbar.pullDialog.detail.modifiedEntries', '{count} modified entries', { count: changeCount })
              : t('repoToolbar.pullDialog.detail.cleanWorktree', 'Clean worktree'),
          },
        ]}
        infoBoxes={[
          {
            title: t('repoToolbar.info.afterAction', 'After this action'),
            tone: state.dirty ? 'warning' : 'info',
            items: [
              t('repoToolbar.pullDialog.info.updatesCurrentBranch', 'The current branch is updated with the upstream commits.'),
              t('repoToolbar.pullDialog.info.conflictsPossible', 'Conflicts are possible when both sides changed the same lines.'),
              state.dirty
                ? t('repoToolbar.pullDialog.info.dirtyWorktree', 'Uncommitted changes may block the pull or be involved in conflicts.')
                : t('repoToolbar.pullDialog.info.cleanWorktree', 'The worktree is clean, so only committed history is involved.'),
            ],
          },
        ]}
        note={
          state.behind === 0
            ? t('repoToolbar.pullDialog.note.noIncoming', 'No incoming commits are known yet; fetch first to see what the pull would bring.')
            : t('repoToolbar.pullDialog.note.hasIncoming', 'Incoming commits are waiting on the upstream.')
        }
        extraContent={
          <label className="flex items-start gap-2 text-sm">
            <input type="checkbox" checked={rebase} onChange={(event) => setRebase(event.target.checked)} className="mt-1" />
            <span>
              <span className="font-medium">{t('repoToolbar.pullDialog.rebase.label', 'Rebase instead of merge')}</span>
              <span className="block text-xs text-text-muted">
                {t('repoToolbar.pullDialog.rebase.help', 'Use `git pull --rebase` to replay your local commits on top of the updated upstream branch.')}
              </span>
            </span>
          </label>
        }
        onClose={() => setDialog(null)}
        onConfirm={() =>
          run(rebase ? t('repoToolbar.action.pullWithRebase', 'Pull with rebase') : t('repoToolbar.action.pull', 'Pull'), () =>
            useSync.getState().pull(repoId, { rebase }),
          )
        }
      />

      <PushDialog
        isOpen={dialog === 'push'}
        branchName={state.currentBranch}
        upstreamRef={state.upstreamRef}
        remotes={remoteNames}
        initialRemote={defaults.remote}
        initialBranch={defaults.branch}
        initialSetUpstream={!state.upstream}
        onClose={() => setDialog(null)}
        onConfirm={(request) =>
          run(request.setUpstream ? t('repoToolbar.action.publish', 'Publish') : t('repoToolbar.action.push', 'Push'), () =>
            useSync.getState().push(repoId, {
              remote: request.remote,
              branch: request.branch,
              setUpstream: request.setUpstream,
              pushTags: request.pushTags,
              force: request.force,
            }),
          )
        }
      />

      <ActionDialog
        isOpen={dialog === 'branch'}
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
        onClose={() => setDialog(null)}
        onConfirm={async (name) => {
          if (!repoId || !name) return;
          const label = checkoutNew
            ? t('repoToolbar.createBranch.action.createAndCheckout', 'Create branch and checkout')
            : t('repoToolbar.createBranch.action.create', 'Create branch');
          await run(label, () => useBranches.getState().create(repoId, name, undefined, checkoutNew));
        }}
      />

      {dialog === 'tag' && repoId ? (
        <CreateTagDialog
          onClose={() => setDialog(null)}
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
                  .error(
                    t('repoToolbar.createTag.toast.failed', 'Create tag failed: {error}', { error: error instanceof Error ? error.message : String(error) }),
                  );
              throw error;
            }
          }}
        />
      ) : null}

      <ActionDialog
        isOpen={dialog === 'stash'}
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
        onClose={() => setDialog(null)}
        onConfirm={(message) =>
          repoId ? run(t('repoToolbar.action.stash', 'Stash'), () => useStashes.getState().create(repoId, message || undefined)) : Promise.resolve()
        }
      />
    </>
  );
}
