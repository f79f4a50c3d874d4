// Graph layout against git's own graph on the same repository, run by hand:
// `npx vitest bench --run bench/graphLayout.bench.ts`.
// 100,000 generated commits with merges on 200 branches and 1,000 tags (fast-import). Compares one
// full layout with `git log --graph --all --oneline -n 100000` (target: at most half its time), and
// the layouts summed over the flushes while the entries stream in 1,000 at a time (target: at most
// three full layouts; each flush continues the last pass).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, bench, describe } from 'vitest';
import type { HistoryEntry } from '../src/session/history/historyEntries';
import { computeGraphLayout, createGraphLayoutStream } from '../src/history/graph/graphLayout';
import { historyImportStream } from '../tests/browser/largeHistory.mjs';

const COMMITS = 100_000;
const BRANCHES = 200;
const TAGS = 1_000;
const FLUSH = 1_000;
const git = (cwd: string, args: string[], input?: string) => execFileSync('git', args, { cwd, input, maxBuffer: 1 << 30 });

let dir: string;
let entries: HistoryEntry[];

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), 'ostrel-graph-bench-'));
  git(dir, ['init', '-q']);
  const stream = historyImportStream({ commits: COMMITS, branches: BRANCHES, tags: TAGS });
  git(dir, ['fast-import', '--quiet', `--active-branches=${BRANCHES + 1}`], stream);
  const log = git(dir, ['log', '--all', '-n', String(COMMITS), '--format=%H %at %P']).toString();
  entries = log
    .trim()
    .split('\n')
    .map((line) => {
      const [id, time, ...parents] = line.split(' ');
      return { id, summary: id, refs: [], parents, isMerge: parents.length > 1, timestamp: Number(time) * 1000, isWip: false, isAiAuthored: false };
    });
}, 600_000);

afterAll(() => rmSync(dir, { recursive: true, force: true }), 600_000);

// Few iterations: one run of the streamed layouts alone covers 100 layouts.
const RUNS = { time: 0, iterations: 3, warmupIterations: 0 };

describe('graph layout vs git log --graph', () => {
  bench(
    'git log --graph --all --oneline -n 100000',
    () => {
      git(dir, ['log', '--graph', '--all', '--oneline', '-n', String(COMMITS)]);
    },
    RUNS,
  );
  bench(
    'computeGraphLayout of 100,000 entries',
    () => {
      computeGraphLayout(entries);
    },
    RUNS,
  );
  bench(
    'layouts summed over the flushes of a stream, 1,000 entries each',
    () => {
      // As the history store hands them over: each flush a longer list with the same rows first.
      const layOut = createGraphLayoutStream();
      let shown: HistoryEntry[] = [];
      for (let end = FLUSH; end < entries.length + FLUSH; end += FLUSH) {
        shown = shown.concat(entries.slice(shown.length, Math.min(end, entries.length)));
        layOut(shown);
      }
    },
    RUNS,
  );
});
