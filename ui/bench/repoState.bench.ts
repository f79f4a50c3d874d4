// Store costs against git on the same repository, run by hand: `npx vitest bench --run bench/`.
// Status: 20,000 modified files opened, then a 100-path difference, vs `git status --porcelain=v2`.
// History: 100,000 commits streamed, vs `git log -n 100000`. Hovering 1,000 rows counts the writes
// of the stored history workspace.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, bench, describe } from 'vitest';
import { createHistoryModule } from '../src/session/history/historyStore';
import { createConflictWorkspaceRegistry } from '../src/shared/recovery/conflictWorkspace';
import { createStatusModule } from '../src/session/status/statusStore';

const FILES = 20_000;
const COMMITS = 100_000;
const git = (cwd: string, args: string[], input?: string) => execFileSync('git', args, { cwd, input, maxBuffer: 1 << 30 });

let dir: string;
let statusPayload: { repoId: string; seq: number; changes: unknown[] };
let historyRecords: unknown[];

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), 'ostrel-bench-'));
  git(dir, ['init', '-q']);
  git(dir, ['config', 'user.email', 'b@example.com']);
  git(dir, ['config', 'user.name', 'Bench']);
  for (let index = 0; index < FILES; index++) writeFileSync(join(dir, `f${index}.txt`), 'a\n');
  git(dir, ['add', '-A']);
  git(dir, ['commit', '-qm', 'files']);
  // A long history made quickly with fast-import: one commit per mark.
  let stream = '';
  for (let index = 1; index <= COMMITS; index++) {
    stream += `commit refs/heads/long\nmark :${index}\ncommitter B <b@example.com> ${1_600_000_000 + index} +0000\ndata 3\nc${index % 10}\n`;
    if (index > 1) stream += `from :${index - 1}\n`;
  }
  git(dir, ['fast-import', '--quiet'], stream);
  for (let index = 0; index < FILES; index++) writeFileSync(join(dir, `f${index}.txt`), 'b\n');
  statusPayload = { repoId: 'r', seq: 1, changes: Array.from({ length: FILES }, (_, index) => ({ path: `f${index}.txt`, change: 2, staged: false })) };
  const log = git(dir, ['log', '-n', String(COMMITS), '--format=%H%x00%P%x00%an%x00%at%x00%s', 'long']).toString();
  historyRecords = log
    .trim()
    .split('\n')
    .map((line) => {
      const [id, parents, author, time, summary] = line.split('\0');
      return { repo_id: 'r', commit_id: id, parents: parents ? parents.split(' ') : [], author, timestamp: Number(time), summary, refs: [] };
    });
}, 600_000);

afterAll(() => rmSync(dir, { recursive: true, force: true }), 600_000);

describe('status store vs git status', () => {
  bench('git status --porcelain=v2', () => {
    git(dir, ['status', '--porcelain=v2']);
  });
  bench('status store: open 20,000 files, then a 100-path difference', async () => {
    const listeners = new Map<string, (payload: unknown) => void>();
    const module = createStatusModule({
      conflicts: createConflictWorkspaceRegistry(),
      bridge: () => ({
        invoke: async (name) => (name === 'rpc_repo_get_status' ? statusPayload : null),
        listen: (event, handler) => (listeners.set(event, handler), () => listeners.delete(event)),
      }),
    });
    await module.useStatus.getState().subscribe('r');
    listeners.get('status:update')!(statusPayload);
    listeners.get('status:update')!({
      repoId: 'r',
      seq: 2,
      replace: false,
      changes: Array.from({ length: 100 }, (_, index) => ({ path: `f${index}.txt`, change: 2, staged: true })),
    });
  });
});

describe('history store vs git log', () => {
  bench('git log -n 100000', () => {
    git(dir, ['log', '-n', String(COMMITS), '--format=%H%x00%P%x00%an%x00%at%x00%s', 'long']);
  });
  bench(
    'history store: 100,000 commits streamed in batches of 50',
    async () => {
      const listeners = new Map<string, (payload: unknown) => void>();
      const module = createHistoryModule({
        call: async <T>() => null as T,
        bridge: () => ({ invoke: async () => null, listen: (event, handler) => (listeners.set(event, handler), () => listeners.delete(event)) }),
      });
      await module.useHistory.getState().subscribe('r');
      // One flush per 50 ms in the page; here each group of 20 batches is one flush. The 100 waits
      // (about 5.1 s) are part of the figure: subtract them when comparing with git.
      for (let start = 0; start < historyRecords.length; start += 1000) {
        for (let batch = start; batch < Math.min(start + 1000, historyRecords.length); batch += 50) {
          listeners.get('history:update_batch')!(historyRecords.slice(batch, batch + 50));
        }
        await new Promise((resolve) => setTimeout(resolve, 51));
      }
      module.useHistory.getState().clear();
    },
    { iterations: 1 },
  );
});

describe('history workspace writes', () => {
  bench(
    'hovering 1,000 rows',
    async () => {
      let writes = 0;
      const storage = { getItem: () => null, setItem: () => void writes++, removeItem: () => {}, clear: () => {}, key: () => null, length: 0 } as Storage;
      const module = createHistoryModule({
        call: async <T>() => null as T,
        bridge: () => ({ invoke: async () => null, listen: () => () => {} }),
        storage: () => storage,
      });
      module.rememberHistoryRepoPath('r', '/bench/repo');
      await module.useHistory.getState().subscribe('r');
      const before = writes;
      for (let row = 0; row < 1000; row++) module.useHistory.getState().setHoveredCommit(`row${row}`);
      console.log(`history workspace writes while hovering 1,000 rows: ${writes - before}`);
      module.useHistory.getState().clear();
    },
    { iterations: 1 },
  );
});
