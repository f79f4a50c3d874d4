// The references sidebar over a scripted bridge: branches in every relation, two remotes (one
// not configured, one URL carrying a password), tags of each kind, stashes whose messages look
// like markup, worktrees, a dirty submodule and a small file tree. `window.refsSheet` records the
// calls and lets a test change the stash list as an outside `git stash` would.
import { useEffect, useState } from 'react';
import { BranchContextMenu } from '../../../src/refs/menus/BranchContextMenu';
import { TagContextMenu } from '../../../src/refs/menus/TagContextMenu';
import { CodeSidePanelContent } from '../../../src/frame/sidebar/CodeSidePanelContent';
import { RecoveryDialog } from '../../../src/shared/recovery/RecoveryDialog';
import { useBranches } from '../../../src/session/refs/referenceStores';
import type { BranchDetail } from '../../../src/session/refs/referenceRecords';
import { useRepo } from '../../../src/session/pageSession';
import { useStatus } from '../../../src/session/status/statusStore';
import type { ChangeRecord } from '../../../src/session/status/changeRecords';
import { branchPageCore, type CoreBranch } from '../../unit/branchPageCore';

export interface RefsSheetControl {
  calls: Array<{ name: string; args: Record<string, unknown> }>;
  stashes: Array<{ id: string; message: string }>;
}

declare global {
  interface Window {
    refsSheet: RefsSheetControl;
  }
}

const detail = (fullRef: string, extra: Partial<BranchDetail> = {}): BranchDetail => ({
  fullRef,
  shortName: fullRef.replace(/^refs\/(heads|remotes)\//, ''),
  isRemote: fullRef.startsWith('refs/remotes/'),
  isActive: false,
  isActiveUpstream: false,
  relation: 'local-only',
  ahead: 0,
  behind: 0,
  trackedBy: [],
  ...extra,
});

const LOCAL = [
  detail('refs/heads/main', { isActive: true, relation: 'tracked-diverged', ahead: 2, behind: 1, upstream: 'refs/remotes/origin/main' }),
  detail('refs/heads/feature/login', { relation: 'tracked-synced', upstream: 'refs/remotes/origin/feature/login' }),
  detail('refs/heads/spike', { relation: 'local-only' }),
  detail('refs/heads/review', { relation: 'paired-untracked', counterpartRef: 'refs/remotes/origin/review' }),
];

const REMOTE = [
  detail('refs/remotes/origin/HEAD', { relation: 'remote-only' }),
  detail('refs/remotes/origin/main', {
    isActiveUpstream: true,
    relation: 'tracked-diverged',
    ahead: 2,
    behind: 1,
    counterpartRef: 'refs/heads/main',
    trackedBy: ['refs/heads/main'],
  }),
  detail('refs/remotes/origin/feature/login', { relation: 'tracked-synced', counterpartRef: 'refs/heads/feature/login' }),
  detail('refs/remotes/origin/review', { relation: 'paired-untracked', counterpartRef: 'refs/heads/review' }),
  detail('refs/remotes/mirror/old', { relation: 'remote-only' }),
];

const TAGS = [
  { name: 'v1.0', full_ref: 'refs/tags/v1.0', kind: 'lightweight', target: 'a1', target_object_type: 'commit', target_is_commit: true },
  {
    name: 'v1.1',
    full_ref: 'refs/tags/v1.1',
    kind: 'annotated',
    annotation: 'Release <b>1.1</b>',
    target: 'a2',
    target_object_type: 'commit',
    target_is_commit: true,
  },
  { name: 'v2.0-signed', full_ref: 'refs/tags/v2.0-signed', kind: 'signed', target: 'a3', target_object_type: 'commit', target_is_commit: true },
  { name: 'snapshot', full_ref: 'refs/tags/snapshot', kind: 'lightweight', target: 'tree1', target_object_type: 'tree', target_is_commit: false },
];

const TREE: Record<string, Array<{ path: string; name: string; kind: string }>> = {
  '': [
    { path: 'src', name: 'src', kind: 'tree' },
    { path: 'README.md', name: 'README.md', kind: 'blob' },
    { path: 'build.log', name: 'build.log', kind: 'blob' },
  ],
  src: [
    { path: 'src/main.ts', name: 'main.ts', kind: 'blob' },
    { path: 'src/new.ts', name: 'new.ts', kind: 'blob' },
  ],
};

const DETAILS: Record<string, unknown> = {
  c0ffee00: {
    message: 'On main: <img src=x onerror=alert(1)>',
    author: 'Ada Lovelace',
    timestamp: 1_700_000_000,
    files: [
      { path: 'src/main.ts', status: 'modified', binary: false, additions: 3, deletions: 1 },
      { path: 'assets/logo.png', status: 'added', binary: true, additions: 0, deletions: 0 },
    ],
  },
};

// A branch as the core's page lists it.
const onCore = (branch: BranchDetail): CoreBranch => ({
  full_ref: branch.fullRef,
  short_name: branch.shortName,
  is_remote: branch.isRemote,
  is_active: branch.isActive,
  is_active_upstream: branch.isActiveUpstream,
  relation: branch.relation,
  ahead: branch.ahead,
  behind: branch.behind,
  upstream_ref: branch.upstream,
  counterpart_ref: branch.counterpartRef,
  tracked_by: branch.trackedBy,
});

export function installRefsSheetBridge() {
  const core = branchPageCore([...LOCAL, ...REMOTE].map(onCore));
  const control: RefsSheetControl = {
    calls: [],
    stashes: [
      { id: 'c0ffee00', message: 'On main: <img src=x onerror=alert(1)>' },
      { id: 'beef0001', message: 'WIP on feature/login: 1234567 parser fix' },
    ],
  };
  window.refsSheet = control;
  const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
    rpc_repo_list_branch_page: (args) => core.answer(args),
    rpc_repo_list_tags: () => TAGS,
    rpc_repo_list_stashes: () => control.stashes.map((stash) => ({ ...stash })),
    rpc_worktree_list: () => [
      { path: '/work/repo', name: 'repo', head: 'refs/heads/main', is_main: true, is_dirty: false },
      { path: '/work/repo-login', name: 'repo-login', head: 'refs/heads/feature/login', is_main: false, is_dirty: true },
      { path: '/work/repo-review', name: 'repo-review', head: 'refs/heads/review', is_main: false, locked: true },
    ],
    rpc_list_submodules: () => [
      { name: 'libs/core', path: 'libs/core', head_oid: '0123456789abcdef0123', is_dirty: true },
      { name: 'vendor/ui', path: 'vendor/ui', head_oid: 'fedcba9876543210fedc', is_dirty: false },
    ],
    rpc_repo_remote_account_bindings_list: () => [],
    rpc_credentials_list: () => [],
    rpc_get_tree_list: (args) => TREE[String(args.path ?? '')] ?? [],
    rpc_commit_details: (args) => DETAILS[String(args.commitSha)] ?? { message: '', files: [] },
  };
  window.__OSTREL_BRIDGE__ = {
    invoke(name: string, args: Record<string, unknown>) {
      control.calls.push({ name, args });
      const answer = answers[name];
      return Promise.resolve(answer ? answer(args) : {});
    },
    listen: () => () => {},
  };
}

