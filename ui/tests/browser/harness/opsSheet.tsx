// The restore point dialog, the repository picker and the fleet, operations and review stages over
// a scripted bridge. `window.opsSheet` records the calls and lets a test change what the repository
// reports as its latest restore point, as another operation would.
import { useEffect, useState } from 'react';
import { FleetStageContent } from '../../../src/agents/fleet/FleetStageContent';
import { OpsStageContent } from '../../../src/frame/operations/OpsStageContent';
import { RecoveryDialog } from '../../../src/shared/recovery/RecoveryDialog';
import { RepoPicker } from '../../../src/repo/picker/RepoPicker';
import RestorePointHost from '../../../src/restore/RestorePointHost';
import { ReviewStageContent } from '../../../src/review/ReviewStageContent';
import { useRepo } from '../../../src/session/pageSession';
import { useRecents, useRecoveryTimeline, useRepoTabs, type RestorePoint } from '../../../src/session/tabs/repoTabs';
import { useTabRecovery } from '../../../src/session/tabs/tabRecovery';
import { useAgentProposals } from '../../../src/agents/agentProposalsStore';
import { useLayoutStore } from '../../../src/shared/layout/layoutStore';
import { useMergeWorkspace } from '../../../src/session/mergeWorkspace/mergeWorkspaceStore';
import GlobalOverlays from '../../../src/frame/overlays/GlobalOverlays';
import { useSync } from '../../../src/remote/sync/syncStore';

export interface OpsSheetControl {
  calls: Array<{ name: string; args: Record<string, unknown> }>;
  latest: RestorePoint | null;
  /** Whether the repository is paused on a merge with conflicts. */
  conflict: boolean;
  setMode(mode: string): void;
}

declare global {
  interface Window {
    opsSheet: OpsSheetControl;
  }
}

const RTL = '\u202Egnp.exe';

export const RESET_POINT: RestorePoint = {
  operation: 'reset',
  reset_mode: 'hard',
  branch_ref: 'refs/heads/main',
  before_commit: '1111111aaaaaaaabbbbbbbbccccccccdddddddd',
  after_commit: '2222222eeeeeeeeffffffff0000000011111111',
  created_at: 1_765_000_000,
  can_undo: true,
  can_redo: false,
  undone: false,
  surgery_label: '<img src=x onerror=alert(1)>',
  branch_has_upstream: true,
  upstream_ref: 'refs/remotes/origin/main',
  before_commit_reachable_from_upstream: true,
};

const OLDER: RestorePoint[] = [
  { ...RESET_POINT },
  {
    operation: 'interactive-rebase',
    branch_ref: 'refs/heads/main',
    before_commit: '3333333aaaa',
    after_commit: '4444444bbbb',
    created_at: 1_764_000_000,
    can_undo: false,
    can_redo: false,
    undone: true,
    plan: { pick_count: 3, squash_count: 1, drop_count: 0 } as unknown as unknown[],
  },
  { operation: 'merge', branch_ref: 'refs/heads/topic', before_commit: '5555555cccc', after_commit: '6666666dddd', created_at: 1_763_000_000 },
];

const HOUR = 3_600_000;

const side = (author: string, content: string) => ({ author, hash: 'c0ffee'.padEnd(40, '0'), message: `${author} change`, content });
const CONFLICTS = [
  { path: 'src/app.ts', base: side('', 'let x = 1;\n'), ours: side('Ann', 'let x = 2;\n'), theirs: side('Bo', 'let x = "<img src=x onerror=alert(1)>";\n') },
  { path: 'docs/a b.md', base: side('', 'old\n'), ours: side('Ann', 'ours\n'), theirs: side('Bo', 'theirs\n') },
];

