import { describe, expect, it } from 'vitest';
import { applyDrop, coneIncludes, PATH_PAYLOAD_TYPE, sparseApplyNote, withoutPattern, type DropData } from '../../src/repo/shape/sparseDrop';
import { busyReason, looksLikeIdentifier, withFormFlag, workspaceLabel, worktreeItems, worktreePlan, EMPTY_FORM } from '../../src/refs/worktrees/worktreeModel';

const drop = (data: Record<string, string>, files?: DropData['files']): DropData => ({ getData: (type) => data[type] ?? '', files });

describe('sparse drops', () => {
  const root = '/home/u/repo';
  it.each([
    ['own payload, a folder, cone', drop({ [PATH_PAYLOAD_TYPE]: JSON.stringify({ path: 'docs', isDir: true }) }), true, 'docs/**'],
    ['own payload, a folder, no cone', drop({ [PATH_PAYLOAD_TYPE]: JSON.stringify({ path: 'docs/', isDir: true }) }), false, 'docs'],
    ['own payload, a file', drop({ [PATH_PAYLOAD_TYPE]: JSON.stringify({ path: './src/main.ts', isDir: false }) }), true, 'src/main.ts'],
    ['a broken own payload falls back to text', drop({ [PATH_PAYLOAD_TYPE]: '{nope', 'text/plain': 'docs/' }), true, 'docs/**'],
    [
      'uri-list with comments, escaped file URL inside the repository',
      drop({ 'text/uri-list': '# from the file manager\r\n\r\nfile:///home/u/repo/my%20docs/\r\n' }),
      true,
      'my docs/**',
    ],
    ['file URL with a host', drop({ 'text/uri-list': 'file://localhost/home/u/repo/src/a.c' }), true, 'src/a.c'],
    ['a malformed escape keeps its raw text', drop({ 'text/uri-list': 'file:///home/u/repo/100%/x%20y' }), false, '100%/x y'],
    ['another URL stays text', drop({ 'text/uri-list': 'https://example.com/x' }), false, 'https://example.com/x'],
    ['plain text with backslashes', drop({ 'text/plain': 'lib\\util\\' }), true, 'lib/util/**'],
    ['the repository root itself', drop({ 'text/plain': '/home/u/repo/' }), true, '**'],
    ['a dropped file object with no type is a folder', drop({}, [{ name: 'assets', type: '' }]), true, 'assets/**'],
  ])('%s', (_case, data, cone, pattern) => {
    expect(applyDrop('', data, cone, root)).toMatchObject({ kind: 'added', pattern });
  });

  it.each([
    ['outside the repository', '/home/u/other/docs/'],
    ['a sibling sharing the prefix', '/home/u/repo-old/docs/'],
  ])('refuses a path %s and changes nothing', (_case, path) => {
    const outcome = applyDrop('keep/**', drop({ 'text/plain': path }), true, root);
    expect(outcome.kind).toBe('error');
    expect(outcome.kind === 'error' && outcome.message).toContain('is outside this repository');
  });

  it('makes a Windows path relative regardless of letter case', () => {
    expect(applyDrop('', drop({ 'text/plain': 'C:\\Work\\Repo\\Docs\\' }), true, 'c:/work/repo')).toMatchObject({ kind: 'added', pattern: 'Docs/**' });
  });

  it('adds nothing for a pattern already listed, or an empty drop', () => {
    expect(applyDrop('a\ndocs/**\n', drop({ 'text/plain': 'docs/' }), true, root)).toEqual({ kind: 'unchanged' });
    expect(applyDrop('a', drop({}), true, root)).toEqual({ kind: 'unchanged' });
    expect(applyDrop('a\n\n', drop({ 'text/plain': 'b' }), true, root)).toMatchObject({ kind: 'added', text: 'a\nb' });
  });
});

describe('cone includes sent to git', () => {
  it.each<[string, string[], boolean, string[]]>([
    ['a dropped folder becomes the folder', ['docs/**', 'src/app/**'], true, ['docs', 'src/app']],
    ['typed folders and a folder given both ways', ['docs', 'docs/**', 'tools'], true, ['docs', 'tools']],
    ['outside cone mode every pattern is kept', ['docs/**', '*.md'], false, ['docs/**', '*.md']],
    ['only a trailing "/**" is a folder mark', ['a/**/b', '**'], true, ['a/**/b', '**']],
  ])('%s', (_case, patterns, cone, expected) => {
    expect(coneIncludes(patterns, cone)).toEqual(expected);
  });
});

