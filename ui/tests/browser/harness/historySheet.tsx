// The history panel over scripted stores and bridge: branches with merges and an octopus, tags,
// remote branches, a merged side branch, and summaries with markup, right-to-left marks and 500
// characters. Avatars come through "rpc_get_avatar", which the test answers from a loopback server.
import { useEffect } from 'react';
import type { HistoryEntry } from '../../../src/session/history/historyEntries';
import { useHistory } from '../../../src/session/history/historyStore';
import { HistoryPanel } from '../../../src/history/panel/HistoryPanel';
import { useLayoutStore } from '../../../src/shared/layout/layoutStore';
import { RecoveryDialog } from '../../../src/shared/recovery/RecoveryDialog';
import { useBranches, useTags } from '../../../src/session/refs/referenceStores';
import { useRepo } from '../../../src/session/pageSession';

export interface HistorySheet {
  calls: Array<{ name: string; args: Record<string, unknown> }>;
  avatarService: string;
}

declare global {
  interface Window {
    historySheet: HistorySheet;
    __fetchAvatar?: (url: string) => Promise<number[]>;
  }
}

const hex = (n: number) => n.toString(16).padStart(8, '0').repeat(5);
const DAY = 86_400_000;
const NOW = Date.UTC(2026, 11, 1, 12);

/** Newest first: main with an octopus merge of three topics, a feature branch, a released tag. */
export function sheetEntries(): HistoryEntry[] {
  const rows: Array<[number, string, string, number[], string[], Partial<HistoryEntry>?]> = [
    [
      1,
      'Merge topics a, b and c',
      'Ana Lima <ana@example.test>',
      [2, 3, 4, 5],
      ['HEAD', 'refs/heads/main', 'refs/remotes/origin/main', 'refs/tags/v2.0', 'refs/tags/v2.0-rc'],
    ],
    [6, '<img src=x onerror=alert(1)> summary with markup', 'Bo <bo@example.test>', [7], ['refs/heads/feature/markup']],
    [2, 'Main keeps moving', 'Ana Lima <ana@example.test>', [8], []],
    [3, 'Topic a: parser', 'Chen Wu <chen@example.test>', [8], ['refs/heads/topic-a']],
    [4, 'Topic b: \u202Eright-to-left\u202C mark', 'Dana <dana@example.test>', [8], ['refs/remotes/origin/topic-b']],
    [5, `Topic c: ${'long '.repeat(100)}`, 'Eve Ng <eve@example.test>', [8], ['refs/heads/topic-c']],
    [7, 'Feature base [glob*] \\path', '', [8], []],
    [8, 'Release 1.0', 'Ana Lima <ana@example.test>', [9], ['refs/tags/v1.0']],
    [9, 'Second commit', 'Bo <bo@example.test>', [10], []],
    [10, 'Initial commit', 'Bo <bo@example.test>', [], []],
  ];
  const extra: HistoryEntry[] = Array.from({ length: 40 }, (_, i) => ({
    id: hex(100 + i),
    summary: `Older work ${i + 1}`,
    author: i % 2 ? 'Chen Wu' : 'Ana Lima',
    refs: [],
    parents: i + 1 < 40 ? [hex(101 + i)] : [],
    isMerge: false,
    timestamp: NOW - (20 + i) * DAY,
    isWip: false,
    isAiAuthored: false,
  }));
  const entries = rows.map(([n, summary, author, parents, refs], index): HistoryEntry => ({
    id: hex(n),
    summary,
    author,
    refs,
    parents: parents.map(hex),
    isMerge: parents.length > 1,
    timestamp: NOW - index * DAY,
    isWip: false,
    isAiAuthored: n === 3,
    aiSignature: n === 3 ? 'Co-authored-by: agent' : undefined,
  }));
  entries[entries.length - 1].parents = [hex(100)];
  return [...entries, ...extra];
}

const FALLBACK_PNG = [
  137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82, 0, 0, 0, 8, 0, 0, 0, 8, 8, 2, 0, 0, 0, 75, 109, 41, 220, 0, 0, 0, 17, 73, 68, 65, 84, 120, 156,
  99, 184, 163, 166, 134, 21, 49, 12, 45, 9, 0, 23, 251, 74, 1, 47, 223, 207, 134, 0, 0, 0, 0, 73, 69, 78, 68, 174, 66, 96, 130,
];