export function installOpsSheetBridge() {
  const control: OpsSheetControl = {
    calls: [],
    latest: { ...RESET_POINT },
    conflict: false,
    setMode: (mode) => useLayoutStore.getState().actions.setActiveMode(mode as never),
  };
  window.opsSheet = control;
  const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
    rpc_get_latest_rebase_checkpoint: () => control.latest,
    rpc_undo_latest_rebase: () => {
      control.latest = control.latest ? { ...control.latest, can_undo: false, can_redo: true, undone: true } : null;
      return control.latest;
    },
    rpc_redo_latest_rebase: () => {
      control.latest = control.latest ? { ...control.latest, can_undo: true, can_redo: false, undone: false } : null;
      return control.latest;
    },
    rpc_credentials_list: () => [{ id: 'cred-1', label: 'Work GitHub', username: 'ada', kind: 1, service: 'github', host: 'github.com' }],
    rpc_credentials_storage_status: () => ({ available: true }),
    rpc_credentials_reveal: () => ({ entry: { id: 'cred-1', label: 'Work GitHub', username: 'ada', kind: 1 }, secret: 'ghp_SHEETSECRET123' }),
    rpc_security_get_trust: () => ({ use_system_ca: true, pinned_certs: [] }),
    'shell:pick_folder': () => '/home/ada/src',
    rpc_clone_repo: (args) => {
      if (String(args.path).endsWith('/taken')) return Promise.reject('fatal: destination path already exists and is not an empty directory.');
      return null;
    },
    rpc_repo_open: (args) => ({ repo_id: `id-${String(args.path)}`, head: 'refs/heads/main', remotes: [] }),
    rpc_repo_get_radar: () => ({
      entries: [
        { repo_id: 'r-app', change_count: 3, ahead: 2, behind: 3 },
        { repo_id: 'r-lib', error: 'repository not found' },
        {
          repo_id: 'r-docs',
          potential_conflict_active: true,
          potential_conflict_count: 2,
          potential_conflict_target: 'origin/main',
          potential_conflict_paths: ['docs/a.md', 'docs/b.md', 'docs/c.md', 'docs/d.md'],
        },
      ],
    }),
    rpc_worktree_list: () => [
      { path: '/work/repo', head: 'main', is_main: true },
      { path: '/work/repo-login', head: 'feature/login', is_main: false },
      { path: '/work/repo-spike', head: 'spike', is_main: false, locked: true },
    ],
    rpc_sparse_get_profile: () => ({ patterns: ['docs/**'], cone: true }),
    rpc_partial_get_config: () => ({ remote: 'origin', filter: 'blob:none', fetch_now: false }),
    rpc_maintenance_get_status: () => ({}),
    rpc_pr_list: () => [
      { id: 42, forge_hint: 1, remote: 'origin', title: `Fix login ${RTL} <b>bold</b>`, author: 'ada', state: 1, draft: true, updated_unix: 1 },
      { id: 43, forge_hint: 1, remote: 'origin', title: 'Docs', author: 'grace', state: 1, updated_unix: 2 },
    ],
    rpc_pr_view: (args) => ({
      summary: { id: args.prId, forge_hint: 1, remote: 'origin', title: `Fix login ${RTL} <b>bold</b>`, author: 'ada', state: 1, draft: true, updated_unix: 1 },
      body: 'Body with <script>alert(1)</script>',
      base_sha: 'abcdef0123456789',
      head_sha: 'fedcba9876543210',
      files: [
        { path: 'src/login.ts', additions: 10, deletions: 2 },
        { path: 'docs/guide.md', additions: 3, deletions: 0 },
      ],
      threads: [
        {
          id: 't1',
          resolved: false,
          path: 'src/login.ts',
          line: 4,
          comments: [{ id: 'c1', author: 'grace', body: '<img src=x onerror=alert(1)>', created_unix: 1_765_000_000, pending: true }],
        },
      ],
    }),
    rpc_ci_get_status: () => [
      {
        id: 'ci-1',
        name: 'build',
        provider: 'actions',
        summary: 'All good',
        state: 3,
        target_url: 'https://ci.example.test/run/1',
        started_unix: 1_765_000_000,
        completed_unix: 1_765_000_100,
      },
      { id: 'ci-2', name: 'lint', provider: 'actions', summary: 'Failed <b>x</b>', state: 4, target_url: 'javascript:alert(1)' },
    ],
    rpc_repo_remote_account_bindings_list: () => [{ remote_name: 'origin', provider_id: 'github', host: 'github.com', credential_id: 'cred-1' }],
    rpc_policy_get: () => ({ require_signed_commits: false, protected_branches: ['main'] }),
    rpc_policy_get_enforcement: () => ({ commit_hook_installed: false, pre_push_hook_installed: false }),
    'shell:open_url': () => null,
    rpc_git_get_conflict_state: () =>
      control.conflict ? { active: true, operation: 'merge', current_ref: 'main', incoming_ref: 'topic', conflicts: CONFLICTS } : { active: false },
    rpc_git_resolve_conflict_file: () => null,
    rpc_diff_get: (args) => ({
      mode: 'text',
      hunks: [
        {
          old_start: 1,
          old_lines: 2,
          new_start: 1,
          new_lines: 2,
          ops: [
            { kind: 1, value: `// ${String(args.path)}` },
            { kind: 3, value: 'login(user);' },
            { kind: 2, value: 'login(user, "<img src=x onerror=alert(1)>");' },
          ],
        },
      ],
    }),
    // A rejected push as the application hands the git service's failure on.
    rpc_git_push: () =>
      Promise.reject({
        code: 'Unknown',
        message:
          "To https://github.com/acme/repo.git\n ! [rejected]        main -> main (fetch first)\nerror: failed to push some refs to 'https://github.com/acme/repo.git'\nhint: Updates were rejected because the remote contains work that you do not\nhint: have locally.",
        reason: 'NON_FAST_FORWARD',
      }),
  };
  window.__OSTREL_BRIDGE__ = {
    invoke(name: string, args: Record<string, unknown>) {
      control.calls.push({ name, args });
      const answer = answers[name];
      return Promise.resolve().then(() => (answer ? answer(args) : null));
    },
    listen: () => () => {},
  };
}

