import { describe, expect, it } from 'vitest';
import { emptyMessage, resultLine, resultRef } from '../../src/frame/palette/paletteModel';
import { LAYOUT_SETTINGS } from '../../src/frame/palette/paletteLayoutSettings';
import type { PaletteResult } from '../../src/frame/palette/paletteStore';

const result = (kind: PaletteResult['kind'], title: string, key: string, subtitle = 'Sub', detail = ''): PaletteResult => ({
  kind,
  title,
  subtitle,
  detail,
  key,
});

describe('palette hits', () => {
  it.each([
    ['branch by key', result('branch', 'main', 'ref:refs/heads/main', 'Branch'), 'refs/heads/main', 'main', 'Branch | refs/heads/main'],
    ['tag by key', result('tag', 'v1', 'ref:refs/tags/v1', 'Tag'), 'refs/tags/v1', 'v1', 'Tag | refs/tags/v1'],
    [
      'remote branch by its short name',
      result('branch', 'x', 'ref:refs/remotes/origin/dev', 'Branch'),
      'refs/remotes/origin/dev',
      'origin/dev',
      'Branch | refs/remotes/origin/dev',
    ],
    ['a ref outside branches and tags keeps the title', result('branch', 'x', 'ref:refs/notes/x', 'Branch'), 'refs/notes/x', 'x', 'Branch | refs/notes/x'],
    ['full ref in the title', result('branch', 'refs/heads/a/b', 'branch-a', 'Branch'), 'refs/heads/a/b', 'a/b', 'Branch | refs/heads/a/b'],
    ['bare tag title', result('tag', 'v2', 'tag-v2', 'Tag'), 'refs/tags/v2', 'v2', 'Tag | refs/tags/v2'],
    ['bare branch title', result('branch', 'feature', 'branch-feature', 'Branch'), 'refs/heads/feature', 'feature', 'Branch | refs/heads/feature'],
  ])('%s', (_name, hit, ref, title, hint) => {
    expect(resultRef(hit)).toBe(ref);
    expect(resultLine(hit)).toEqual({ title, hint });
  });

  it.each([
    ['a commit shows its detail', result('commit', 'Fix it', 'commit:abc', 'Commit', 'abc123'), 'Fix it', 'Commit | abc123'],
    ['a file without detail repeats the subtitle', result('file', 'a.txt', 'file:a.txt', 'File'), 'a.txt', 'File | File'],
  ])('%s', (_name, hit, title, hint) => {
    expect(resultLine(hit)).toEqual({ title, hint });
  });
});

describe('the empty list', () => {
  it.each([
    [false, { loading: true, error: 'x' }, 'noRepo'],
    [true, { loading: true, error: 'x' }, 'loading'],
    [true, { loading: false, error: 'down' }, 'error'],
    [true, { loading: false, error: null }, 'none'],
  ])('repository %s, search %o says %s', (hasRepo, search, expected) => {
    expect(emptyMessage(hasRepo, search)).toBe(expected);
  });
});

describe('layout settings', () => {
  it('every setting has its own row value and its on text differs from its set text', () => {
    expect(new Set(LAYOUT_SETTINGS.map((setting) => setting.value)).size).toBe(LAYOUT_SETTINGS.length);
    for (const setting of LAYOUT_SETTINGS) expect(setting.set.defaultMessage).toBe(`Set ${setting.on.defaultMessage}`);
  });
});
