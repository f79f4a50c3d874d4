import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { createDiffLoaders } from '../../src/session/diff/diffRequests';
import { emphasisePair, expandRunLength, semanticHunksToLines, textHunksToLines, textHunksToPatch } from '../../src/diff/lines/diffLines';

const shape = (lines: ReturnType<typeof textHunksToLines>) => lines.map((line) => `${line.kind[0]}${line.oldLine ?? ''}/${line.newLine ?? ''} ${line.text}`);

describe('diff lines', () => {
  it.each([
    ['RLE:3|ab;1|c', 'abababc'],
    ['rle:2|x\\n;;0|y', 'x\nx\ny'],
    ['RLE:', 'RLE:'],
    ['plain', 'plain'],
  ])('expands %s', (value, expected) => {
    expect(expandRunLength(value)).toBe(expected);
  });

  it('pairs the oldest removed line with an added line and emits the rest before the next context', () => {
    const lines = textHunksToLines([
      {
        old_start: 10,
        old_lines: 3,
        new_start: 10,
        new_lines: 2,
        ops: [
          { kind: 3, value: 'one\r\ntwo' },
          { kind: 2, value: 'uno' },
          { kind: 1, value: 'three' },
        ],
      },
    ]);
    expect(shape(lines)).toEqual(['h/ @@ -10,3 +10,2 @@', 'r10/ one', 'a/10 uno', 'r11/ two', 'c12/11 three']);
    expect(lines[3].tokens).toEqual([{ text: 'two' }]);
  });

  it.each([
    [
      'call(a, b)',
      'call(a, c)',
      [{ text: 'call(a, ' }, { text: 'b', emphasis: 'removed' }, { text: ')' }],
      [{ text: 'call(a, ' }, { text: 'c', emphasis: 'added' }, { text: ')' }],
    ],
    ['same', 'same', [{ text: 'same' }], [{ text: 'same' }]],
    ['ab', 'abc', [{ text: 'ab' }], [{ text: 'ab' }, { text: 'c', emphasis: 'added' }]],
  ])('emphasises the changed middle of %s / %s', (a, b, left, right) => {
    expect(emphasisePair(a, b)).toEqual([left, right]);
  });

  it('shows a changed semantic line with its old content on the left', () => {
    const [, line] = semanticHunksToLines([
      {
        header: '@@ fn',
        lines: [
          {
            change_type: 3,
            content: 'new',
            old_content: 'old',
            old_line_no: 0,
            new_line_no: 4,
            tokens: [{ content: 'new', is_highlighted: true }],
            old_tokens: [{ content: 'old', is_highlighted: true }],
          },
        ],
      },
    ]);
    expect(line).toEqual({
      kind: 'context',
      text: 'new',
      newLine: 4,
      leftContent: 'old',
      tokens: [{ text: 'new', emphasis: 'added' }],
      leftTokens: [{ text: 'old', emphasis: 'removed' }],
    });
  });

  it('builds a patch that git applies', () => {
    const dir = mkdtempSync(join(tmpdir(), 'ostrel-patch-'));
    try {
      execFileSync('git', ['init', '-q', dir]);
      writeFileSync(join(dir, 'f.txt'), 'a\nb\nc\n');
      const patch = textHunksToPatch({
        hunks: [
          {
            old_start: 1,
            old_lines: 3,
            new_start: 1,
            new_lines: 3,
            ops: [
              { kind: 1, value: 'a' },
              { kind: 3, value: 'b' },
              { kind: 2, value: 'B' },
              { kind: 1, value: 'c' },
            ],
          },
        ],
      });
      writeFileSync(join(dir, 'p.diff'), `--- a/f.txt\n+++ b/f.txt\n${patch}`);
      execFileSync('git', ['apply', '--check', 'p.diff'], { cwd: dir });
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('diff requests', () => {
  const A = 'a'.repeat(40);
  const B = 'b'.repeat(40);

  it.each([
    { name: 'two full ids within 60 s', request: { oldSha: A, newSha: B }, calls: 1 },
    { name: 'the working tree', request: { oldSha: A }, calls: 2 },
    { name: 'the index', request: { oldSha: A, newSha: ':INDEX:' }, calls: 2 },
    { name: 'stash names, which move', request: { oldSha: 'stash@{0}^1', newSha: 'stash@{0}' }, calls: 2 },
    { name: 'abbreviated ids', request: { oldSha: 'abc1234', newSha: B }, calls: 2 },
  ])('$name: fetched $calls time(s) for two sequential asks', async ({ request, calls }) => {
    let count = 0;
    const loaders = createDiffLoaders({ call: async <T>() => ({ hunks: [], n: ++count }) as T });
    await loaders.loadTextDiff({ repoId: 'r', path: 'f', ...request });
    await loaders.loadTextDiff({ repoId: 'r', path: 'f', ...request });
    expect(count).toBe(calls);
  });

  it('shares a request in flight and fetches again once the cache expired', async () => {
    let count = 0;
    let time = 0;
    const loaders = createDiffLoaders({ call: async <T>() => ({ n: ++count }) as T, now: () => time });
    const request = { repoId: 'r', path: 'f' };
    const [first, second] = [loaders.loadSemanticDiff(request), loaders.loadSemanticDiff(request)];
    expect(second).toBe(first);
    await first;
    const cached = { repoId: 'r', path: 'f', oldSha: A, newSha: B };
    await loaders.loadSemanticDiff(cached);
    time = 60_001;
    await loaders.loadSemanticDiff(cached);
    expect(count).toBe(3);
  });
});