function seedRepository() {
  useRepo.setState({
    repoId: 'sheet',
    path: '/work/repo',
    head: 'refs/heads/main',
    remotes: [{ name: 'origin', urls: ['https://github.com/acme/repo.git'] }],
    rebaseCheckpoint: null,
  });
}

/** Adds a tab and answers its id. */
function addTab(path: string, name: string): string {
  useRepoTabs.getState().actions.addTab(path, name);
  return useRepoTabs.getState().tabs.find((tab) => tab.path === path)!.id;
}

export function OpsSheet() {
  const view = new URLSearchParams(window.location.search).get('view') ?? 'restore';
  const [ready, setReady] = useState(false);
  useEffect(() => {
    const tabs = useRepoTabs.getState().actions;
    if (view === 'restore') {
      seedRepository();
      useRepo.setState({ rebaseCheckpoint: { ...RESET_POINT } });
      const id = addTab('/work/repo', 'repo');
      for (const point of [...OLDER].reverse()) useRecoveryTimeline.getState().rememberCheckpoint('/work/repo', point);
      useRepoTabs.getState().actions.activateTab(id);
      useTabRecovery.getState().request(id);
    } else if (view === 'fleet') {
      const now = Date.now();
      const app = addTab('/work/app', 'app');
      tabs.setTabRepoId(app, 'r-app');
      const lib = addTab('/work/lib', 'lib');
      tabs.setTabRepoId(lib, 'r-lib');
      tabs.setTabSignal(lib, { behind: 3, hasUpstream: true, lastUpdatedAt: now - 16 * 60_000 });
      const docs = addTab('/work/docs', 'docs');
      tabs.setTabRepoId(docs, 'r-docs');
      const old = addTab('/work/old', 'old');
      tabs.setTabRepoId(old, 'r-old');
      tabs.setTabSignal(old, { checkpointAvailable: true, checkpointCanUndo: true, lastUpdatedAt: now - 49 * HOUR });
      useRecents.getState().add('/work/APP');
      useRecents.getState().add('/srv/archive');
    } else {
      seedRepository();
      if (view === 'conflict') {
        window.opsSheet.conflict = true;
        useLayoutStore.getState().actions.setActiveMode('ops');
        void useMergeWorkspace.getState().syncFromStatus('sheet', [{ path: 'src/app.ts', conflicted: true }], true);
      }
      if (view === 'push-recovery')
        void useSync
          .getState()
          .push('sheet', { remote: 'origin', branch: 'main' })
          .catch(() => {});
      if (view === 'review') {
        useAgentProposals.setState({
          proposals: [
            {
              previewId: 'p-merge',
              agentId: 'a',
              repoPath: '/work/repo',
              reason: 'Merge the docs branch',
              requestedAt: 1,
              status: 'pending',
              operationType: 'merge',
            },
            {
              previewId: 'p-discard',
              agentId: 'a',
              repoPath: '/work/repo',
              reason: `Discard ${RTL} scratch files`,
              requestedAt: 2,
              status: 'pending',
              operationType: 'discard',
              paths: ['tmp'],
            },
            {
              previewId: 'p-sim',
              agentId: 'a',
              repoPath: '/work/repo',
              reason: 'Simulated',
              requestedAt: 3,
              status: 'pending',
              operationType: 'discard',
              simulated: true,
            },
          ],
        } as never);
      }
    }
    setReady(true);
  }, [view]);
  if (!ready) return null;
  return (
    <div data-sheet="ops" className="h-full overflow-auto bg-bg text-text">
      {view === 'restore' ? <RestorePointHost /> : null}
      {view === 'picker' ? <RepoPicker showTrigger={false} open initialMode="clone" onOpenChange={() => {}} /> : null}
      {view === 'fleet' ? <FleetStageContent /> : null}
      {view === 'ops' ? <OpsStageContent /> : null}
      {view === 'conflict' ? (
        <div className="relative h-full">
          <OpsStageContent />
          <GlobalOverlays />
        </div>
      ) : null}
      {view === 'review' ? <ReviewStageContent /> : null}
      <RecoveryDialog />
    </div>
  );
}
