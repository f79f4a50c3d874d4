import { chmodSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { commitSafetyBadges } from '../../src/history/inspector/commitSafety';
import { EMPTY_TREE_ID, buildCommitDiffText, commitDiffSides, copyCommitDiffForRange } from '../../src/history/inspector/commitDiffExport';
import type { ExportFile, ExportLoaders } from '../../src/history/inspector/commitDiffExport';
import { fileChangeFromCommit } from '../../src/session/commitDetails/commitDetailsStore';
import { createGitSandbox, type GitSandbox } from './gitFixture';

const file = (path: string, status = 'M', binary = false): ExportFile => ({ path, status, additions: 1, deletions: 1, binary });
// A stand-in for git's patch of one file, ending in a blank context line and a carriage return
// that the text must keep.
const patchOf = (path: string) =>
  `diff --git a/${path} b/${path}\nindex 1..2 100644\n--- a/${path}\n+++ b/${path}\n@@ -1,2 +1,2 @@\n-old\r\n+new ${path}\r\n \n`;

function loaders(overrides: Partial<ExportLoaders> = {}): ExportLoaders & { requests: string[] } {
  const requests: string[] = [];
  return {
    requests,
    loadTextPatch: async (request) => {
      requests.push(`patch ${request.fromPath ? `${request.fromPath}->` : ''}${request.path} ${request.oldSha}..${request.newSha}`);
      return patchOf(request.path);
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
    [
      'range mode diffs base to target',
      { entry: entry('t', ['p1', 'p2']), compareEntry: entry('b', []) },
      { rangeMode: true, oldSha: 'b', newSha: 't', detailsBase: 'b' },
    ],
    ['uncommitted changes diff HEAD against the working tree', { entry: entry('WIP_NODE', ['h'], true) }, { oldSha: 'HEAD', newSha: undefined }],
    [
      'a compare base on the uncommitted entry is no range',
      { entry: entry('WIP_NODE', ['h'], true), compareEntry: entry('b', []) },
      { rangeMode: false, oldSha: 'HEAD' },
    ],
  ])('%s', (_name, input, expected) => {
    expect(commitDiffSides(input)).toMatchObject(expected);
  });
});

