// What the toolbar's status dot and buttons say about the repository's state: why an action is
// disabled, or what it will do.
import type { toolbarState } from '../../remote';

export type Translate = (id: string, defaultMessage: string, values?: Record<string, unknown>) => string;

export function toolbarTitles(
  t: Translate,
  state: ReturnType<typeof toolbarState>,
  { busy, repoId, remoteNames }: { busy: boolean; repoId: string | null; remoteNames: string[] },
) {
  const statusText = {
    worktreeModified: t('repoToolbar.status.worktreeModified', 'Worktree modified'),
    worktreeClean: t('repoToolbar.status.worktreeClean', 'Worktree clean'),
    publishPending: t('repoToolbar.status.publishPending', 'Publish pending'),
    detachedHead: t('repoToolbar.status.detachedHead', 'Detached HEAD'),
    loading: t('repoToolbar.status.loading', 'Reading branches...'),
  }[state.status];
  const dotTitle = !state.currentBranch
    ? t('repoToolbar.statusDot.detached', 'Detached HEAD: sync actions need a local branch.')
    : state.status === 'loading'
      ? t('repoToolbar.status.loading', 'Reading branches...')
      : !state.upstream
        ? t('repoToolbar.statusDot.noUpstream', 'Branch has no upstream yet; publish is still pending.')
        : state.dirty
          ? t('repoToolbar.statusDot.dirty', 'Worktree has uncommitted changes.')
          : t('repoToolbar.statusDot.clean', 'Worktree is clean.');
  const busyTitle = t('repoToolbar.fetch.title.loading', 'Sync operation already in progress.');
  const fetchTitle = busy
    ? busyTitle
    : repoId
      ? t('repoToolbar.fetch.title.ready', 'Fetch remote refs without changing the current branch.')
      : t('repoToolbar.fetch.title.noRepo', 'Open a repository before fetching.');
  const pullTitle = busy
    ? t('repoToolbar.pull.title.loading', 'Sync operation already in progress.')
    : !repoId
      ? t('repoToolbar.pull.title.noRepo', 'Open a repository before pulling.')
      : !state.currentBranch
        ? t('repoToolbar.pull.title.detached', 'Pull is disabled while HEAD is detached. Checkout a local branch first.')
        : !state.upstream
          ? t('repoToolbar.pull.title.noUpstream', 'Pull is disabled because this branch has no upstream. Publish it or set upstream first.')
          : t('repoToolbar.pull.title.ready', 'Pull from {upstream}.', { upstream: state.upstream });
  const pushTitle = busy
    ? t('repoToolbar.push.title.loading', 'Sync operation already in progress.')
    : !repoId
      ? t('repoToolbar.push.title.noRepo', 'Open a repository before pushing.')
      : !state.currentBranch
        ? t('repoToolbar.push.title.detached', 'Push is disabled while HEAD is detached. Checkout a local branch first.')
        : state.upstream
          ? t('repoToolbar.push.title.ready', 'Push local commits to {upstream}.', { upstream: state.upstream })
          : remoteNames.length > 0
            ? t('repoToolbar.push.title.publishReady', 'Publish this branch and set upstream tracking.')
            : t('repoToolbar.push.title.noRemote', 'Publish is pending, but no remote is configured. Open Remotes & Accounts to add one.');
  const pushLabel = state.upstream ? t('repoToolbar.action.push', 'Push') : t('repoToolbar.action.publish', 'Publish');
  const contextLabel = state.currentBranch ? t('repoToolbar.context.currentBranch', 'Current branch') : t('repoToolbar.context.currentRef', 'Current ref');
  const contextDetail = { label: contextLabel, value: state.label };
  return { statusText, dotTitle, busyTitle, fetchTitle, pullTitle, pushTitle, pushLabel, contextLabel, contextDetail };
}
