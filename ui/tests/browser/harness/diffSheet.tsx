// The diff panel over a scripted bridge: a working-tree diff of one file with two hunks, lines
// that begin with "--" and "++", and file text that looks like markup.
import { useEffect } from 'react';
import { DiffPanel } from '../../../src/diff/panel/DiffPanel';
import type { TextHunk } from '../../../src/diff/lines/diffLines';
import { RecoveryDialog } from '../../../src/shared/recovery/RecoveryDialog';
import { useRepo } from '../../../src/session/pageSession';
import { useStatus } from '../../../src/session/status/statusStore';
import type { ChangeRecord } from '../../../src/session/status/changeRecords';

const HUNKS: TextHunk[] = [
  {
    old_start: 1,
    old_lines: 4,
    new_start: 1,
    new_lines: 4,
    ops: [
      { kind: 1, value: 'int main() {' },
      { kind: 3, value: '--counter;\n  return 0;' },
      { kind: 2, value: '++counter;\n  return 1;' },
      { kind: 1, value: '}' },
    ],
  },
  {
    old_start: 30,
    old_lines: 3,
    new_start: 30,
    new_lines: 3,
    ops: [
      { kind: 1, value: '// tail' },
      { kind: 3, value: 'const label = "old";' },
      { kind: 2, value: 'const label = "<img src=x onerror=alert(1)>";' },
      { kind: 1, value: 'export default label;' },
    ],
  },
];

// `&hunks=N` gives a long diff instead: N hunks ten lines apart, drawn a window at a time.
const LONG = Number(new URLSearchParams(window.location.search).get('hunks') ?? 0);
const longHunks = (count: number): TextHunk[] =>
  Array.from({ length: count }, (_, index) => {
    const start = index * 10 + 3;
    return {
      old_start: start,
      old_lines: 7,
      new_start: start,
      new_lines: 7,
      ops: [
        { kind: 1, value: `line ${start}\nline ${start + 1}\nline ${start + 2}` },
        { kind: 3, value: `line ${start + 3}` },
        { kind: 2, value: `line ${start + 3} edited` },
        { kind: 1, value: `line ${start + 4}\nline ${start + 5}\nline ${start + 6}` },
      ],
    };
  });

export interface DiffSheetCalls {
  calls: Array<{ name: string; args: Record<string, unknown> }>;
  /** The next re-read of the diff returns this instead (a file edited outside the page). */
  nextDiff?: TextHunk[];
}

declare global {
  interface Window {
    diffSheet: DiffSheetCalls;
  }
}

export function installDiffSheetBridge() {
  const record: DiffSheetCalls = { calls: [] };
  window.diffSheet = record;
  let hunks = LONG > 0 ? longHunks(LONG) : HUNKS;
  window.__OSTREL_BRIDGE__ = {
    invoke(name: string, args: Record<string, unknown>) {
      record.calls.push({ name, args });
      if (name === 'rpc_diff_get') {
        if (record.nextDiff) [hunks, record.nextDiff] = [record.nextDiff, undefined];
        return Promise.resolve({ mode: 'text', hunks });
      }
      if (name === 'rpc_diff_semantic_get') return Promise.resolve({ fallback_to_text: true, hunks: [] });
      return Promise.resolve({});
    },
    listen: () => () => {},
  };
}

export function DiffSheet() {
  useEffect(() => {
    useRepo.setState({ repoId: 'sheet' });
    useStatus.setState({
      changes: [{ path: 'src/main.c', change: 2, staged: false, tracked: true } as ChangeRecord],
      refresh: async () => {},
    });
  }, []);
  const repoId = useRepo((state) => state.repoId);
  return (
    <div data-sheet="diff" className="h-full bg-bg text-text" style={LONG > 0 ? { height: 600 } : undefined}>
      {repoId ? <DiffPanel path="src/main.c" /> : null}
      {/* What comes after the diff in the window, as the commit message field does. */}
      <textarea aria-label="after the diff" data-testid="after-diff" />
      <RecoveryDialog />
    </div>
  );
}
