import { describe, expect, it } from 'vitest';
import { commitSafetyBadges } from '../../src/commitInspector/commitSafety';
import {
  EMPTY_TREE_ID,
  buildCommitDiffText,
  commitDiffSides,
  copyCommitDiffForRange,
} from '../../src/commitInspector/commitDiffExport';
import type { ExportFile, ExportLoaders } from '../../src/commitInspector/commitDiffExport';

const hunk = (line: string) => ({ old_start: 1, old_lines: 1, new_start: 1, new_lines: 1, ops: [{ kind: 3, value: 'old' }, { kind: 2, value: line }] });
const file = (path: string, status = 'M', binary = false): ExportFile => ({ path, status, additions: 1, deletions: 1, binary });

function loaders(overrides: Partial<ExportLoaders> = {}): ExportLoaders & { requests: string[] } {
  const requests: string[] = [];
  return {
    requests,
    loadTextDiff: async (request) => {
      requests.push(`text ${request.path} ${request.oldSha}..${request.newSha}`);
      return { hunks: [hunk(`new ${request.path}`)] };
    },
    loadSemanticDiff: async () => ({ fallback_to_text: true, hunks: [] }),
    call: async () => ({}) as never,
    ...overrides,
  };
}

describe('commit diff sides', () => {
  const entry = (id: string, parents: string[], isWip = false) => ({ id, parents, isWip });
  it.each([
    ['root commit diffs against the empty tree', { entry: entry('c1', []) }, { oldSha: EMPTY_TREE_ID, newSha: 'c1', detailsBase: undefined }],
    ['ordinary commit diffs against its parent', { entry: entry('c2', ['p']) }, { oldSha: 'p', newSha: 'c2', detailsBase: undefined }],
    ['merge uses the first parent until another is chosen', { entry: entry('m', ['p1', 'p2']) }, { oldSha: 'p1', detailsBase: 'p1' }],
    ['merge uses the chosen parent', { entry: entry('m', ['p1', 'p2']), chosenParent: 'p2' }, { oldSha: 'p2', detailsBase: 'p2' }],
    ['a chosen id that is no parent is ignored', { entry: entry('m', ['p1', 'p2']), chosenParent: 'zz' }, { oldSha: 'p1' }],
    ['range mode diffs base to target', { entry: entry('t', ['p1', 'p2']), compareEntry: entry('b', []) }, { rangeMode: true, oldSha: 'b', newSha: 't', detailsBase: 'b' }],
    ['uncommitted changes diff HEAD against the working tree', { entry: entry('WIP_NODE', ['h'], true) }, { oldSha: 'HEAD', newSha: undefined }],
    ['a compare base on the uncommitted entry is no range', { entry: entry('WIP_NODE', ['h'], true), compareEntry: entry('b', []) }, { rangeMode: false, oldSha: 'HEAD' }],
  ])('%s', (_name, input, expected) => {
    expect(commitDiffSides(input)).toMatchObject(expected);
  });
});