describe('commit diff export', () => {
  it("writes git's patch of a commit byte for byte, one section per file, from one request for the range", async () => {
    const fake = loaders({
      loadTextPatch: async (request) => {
        fake.requests.push(`patch [${request.path}] ${request.oldSha}..${request.newSha}`);
        return patchOf('a b.txt') + patchOf('c');
      },
    });
    const result = await buildCommitDiffText(
      { repoId: 'r', files: [file('a b.txt', 'A'), file('c')], oldSha: EMPTY_TREE_ID, newSha: 'c1', diffKind: 'standard' },
      fake,
    );
    expect(result.text).toBe(
      [`# Ostrel commit diff\n# Range: ${EMPTY_TREE_ID}..c1\n# Files: 2\n`, `# Standard diff\n${patchOf('a b.txt')}`, `# Standard diff\n${patchOf('c')}`].join(
        '\n',
      ),
    );
    expect(result).toMatchObject({ includedFiles: 2, semanticFiles: 0, fallbackFiles: 0 });
    expect(fake.requests).toEqual([`patch [] ${EMPTY_TREE_ID}..c1`]);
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
    expect(result.text).toContain(`# Standard diff fallback\n${patchOf('img.png')}`);
    expect(fake.requests).toEqual(['patch img.png a..b', 'patch gone.c a..b']);
  });

  it('keeps file order when replies arrive out of order, with at most four in flight', async () => {
    let inFlight = 0;
    let peak = 0;
    const fake = loaders({
      loadTextPatch: async (request) => {
        inFlight++;
        peak = Math.max(peak, inFlight);
        const delay = 12 - Number(request.path.slice(1)) * 2;
        await new Promise((resolve) => setTimeout(resolve, delay));
        inFlight--;
        return patchOf(request.path);
      },
    });
    const files = ['f0', 'f1', 'f2', 'f3', 'f4', 'f5'].map((path) => file(path));
    // The uncommitted changes are patched file by file.
    const result = await buildCommitDiffText({ repoId: 'r', files, oldSha: 'HEAD', newSha: undefined, diffKind: 'standard' }, fake);
    const order = [...result.text.matchAll(/^diff --git a\/(\S+)/gm)].map((match) => match[1]);
    expect(order).toEqual(['f0', 'f1', 'f2', 'f3', 'f4', 'f5']);
    expect(peak).toBe(4);
  });

  it('notes a file without a patch, with no header git apply would refuse, and yields nothing for no files', async () => {
    const empty = loaders({ loadTextPatch: async () => '' });
    const one = await buildCommitDiffText({ repoId: 'r', files: [file('x')], oldSha: 'HEAD', newSha: null, diffKind: 'standard' }, empty);
    expect(one.text).toContain('# Standard diff\n# x\n# No textual hunks were returned for this file.\n');
    expect(one.text).not.toContain('diff --git');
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
        return {
          files:
            args.commitSha === 'empty'
              ? []
              : [{ path: 'src/x.ts', status: 'added', binary: 'yes' }, { path: 'y' }, { path: 'new', status: 'renamed', fromPath: 'old' }],
        } as never;
      },
    });
    const result = await copyCommitDiffForRange({ repoId: 'r', oldSha: 'base', newSha: 'tip', diffKind: 'semantic' }, fake, async (text) => {
      written.push(text);
    });
    expect(calls[0]).toEqual(['rpc_commit_details', { repoId: 'r', commitSha: 'tip', baseCommitSha: 'base', filesOffset: 0 }]);
    expect(result.includedFiles).toBe(3);
    expect(written[0]).toContain(patchOf('src/x.ts'));
    // File by file (here: standard fallbacks of a semantic copy), a renamed file's patch is asked
    // for with its old path, so it carries the rename.
    expect(fake.requests).toEqual(['patch src/x.ts base..tip', 'patch y base..tip', 'patch old->new base..tip']);
    await copyCommitDiffForRange({ repoId: 'r', oldSha: 'base', newSha: 'empty', diffKind: 'standard' }, fake, async (text) => {
      written.push(text);
    });
    expect(written).toHaveLength(1);
  });

  it('copies every file of a range the application hands out a window at a time', async () => {
    const all = Array.from({ length: 7 }, (_, index) => ({ path: `f${index}` }));
    const offsets: unknown[] = [];
    const fake = loaders({
      call: async (_command, args) => {
        offsets.push(args.filesOffset);
        const from = Number(args.filesOffset ?? 0);
        return { files: all.slice(from, from + 3), filesTotal: all.length } as never;
      },
    });
    const result = await copyCommitDiffForRange({ repoId: 'r', oldSha: 'base', newSha: 'tip', diffKind: 'semantic' }, fake, async () => {});
    expect(offsets).toEqual([0, 3, 6]);
    expect(fake.requests).toHaveLength(7);
    expect(result.includedFiles).toBe(7);
  });
});