describe('sparse pattern chips and review', () => {
  it.each([
    ['removes the named line only', 'docs\nsrc\ntools', 'src', 'docs\ntools'],
    ['matches a line typed with spaces around it', 'docs\n  src  \ntools', 'src', 'docs\ntools'],
    ['keeps a line the pattern is only a prefix of', 'src\nsrc/app', 'src', 'src/app'],
    ['removes a pattern typed twice', 'src\ndocs\nsrc', 'src', 'docs'],
    ['leaves blank lines the user typed', 'docs\n\nsrc', 'src', 'docs\n'],
  ])('a chip %s', (_case, text, pattern, expected) => {
    expect(withoutPattern(text, pattern)).toBe(expected);
  });

  it.each([
    [0, 'Add at least one include or exclude pattern before confirming.'],
    [1, 'You are about to apply 1 pattern to this repository.'],
    [2, 'You are about to apply 2 patterns to this repository.'],
  ])('the review note for %i patterns', (count, note) => {
    expect(sparseApplyNote(count)).toBe(note);
  });
});

describe('worktrees', () => {
  it.each([
    ['/home/u/0123456789abcdef0123456789abcdef01234567', 'Current workspace'],
    ['3f2b6c1e-1b2c-4d5e-8f90-0a1b2c3d4e5f', 'Current workspace'],
    ['/home/u/app', 'app'],
    ['/home/u/deadbeef', 'deadbeef'],
    ['repo-id-1', 'Current workspace'],
  ])('%s is labelled %s', (path, label) => {
    expect(workspaceLabel(path, 'repo-id-1')).toBe(label);
  });

  it('treats a path with a separator as no identifier', () => {
    expect(looksLikeIdentifier('a/0123456789abcdef0123456789', null)).toBe(false);
  });

  it('lists the main worktree first, then by path', () => {
    const items = worktreeItems([{ path: '/w/z' }, { path: '/w/b', locked: true }, { path: '/w/main', is_main: true }, { head: 'no path' }]);
    expect(items.map((item) => item.path)).toEqual(['/w/main', '/w/b', '/w/z']);
    expect(items[1].locked).toBe(true);
  });

  it.each([
    [{ detach: true, createBranch: false, force: true }, 'detached', 'high'],
    [{ detach: true, createBranch: false }, 'detached', 'medium'],
    [{ branch: ' topic ', force: true }, 'create', 'medium'],
    [{}, 'create', 'low'],
    [{ createBranch: false, branch: 'main' }, 'reuse', 'low'],
  ])('plan %j is %s with risk %s', (patch, kind, risk) => {
    const plan = worktreePlan({ ...EMPTY_FORM, ...patch });
    expect([plan.kind, plan.risk]).toEqual([kind, risk]);
  });

  // Create Branch and Detach HEAD never stay ticked together; Force leaves both alone.
  it.each([
    [{ createBranch: true, detach: false }, 'detach', true, { createBranch: false, detach: true }],
    [{ createBranch: false, detach: true }, 'createBranch', true, { createBranch: true, detach: false }],
    [{ createBranch: true, detach: false }, 'createBranch', false, { createBranch: false, detach: false }],
    [{ createBranch: false, detach: true }, 'detach', false, { createBranch: false, detach: false }],
    [{ createBranch: false, detach: true }, 'force', true, { createBranch: false, detach: true }],
  ] as const)('from %j, setting %s to %s gives %j', (start, flag, checked, expected) => {
    const next = withFormFlag({ ...EMPTY_FORM, ...start, path: 'p' }, flag, checked);
    expect({ createBranch: next.createBranch, detach: next.detach }).toEqual(expected);
    expect(next.path).toBe('p');
    expect(next.force).toBe(flag === 'force' ? checked : EMPTY_FORM.force);
  });

  it.each([
    [true, true, 'path'],
    [false, true, 'other'],
    [false, false, undefined],
  ] as const)('a running path action %s with busy %s waits for %s', (pathRunning, busy, reason) => {
    expect(busyReason(pathRunning, busy)).toBe(reason);
  });
});
