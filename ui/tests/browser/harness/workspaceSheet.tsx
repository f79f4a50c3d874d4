// The repository toolbar with the checkout decision, and the merge tools, over a scripted bridge:
// "main" 2 ahead and 3 behind its upstream, a diverged "dev", and on request a merge paused on two
// conflicted files whose sides look like markup (or, for the lens, a long file and a Makefile).
import { useEffect } from 'react';
import CheckoutDecisionDialog from '../../../src/frame/overlays/CheckoutDecisionDialog';
import { MergeToolsOverlay } from '../../../src/rewrite/conflicts/MergeToolsOverlay';
import { useMergeWorkspace } from '../../../src/session/mergeWorkspace/mergeWorkspaceStore';
import { RecoveryDialog } from '../../../src/shared/recovery/RecoveryDialog';
import { useBranches } from '../../../src/session/refs/referenceStores';
import { RepoToolbar } from '../../../src/frame/toolbar/RepoToolbar';
import { useRepo } from '../../../src/session/pageSession';
import { mutateStatusChangesForRepo, useStatus } from '../../../src/session/status/statusStore';
import type { ChangeRecord } from '../../../src/session/status/changeRecords';
import { branchPageCore } from '../../unit/branchPageCore';

const BRANCHES = [
  {
    full_ref: 'refs/heads/main',
    short_name: 'main',
    is_remote: false,
    is_active: true,
    relation: 'tracked-diverged',
    ahead: 2,
    behind: 3,
    upstream_ref: 'refs/remotes/origin/main',
  },
  {
    full_ref: 'refs/heads/dev',
    short_name: 'dev',
    is_remote: false,
    relation: 'tracked-diverged',
    ahead: 1,
    behind: 4,
    upstream_ref: 'refs/remotes/origin/dev',
  },
  { full_ref: 'refs/remotes/origin/HEAD', short_name: 'origin/HEAD', is_remote: true, relation: 'remote-only' },
  {
    full_ref: 'refs/remotes/origin/main',
    short_name: 'origin/main',
    is_remote: true,
    is_active_upstream: true,
    relation: 'tracked-diverged',
    ahead: 2,
    behind: 3,
  },
  { full_ref: 'refs/remotes/origin/dev', short_name: 'origin/dev', is_remote: true, relation: 'tracked-diverged', ahead: 1, behind: 4 },
];

const side = (author: string, content: string) => ({ author, hash: 'c0ffee'.padEnd(40, '0'), message: `${author} change`, content });
const CONFLICTS = [
  { path: 'src/app.ts', base: side('', 'let x = 1;\n'), ours: side('Ann', 'let x = 2;\n'), theirs: side('', 'let x = "<img src=x onerror=alert(1)>";\n') },
  { path: 'docs/a b.md', base: side('', 'old\n'), ours: side('Ann', 'ours\n'), theirs: side('Bo', 'theirs\n') },
];

// For the three-way lens: a long file whose one changed line sits in the middle, and a file
// without a semantic parser.
const numbered = (count: number, change?: [number, string]) =>
  Array.from({ length: count }, (_, index) => (change && index + 1 === change[0] ? change[1] : `line ${index + 1}`)).join('\n') + '\n';
const LENS_CONFLICTS = [
  {
    path: 'src/app.ts',
    base: side('', numbered(60)),
    ours: side('Ann', numbered(60, [30, 'ours 30'])),
    theirs: side('', numbered(60, [30, '<img src=x onerror=alert(1)>'])),
  },
  { path: 'Makefile', base: side('', 'all:\n\tcc a.c\n'), ours: side('Ann', 'all:\n\tcc -O2 a.c\n'), theirs: side('Bo', 'all:\n\tclang a.c\n') },
];

export interface WorkspaceSheetState {
  calls: Array<{ name: string; args: Record<string, unknown> }>;
  conflict: boolean;
  lens?: boolean;
  startConflict?(lens?: boolean): void;
}

declare global {
  interface Window {
    workspaceSheet: WorkspaceSheetState;
  }
}

export function installWorkspaceSheetBridge() {
  const state: WorkspaceSheetState = { calls: [], conflict: false };
  const core = branchPageCore(BRANCHES);
  window.workspaceSheet = state;
  window.__OSTREL_BRIDGE__ = {
    invoke(name: string, args: Record<string, unknown>) {
      state.calls.push({ name, args });
      switch (name) {
        case 'rpc_repo_list_branch_page':
          return Promise.resolve(core.answer(args));
        case 'rpc_get_ahead_behind':
          return Promise.resolve({ ahead: 2, behind: 3, upstream: 'refs/remotes/origin/main' });
        case 'rpc_git_get_conflict_state':
          return Promise.resolve(
            state.conflict
              ? { active: true, operation: 'merge', current_ref: 'main', incoming_ref: 'topic', conflicts: state.lens ? LENS_CONFLICTS : CONFLICTS }
              : { active: false },
          );
        case 'rpc_git_abort_conflict_operation':
          state.conflict = false;
          return Promise.resolve(null);
        default:
          return Promise.resolve(name.startsWith('rpc_list') || name.startsWith('rpc_repo_list') ? [] : null);
      }
    },
    listen: () => () => {},
  };
}

export default function WorkspaceSheet() {
  useEffect(() => {
    useRepo.setState({ repoId: 'sheet', path: '/tmp/sheet', head: 'refs/heads/main', remotes: [{ name: 'origin' }] as never });
    useStatus.setState({ repoId: 'sheet', refresh: async () => {} });
    mutateStatusChangesForRepo('sheet', () => [{ path: 'a.txt', change: 2, staged: false, tracked: true } as ChangeRecord]);
    void useBranches.getState().load('sheet');
    window.workspaceSheet.startConflict = (lens = false) => {
      window.workspaceSheet.conflict = true;
      window.workspaceSheet.lens = lens;
      void useMergeWorkspace.getState().syncFromStatus('sheet', [{ path: 'src/app.ts', conflicted: true }], true);
    };
  }, []);
  const repoId = useRepo((state) => state.repoId);
  return (
    <div data-sheet="workspace" className="relative flex h-full flex-col bg-bg text-text">
      {repoId ? <RepoToolbar /> : null}
      <div className="flex-1" />
      <MergeToolsOverlay />
      <CheckoutDecisionDialog />
      <RecoveryDialog />
    </div>
  );
}

// Loaded only for its own sheet, so the scripted bridge is in place before the sheet renders.
installWorkspaceSheetBridge();