// The copied text, applied with `git apply` to a twin clone at the parent, must give the commit's
// tree exactly: contents, modes, renames. The patches come from git as the core asks for them.
describe('commit diff export applied by git', () => {
  let git: GitSandbox;
  let repo: string;
  let base: string;
  const lines = (count: number, eol = '\n') => Array.from({ length: count }, (_, i) => `line ${i + 1}`).join(eol) + eol;
  const bytes = (...values: number[]) => Buffer.from(values);

  beforeAll(async () => {
    git = createGitSandbox();
    repo = await git.repo('origin');
    writeFileSync(join(repo, 'script.sh'), '#!/bin/sh\necho hi\n');
    writeFileSync(join(repo, 'crlf.txt'), lines(8, '\r\n'));
    writeFileSync(join(repo, 'nonl.txt'), 'first\nlast without newline');
    writeFileSync(join(repo, 'old-name.txt'), lines(12));
    writeFileSync(join(repo, 'data.bin'), bytes(0, 1, 2, 3, 255, 0, 7));
    await git.ok(repo, 'add', '-A');
    await git.ok(repo, 'commit', '-q', '-m', 'base');
    base = (await git.ok(repo, 'rev-parse', 'HEAD')).trim();
  }, 120_000);
  afterAll(() => git.dispose());

  const edits: Array<[string, (dir: string) => void]> = [
    ['a file made executable', (dir) => chmodSync(join(dir, 'script.sh'), 0o755)],
    [
      'a new executable file',
      (dir) => {
        writeFileSync(join(dir, 'tool.sh'), '#!/bin/sh\n');
        chmodSync(join(dir, 'tool.sh'), 0o755);
      },
    ],
    ['a changed CRLF file', (dir) => writeFileSync(join(dir, 'crlf.txt'), lines(8, '\r\n').replace('line 4\r\n', 'line four\r\n'))],
    ['a changed last line without newline', (dir) => writeFileSync(join(dir, 'nonl.txt'), 'first\nnew last, still no newline')],
    ['a final newline added', (dir) => writeFileSync(join(dir, 'nonl.txt'), 'first\nlast without newline\n')],
    [
      'a renamed and edited file',
      (dir) => {
        renameSync(join(dir, 'old-name.txt'), join(dir, 'new-name.txt'));
        writeFileSync(join(dir, 'new-name.txt'), lines(12).replace('line 6\n', 'line six\n'));
      },
    ],
    ['a changed binary file', (dir) => writeFileSync(join(dir, 'data.bin'), bytes(0, 9, 9, 3, 255, 0, 7, 8))],
    ['a new binary file', (dir) => writeFileSync(join(dir, 'new.bin'), bytes(0, 0, 1, 200))],
    ['a deleted binary file', (dir) => rmSync(join(dir, 'data.bin'))],
    [
      'everything at once',
      (dir) => {
        chmodSync(join(dir, 'script.sh'), 0o755);
        writeFileSync(join(dir, 'crlf.txt'), lines(9, '\r\n'));
        writeFileSync(join(dir, 'nonl.txt'), 'first');
        renameSync(join(dir, 'old-name.txt'), join(dir, 'moved.txt'));
        writeFileSync(join(dir, 'data.bin'), bytes(1, 0, 1));
      },
    ],
  ];

  it.each(edits.flatMap(([name, edit]) => (['standard', 'semantic'] as const).map((kind) => [`${name} (${kind})`, edit, kind] as const)))(
    '%s',
    async (name, edit, kind) => {
      await git.ok(repo, 'checkout', '-q', '-B', 'case', base);
      edit(repo);
      await git.ok(repo, 'add', '-A');
      await git.ok(repo, 'commit', '-q', '-m', name);
      const commit = (await git.ok(repo, 'rev-parse', 'HEAD')).trim();
      // The file list as the commit details give it: status, path and the old path of a rename.
      const fields = (await git.ok(repo, 'diff', '--name-status', '-z', '-M', base, commit)).split('\0').filter(Boolean);
      const files: ExportFile[] = [];
      for (let i = 0; i < fields.length;) {
        const status = fields[i++];
        const renamed = status.startsWith('R');
        const from = renamed ? fields[i++] : undefined;
        const path = fields[i++];
        files.push(fileChangeFromCommit({ path, fromPath: from, status: { A: 'added', D: 'deleted', R: 'renamed' }[status[0]] ?? 'modified' }));
      }
      const patchLoader: ExportLoaders['loadTextPatch'] = (request) =>
        git.ok(
          repo,
          'diff',
          '--no-color',
          '--no-ext-diff',
          '--no-textconv',
          '--src-prefix=a/',
          '--dst-prefix=b/',
          '--binary',
          '--full-index',
          '-M',
          '--unified=3',
          request.oldSha!,
          request.newSha!,
          '--',
          ...(request.fromPath ? [request.fromPath] : []),
          ...(request.path ? [request.path] : []),
        );
      // The semantic kind falls back to the standard patch file by file for text git cannot parse.
      const result = await buildCommitDiffText({ repoId: 'r', files, oldSha: base, newSha: commit, diffKind: kind }, loaders({ loadTextPatch: patchLoader }));
      expect(result.includedFiles).toBe(files.length);

      const twin = join(git.root, `twin-${name.replace(/\W+/g, '-')}`);
      await git.ok(git.root, 'clone', '-q', '--no-checkout', repo, twin);
      await git.ok(twin, 'checkout', '-q', base);
      const patchFile = `${twin}.patch`;
      writeFileSync(patchFile, result.text);
      await git.ok(twin, 'apply', '--check', patchFile);
      await git.ok(twin, 'apply', '--index', patchFile);
      expect(await git.ok(twin, 'diff', '--cached', '--stat', commit)).toBe('');
      expect(await git.ok(twin, 'ls-files', '-s')).toBe(await git.ok(repo, 'ls-files', '-s'));
    },
    120_000,
  );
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