export function installHistorySheetBridge() {
  const params = new URLSearchParams(window.location.search);
  window.historySheet = { calls: [], avatarService: params.get('avatars') ?? '' };
  window.__OSTREL_BRIDGE__ = {
    invoke(name, args) {
      window.historySheet.calls.push({ name, args });
      if (name === 'rpc_git_merge' || name === 'rpc_repo_create_tag') return Promise.resolve({});
      if (name === 'rpc_preview_interactive_rebase') {
        // The commits from "Release 1.0" up to "Main keeps moving", oldest first, as the application lists them.
        const commits = [8, 2].map((n) => sheetEntries().find((entry) => entry.id === hex(n))!);
        return Promise.resolve({
          upstream: hex(9),
          uses_root: false,
          commits: commits.map((entry) => ({ commit_id: entry.id, summary: entry.summary, message: entry.summary, author: entry.author })),
        });
      }
      if (name === 'rpc_history_fetch_page' && args.revision === 'HEAD') {
        // HEAD moves once a reset was asked for.
        const reset = window.historySheet.calls.find((call) => call.name === 'rpc_git_reset');
        const head = reset ? sheetEntries().find((entry) => entry.id === reset.args.target)! : sheetEntries()[0];
        return Promise.resolve([{ commit_id: head.id, summary: head.summary }]);
      }
      if (name === 'rpc_git_reset') return Promise.resolve({});
      if (name === 'rpc_get_latest_rebase_checkpoint') return Promise.resolve(null);
      if (name === 'rpc_get_avatar') return window.__fetchAvatar ? window.__fetchAvatar(String(args.url)) : Promise.resolve(FALLBACK_PNG);
      return Promise.reject({ code: 'Unimplemented', message: `Command ${name} not found`, reason: null });
    },
    listen: () => () => {},
  };
  useRepo.setState({ repoId: 'sheet', path: '/sheet', head: 'refs/heads/main' });
  useBranches.setState({
    localDetails: [
      {
        fullRef: 'refs/heads/main',
        shortName: 'main',
        isRemote: false,
        isActive: true,
        isActiveUpstream: false,
        upstream: 'refs/remotes/origin/main',
        relation: 'tracked-synced',
        ahead: 0,
        behind: 0,
        trackedBy: [],
      },
      {
        fullRef: 'refs/heads/topic-a',
        shortName: 'topic-a',
        isRemote: false,
        isActive: false,
        isActiveUpstream: false,
        relation: 'local-only',
        ahead: 0,
        behind: 0,
        trackedBy: [],
      },
    ],
    remoteDetails: [
      {
        fullRef: 'refs/remotes/origin/main',
        shortName: 'origin/main',
        isRemote: true,
        isActive: false,
        isActiveUpstream: true,
        counterpartRef: 'refs/heads/main',
        relation: 'tracked-synced',
        ahead: 0,
        behind: 0,
        trackedBy: ['main'],
      },
    ],
  });
  useTags.setState({
    tags: [
      { fullRef: 'refs/tags/v1.0', name: 'v1.0', kind: 'annotated' },
      { fullRef: 'refs/tags/v2.0', name: 'v2.0', kind: 'lightweight' },
    ],
  });
  useHistory.setState({ repoId: 'sheet', currentRevision: 'ALL', entries: sheetEntries(), loading: false, hasMore: false, repoEpoch: 0 });
}

export function HistorySheet() {
  useEffect(() => {
    const params = new URLSearchParams(window.location.search);
    const actions = useLayoutStore.getState().actions;
    if (params.get('avatars')) actions.setRemoteAvatarsEnabled(true);
    if (params.get('orientation') === 'horizontal') {
      actions.setGraphOrientation('horizontal');
    }
    if (params.get('style') === 'simple') actions.setGraphStyle('simple');
    document.body.dataset.historySheet = 'ready';
  }, []);
  return (
    <div data-sheet="history" className="h-full">
      <HistoryPanel avatarService={window.historySheet?.avatarService ?? ''} />
      <RecoveryDialog />
    </div>
  );
}
