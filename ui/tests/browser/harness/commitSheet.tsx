// The commit panel and its composer over a scripted bridge: awkward file names, a dirty
// submodule, a repository template, and a commit that can be made to fail.
import { useEffect } from 'react';
import CommitPanel from '../../../src/commit/CommitPanel';
import { DiffOverlay } from '../../../src/diff/panel/DiffOverlay';
import { RecoveryDialog } from '../../../src/shared/recovery/RecoveryDialog';
import { useRepo } from '../../../src/session/pageSession';
import type { ChangeRecord } from '../../../src/session/status/changeRecords';
import { mutateStatusChangesForRepo, useStatus } from '../../../src/session/status/statusStore';

const CHANGES: ChangeRecord[] = [
  { path: '-n', change: 2, staged: false, tracked: true, additions: 3, deletions: 1 },
  { path: 'a b.txt', change: 2, staged: false, tracked: true, additions: 1, deletions: 0 },
  { path: 'pages/[id].tsx', change: 2, staged: false, tracked: true, additions: 12, deletions: 4 },
  { path: 'pages/über.md', change: 1, staged: false, tracked: false, additions: 2, deletions: 0 },
  { path: 'src/<img src=x onerror=alert(1)>.ts', change: 3, staged: true, tracked: true, additions: 0, deletions: 9 },
  { path: 'assets/logo.png', change: 2, staged: true, tracked: true, binary: true },
] as ChangeRecord[];

export interface CommitSheetState {
  calls: Array<{ name: string; args: Record<string, unknown> }>;
  /** Rejects the next commit with this text. */
  failCommit?: string;
  head: string;
  setHead?(head: string): void;
}

declare global {
  interface Window {
    commitSheet: CommitSheetState;
  }
}

export function installCommitSheetBridge() {
  const state: CommitSheetState = { calls: [], head: 'refs/heads/main' };
  window.commitSheet = state;
  window.__OSTREL_BRIDGE__ = {
    invoke(name: string, args: Record<string, unknown>) {
      state.calls.push({ name, args });
      switch (name) {
        case 'rpc_repo_get_config':
          return Promise.resolve({
            user_name: 'Ann',
            user_email: 'ann@example.com',
            commit_signing_enabled: false,
            commit_template: 'Subject from template\r\n\r\nWhy:\r\n',
            commit_template_path: '.gitmessage',
          });
        case 'rpc_list_submodules':
          return Promise.resolve([{ name: 'vendor/lib', path: 'vendor/lib', head_oid: 'a'.repeat(40), is_dirty: true }]);
        case 'rpc_git_commit':
          if (state.failCommit) {
            const text = state.failCommit;
            state.failCommit = undefined;
            return Promise.reject(text);
          }
          return Promise.resolve({ oid: 'b'.repeat(40) });
        case 'rpc_diff_get':
          return Promise.resolve({ mode: 'text', hunks: [] });
        case 'rpc_diff_semantic_get':
          return Promise.resolve({ fallback_to_text: true, hunks: [] });
        default:
          return Promise.resolve(name.startsWith('rpc_list') ? [] : {});
      }
    },
    listen: () => () => {},
  };
}

export default function CommitSheet() {
  useEffect(() => {
    useRepo.setState({ repoId: 'sheet', path: '/tmp/sheet', head: window.commitSheet.head });
    window.commitSheet.setHead = (head) => useRepo.setState({ head });
    useStatus.setState({ repoId: 'sheet', refresh: async () => {} });
    mutateStatusChangesForRepo('sheet', () => CHANGES);
  }, []);
  const repoId = useRepo((state) => state.repoId);
  return (
    <div data-sheet="commit" className="flex h-full bg-bg text-text">
      <div className="relative flex-1">
        <DiffOverlay />
      </div>
      <div className="h-full w-[380px] border-s border-border">{repoId ? <CommitPanel /> : null}</div>
      <RecoveryDialog />
    </div>
  );
}

// Loaded only for its own sheet, so the scripted bridge is in place before the sheet renders.
installCommitSheetBridge();
