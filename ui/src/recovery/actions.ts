// Repository action identifiers and the labels that dialogs and recovery texts call them by.

export const ACTION_LABELS = {
  'repo-open': 'open repository',
  'repo-clone': 'clone repository',
  'credential-save': 'save credential',
  'credential-delete': 'delete credential',
  'credential-reveal': 'reveal credential',
  'security-trust-save': 'save security settings',
  'security-key-add': 'register signing key',
  'security-key-remove': 'remove signing key',
  'policy-save': 'save policy settings',
  'hooks-toggle': 'toggle hook',
  'hooks-run': 'run hook',
  'hooks-manage': 'manage pre-commit',
  'hooks-install-sample': 'install hook sample',
  'sparse-apply': 'apply sparse profile',
  'partial-configure': 'configure partial clone',
  'maintenance-run': 'run maintenance',
  'remote-add': 'add remote',
  'remote-rename': 'rename remote',
  'remote-set-url': 'update remote URL',
  'remote-remove': 'remove remote',
  'remote-prune': 'prune remote',
  'pr-comment': 'add pull request comment',
  'pr-review': 'submit pull request review',
  'pr-merge': 'merge pull request',
  'ci-rerun': 're-run CI check',
  checkout: 'checkout',
  commit: 'commit changes',
  stage: 'stage',
  unstage: 'unstage',
  discard: 'discard changes',
  delete: 'delete paths',
  'submodule-add': 'add submodule',
  'submodule-update': 'update submodule',
  'submodule-deinit': 'deinitialize submodule',
  'submodule-remove': 'remove submodule',
  fetch: 'fetch',
  merge: 'merge',
  pull: 'pull',
  push: 'push',
  'branch-create': 'create branch',
  'branch-rename': 'rename branch',
  'branch-delete': 'delete branch',
  'branch-upstream': 'change branch upstream',
  'tag-create': 'create tag',
  'tag-delete': 'delete tag',
  'stash-create': 'create stash',
  'stash-apply': 'apply stash',
  'stash-pop': 'pop stash',
  'stash-drop': 'drop stash',
  'stash-branch': 'create branch from stash',
  rebase: 'rebase',
  'cherry-pick': 'cherry-pick',
  revert: 'revert',
  reset: 'reset',
  'worktree-create': 'create worktree',
  'worktree-delete': 'delete worktree',
} as const;

export type RepoActionId = keyof typeof ACTION_LABELS;

export const isBranchAction = (action: RepoActionId) => action.startsWith('branch-');
export const isTagAction = (action: RepoActionId) => action.startsWith('tag-');
export const isWorktreeAction = (action: RepoActionId) => action.startsWith('worktree-');
export const isPathAction = (action: RepoActionId) =>
  action === 'stage' || action === 'unstage' || action === 'discard' || action === 'delete';
export const isPullRequestAction = (action: RepoActionId) =>
  action === 'pr-comment' || action === 'pr-review' || action === 'pr-merge';
