// The commit inspector over a scripted bridge that answers a commit of 100,001 changed files a
// window at a time, as the application does: the test reads which windows the page asked for.
import { useEffect, useState } from 'react';
import { CommitInspector } from '../../../src/history/inspector/CommitInspector';
import { useLayoutStore } from '../../../src/shared/layout/layoutStore';
import { useHistory } from '../../../src/session/history/historyStore';

export const HUGE_COMMIT_FILES = 100_001;
const PAGE_BOUND = 5000;

declare global {
  interface Window {
    inspectorSheet?: { calls: Array<Record<string, unknown>> };
  }
}

export function installInspectorSheetBridge() {
  const control = { calls: [] as Array<Record<string, unknown>> };
  window.inspectorSheet = control;
  window.__OSTREL_BRIDGE__ = {
    invoke(name: string, args: Record<string, unknown>) {
      if (name === 'rpc_commit_details') {
        control.calls.push(args);
        const offset = Number(args.filesOffset ?? 0);
        const limit = Math.min(Number(args.filesLimit) || PAGE_BOUND, PAGE_BOUND);
        const files = [];
        for (let index = offset; index < Math.min(offset + limit, HUGE_COMMIT_FILES); index++)
          files.push({ path: `d${index % 100}/f${String(index).padStart(6, '0')}.c`, status: 'modified', additions: 2, deletions: 1, binary: false });
        return Promise.resolve({ sha: args.commitSha, message: 'huge\n', author: 'A', committer: 'A', timestamp: 1, files, filesTotal: HUGE_COMMIT_FILES });
      }
      if (name === 'rpc_get_tree_list') return Promise.resolve([]);
      return Promise.resolve({});
    },
    listen: () => () => {},
  };
}

export function InspectorSheet() {
  const [ready, setReady] = useState(false);
  const params = new URLSearchParams(window.location.search);
  useEffect(() => {
    const query = new URLSearchParams(window.location.search);
    useHistory.setState({
      repoId: 'sheet',
      entries: [
        {
          id: 'h'.repeat(40),
          summary: 'huge',
          author: 'A',
          // `&refs=long`: a pull request's merge ref as a fetch of every pull request leaves it, a branch and a rescue branch.
          refs: query.get('refs') === 'long' ? ['refs/remotes/origin/pr/2329/merge', 'refs/heads/main', 'refs/heads/rescue/before-rebase'] : [],
          parents: ['p'.repeat(40)],
          isMerge: false,
          timestamp: 1000,
          isWip: false,
          isAiAuthored: false,
        },
      ],
      selectedCommitId: 'h'.repeat(40),
      loading: false,
      hasMore: false,
    });
    // `&view=list` or `&view=tree`: how the changes are shown.
    const view = query.get('view') === 'tree' ? 'tree' : 'list';
    useLayoutStore.getState().actions.setCommitInspectorChangesViewMode(view);
    setReady(true);
    document.body.dataset.inspectorSheet = 'ready';
  }, []);
  return (
    <div data-sheet="inspector" className="flex h-screen bg-bg text-text">
      {/* `&width=n`: the dock's width, as a narrow window leaves it. */}
      <div data-testid="inspector-dock" className="h-full overflow-hidden border-e border-border" style={{ width: Number(params.get('width')) || 560 }}>
        {ready ? <CommitInspector /> : null}
      </div>
    </div>
  );
}