export function RefsSheet() {
  const [ready, setReady] = useState(false);
  useEffect(() => {
    useRepo.setState({
      repoId: 'sheet',
      path: '/work/repo',
      head: 'refs/heads/main',
      remotes: [
        { name: 'origin', urls: ['https://ada:s3cret-token@forge.example.test/team/app.git', 'ssh://git@forge.example.test/team/app.git'] },
        { name: 'backup', urls: ['file:///srv/backup/app.git'] },
      ],
    });
    useBranches.setState({
      repoId: 'sheet',
      localDetails: LOCAL,
      remoteDetails: REMOTE,
      local: LOCAL.map((b) => b.fullRef),
      remote: REMOTE.map((b) => b.fullRef),
    });
    const changes = [
      { path: 'src/main.ts', change: 2, staged: false, tracked: true, fromPath: null },
      { path: 'src/new.ts', change: 1, staged: false, tracked: false, fromPath: null },
      { path: 'README.md', change: 2, staged: true, tracked: true, fromPath: null },
    ] as ChangeRecord[];
    const changesByPath = new Map<string, ChangeRecord[]>();
    for (const change of changes) changesByPath.set(change.path, [change]);
    useStatus.setState({ repoId: 'sheet', changes, changesByPath, changeCount: 3, refresh: async () => {} });
    setReady(true);
  }, []);
  return (
    <div data-sheet="refs" className="flex h-full bg-bg text-text">
      <aside className="h-full w-[22rem] border-e border-border">{ready ? <CodeSidePanelContent bridgeReady /> : null}</aside>
      {/* The stage draws the branch and tag menus once for the page. */}
      <BranchContextMenu />
      <TagContextMenu />
      <RecoveryDialog />
    </div>
  );
}