describe('commit diff export', () => {
  it('writes a root commit as additions against /dev/null', async () => {
    const result = await buildCommitDiffText({ repoId: 'r', files: [file('a b.txt', 'A')], oldSha: EMPTY_TREE_ID, newSha: 'c1', diffKind: 'standard' }, loaders());
    expect(result.text).toBe(
      [
        '# Ostrel commit diff',
        `# Range: ${EMPTY_TREE_ID}..c1`,
        '# Files: 1',
        '',
        '# Standard diff',
        'diff --git a/a b.txt b/a b.txt',
        'new file mode 100644',
        '--- /dev/null',
        '+++ b/a b.txt',
        '@@ -1,1 +1,1 @@',
        '-old',
        '+new a b.txt',
        '',
      ].join('\n'),
    );
    expect(result).toMatchObject({ includedFiles: 1, semanticFiles: 0, fallbackFiles: 0 });
  });

  it('counts one semantic and two fallback files (binary and fallback reply) under the semantic kind', async () => {
    const fake = loaders({
      loadSemanticDiff: async (request) =>
        request.path === 'sem.ts'
          ? { fallback_to_text: false, hunks: [{ header: '@@ fn @@', lines: [{ change_type: 1, content: 'x' }] }] }
          : Promise.reject(new Error('engine down')),
    });
    const result = await buildCommitDiffText(
      { repoId: 'r', files: [file('sem.ts'), file('img.png', 'M', true), file('gone.c', 'D')], oldSha: 'a', newSha: 'b', diffKind: 'semantic' },
      fake,
    );
    expect(result).toMatchObject({ includedFiles: 3, semanticFiles: 1, fallbackFiles: 2 });
    expect(result.text).toContain('# Semantic diff\ndiff --git a/sem.ts b/sem.ts\n--- a/sem.ts\n+++ b/sem.ts\n@@ fn @@\n+x\n');
    expect(result.text).toContain('# Standard diff fallback\ndiff --git a/img.png b/img.png\n--- a/img.png\n+++ b/img.png\nBinary files differ\n');
    expect(result.text).toContain('diff --git a/gone.c b/gone.c\ndeleted file mode 100644\n--- a/gone.c\n+++ /dev/null\n');
  });

  it('keeps file order when replies arrive out of order, with at most four in flight', async () => {
    let inFlight = 0;
    let peak = 0;
    const fake = loaders({
      loadTextDiff: async (request) => {
        inFlight++;
        peak = Math.max(peak, inFlight);
        const delay = 12 - Number(request.path.slice(1)) * 2;
        await new Promise((resolve) => setTimeout(resolve, delay));
        inFlight--;
        return { hunks: [hunk(request.path)] };
      },
    });
    const files = ['f0', 'f1', 'f2', 'f3', 'f4', 'f5'].map((path) => file(path));
    const result = await buildCommitDiffText({ repoId: 'r', files, oldSha: 'a', newSha: 'b', diffKind: 'standard' }, fake);
    const order = [...result.text.matchAll(/^diff --git a\/(\S+)/gm)].map((match) => match[1]);
    expect(order).toEqual(['f0', 'f1', 'f2', 'f3', 'f4', 'f5']);
    expect(peak).toBe(4);
  });

  it('notes a file without hunks, and yields nothing when no file has text', async () => {
    const empty = loaders({ loadTextDiff: async () => ({ hunks: [] }) });
    const one = await buildCommitDiffText({ repoId: 'r', files: [file('x')], oldSha: 'a', newSha: 'b', diffKind: 'standard' }, empty);
    expect(one.text).toContain('# No textual hunks were returned for this file.\n');
    expect(await buildCommitDiffText({ repoId: 'r', files: [], oldSha: 'a', newSha: 'b', diffKind: 'standard' }, empty)).toEqual({
      text: '',
      includedFiles: 0,
      semanticFiles: 0,
      fallbackFiles: 0,
    });
  });

  it('copies a range from the commit details of base and target, and nothing when blank', async () => {
    const calls: Array<[string, Record<string, unknown>]> = [];
    const written: string[] = [];
    const fake = loaders({
      call: async (command, args) => {
        calls.push([command, args]);
        return { files: args.commitSha === 'empty' ? [] : [{ path: 'src/x.ts', status: 'added', binary: 'yes' }, { path: 'y' }] } as never;
      },
    });
    const result = await copyCommitDiffForRange({ repoId: 'r', oldSha: 'base', newSha: 'tip', diffKind: 'standard' }, fake, async (text) => {
      written.push(text);
    });
    expect(calls[0]).toEqual(['rpc_commit_details', { repoId: 'r', commitSha: 'tip', baseCommitSha: 'base' }]);
    expect(result.includedFiles).toBe(2);
    // A non-boolean binary flag is no binary file; a missing status is a modification.
    expect(written[0]).toContain('--- /dev/null\n+++ b/src/x.ts\n@@');
    expect(written[0]).toContain('--- a/y\n+++ b/y\n');
    expect(fake.requests).toEqual(['text src/x.ts base..tip', 'text y base..tip']);
    await copyCommitDiffForRange({ repoId: 'r', oldSha: 'base', newSha: 'empty', diffKind: 'standard' }, fake, async (text) => {
      written.push(text);
    });
    expect(written).toHaveLength(1);
  });
});

describe('commit safety badges', () => {
  const badges = (refs: string[], parents: string[] = ['p'], isMerge = false) =>
    commitSafetyBadges({ id: 'c', refs, parents, isMerge }).map((badge) => badge.id);
  it.each([
    [['refs/ostrel/restore/1'], ['c:restore']],
    [['refs/heads/x/ostrel/checkpoints/2'], ['c:restore']],
    [['rescue/old-work'], ['c:recovery']],
    [['feature-RECOVERY'], ['c:recovery']],
    [['my_reflog_copy'], ['c:recovery']],
    [['recovered-thing'], []],
    [['prescue'], []],
    [['main'], []],
  ])('%j gives %j', (refs, expected) => {
    expect(badges(refs)).toEqual(expected);
  });
  it('orders restore, rescue, merge and marks merges by parents too', () => {
    expect(badges(['refs/ostrel/x', 'recover'], ['a', 'b'])).toEqual(['c:restore', 'c:recovery', 'c:merge']);
    expect(badges([], ['a'], true)).toEqual(['c:merge']);
  });
});
