import { describe, expect, it } from 'vitest';
import {
  appendToDraft,
  changedRange,
  composePicked,
  conflictMarkerText,
  dropsOnMiddle,
  hasSemanticStrategy,
  lensBlock,
  paneLines,
  paneSegments,
  pickedLinesText,
  threeWayContext,
  togglePick,
} from '../../src/rewrite/conflicts/conflictText';
import { linkScrolling } from '../../src/rewrite/conflicts/linkedScroll';
import { hasConflictMarkers } from '../../src/session/mergeWorkspace/conflictModel';

describe('conflict marker draft', () => {
  it.each([
    [{ ours: { author: 'Ann', content: 'a' }, theirs: { author: 'Bo', content: 'b\n' } }, '<<<<<<< Ann\na\n\n=======\nb\n\n>>>>>>> Bo'],
    [{ ours: { author: '', content: '' }, theirs: { content: 'x' } }, '<<<<<<< Current branch\n\n\n=======\nx\n\n>>>>>>> Incoming branch'],
  ])('%j', (entry, text) => {
    expect(conflictMarkerText(entry)).toBe(text);
    expect(hasConflictMarkers(conflictMarkerText(entry))).toBe(true);
  });

  it.each([
    ['======= with text after a blank', true],
    ['=======', true],
    ['x\r\n>>>>>>>\r\n', true],
    ['==== followed by text', false],
    ['=======x', false],
    ['  <<<<<<< indented', false],
  ])('%j has markers: %s', (text, expected) => {
    expect(hasConflictMarkers(text)).toBe(expected);
  });
});

describe('changed range', () => {
  it.each([
    ['pure deletion marks the line before', 'a\nb\nc', 'a\nb', [1, 1]],
    ['equal texts are one block', 'a\nb', 'a\nb', [0, 1]],
    ['change at both ends', 'a\nb\nc', 'x\nb\ny', [0, 2]],
    ['insertion in the middle', 'a\nc', 'a\nb\nc', [1, 1]],
    ['empty side', 'a\nb', '', [0, 0]],
    ['both empty', '', '', [0, 0]],
  ])('%s', (_name, a, b, range) => {
    expect(changedRange(a, b)).toEqual(range);
  });
});

describe('picked lines and drops', () => {
  it('joins picked lines in ascending order, a number past the end giving an empty line', () => {
    expect(pickedLinesText('one\ntwo\nthree', [3, 1, 9])).toBe('one\nthree\n');
    expect(togglePick(togglePick([3], 1), 3)).toEqual([1]);
    expect(composePicked('o1\no2', 't1', { ours: [2], theirs: [] })).toBe('o2');
    expect(composePicked('o1\no2', 't1', { ours: [2], theirs: [1] })).toBe('o2\nt1');
    expect(composePicked('o1', 't1', { ours: [], theirs: [] })).toBe('');
  });

  it('appends to a draft without its trailing blanks; a blank text changes nothing', () => {
    expect(appendToDraft('keep\n\n', 'more')).toBe('keep\nmore\n');
    expect(appendToDraft('  ', 'more')).toBe('more\n');
    expect(appendToDraft('keep\n', ' \n')).toBe('keep\n');
  });

  it.each([
    [300, false],
    [301, true],
    [599, true],
    [600, false],
  ])('a drop at x=%i of 900 accepts: %s', (x, expected) => {
    expect(dropsOnMiddle(x, 900)).toBe(expected);
  });

  it.each([
    ['src/a.TSX', true],
    ['Makefile', false],
    ['go', true],
    ['notes.md', false],
  ])('%s has a semantic strategy: %s', (path, expected) => {
    expect(hasSemanticStrategy(path)).toBe(expected);
  });
});

describe('the lens block of an entry', () => {
  const entry = (base: string, ours: string, theirs: string) => ({ base: { content: base }, ours: { content: ours }, theirs: { content: theirs } });

  it.each([
    [
      'current equal to base marks the whole current file',
      entry('a\nb\nc', 'a\nb\nc', 'a\nx\nc'),
      { oursRange: [0, 2], resultRange: [0, 2], theirsRange: [1, 1] },
    ],
    [
      'a deletion marks the line before it in current and the deleted line in base',
      entry('a\nb\nc', 'a\nb', 'a\nb\nc\nd'),
      { oursRange: [2, 2], resultRange: [1, 1], theirsRange: [3, 3] },
    ],
    [
      'CR LF lines compare equal to LF lines',
      entry('a\r\nb\r\nc\r\n', 'a\nB\nc\n', 'a\r\nb\r\nC\r\n'),
      { oursRange: [1, 1], resultRange: [1, 1], theirsRange: [2, 2] },
    ],
    ['a missing side is empty', { base: { content: 'a' } }, { oursRange: [0, 0], resultRange: [0, 0], theirsRange: [0, 0] }],
  ])('%s', (_name, sides, ranges) => {
    expect(lensBlock(sides)).toEqual({ id: 'active-conflict', ...ranges });
  });

  it('cuts a pane into the lines before, the block and the lines after', () => {
    const lines = paneLines('one\ntwo\nthree\nfour');
    const { before, block, after } = paneSegments(lines, [1, 2]);
    expect([before, block, after].map((part) => part.map((line) => `${line.number}:${line.content}`))).toEqual([['1:one'], ['2:two', '3:three'], ['4:four']]);
    expect(paneSegments(lines, undefined)).toEqual({ before: lines, block: [], after: [] });
  });
});

describe('three-way context text', () => {
  const labels = { path: 'Path', operation: 'Operation', base: 'Base revision', current: 'Current branch', incoming: 'Incoming branch' };

  it('lists path, operation and each side without its final line feed, authors falling back to labels', () => {
    const text = threeWayContext(
      { path: 'src/a b.ts', base: { author: '', content: 'x\n' }, ours: { author: 'Ann', content: 'y\n\n' }, theirs: { content: 'z' } },
      '',
      labels,
    );
    expect(text).toBe(
      [
        'Path: src/a b.ts',
        'Operation: merge',
        '',
        '=== BASE (Base revision) ===',
        'x',
        '',
        '=== CURRENT (Ann) ===',
        'y\n',
        '',
        '=== INCOMING (Incoming branch) ===',
        'z',
        '',
      ].join('\n'),
    );
    expect(threeWayContext({ path: 'p' }, 'rebase', labels).split('\n')[1]).toBe('Operation: rebase');
  });
});

describe('linked scrolling', () => {
  const panes = () =>
    [0, 1, 2].map(() => {
      const pane = document.createElement('div');
      let top = 0;
      Object.defineProperty(pane, 'scrollTop', {
        get: () => top,
        set: (value: number) => {
          top = value;
        },
      });
      return pane;
    });

  it('the scrolled pane leads until the next frame; a pane within 2 px is left alone', () => {
    const [base, current, incoming] = panes();
    const frames: Array<() => void> = [];
    const unlink = linkScrolling([base, current, incoming], (callback) => frames.push(callback));
    base.scrollTop = 120;
    base.dispatchEvent(new Event('scroll'));
    expect([current.scrollTop, incoming.scrollTop]).toEqual([120, 120]);

    // The followers' own scroll events in the same frame do not lead.
    current.scrollTop = 10;
    current.dispatchEvent(new Event('scroll'));
    expect(base.scrollTop).toBe(120);

    frames.splice(0).forEach((run) => run());
    incoming.scrollTop = 121;
    incoming.dispatchEvent(new Event('scroll'));
    expect([base.scrollTop, current.scrollTop]).toEqual([120, 121]);

    frames.splice(0).forEach((run) => run());
    unlink();
    base.scrollTop = 500;
    base.dispatchEvent(new Event('scroll'));
    expect(current.scrollTop).toBe(121);
  });
});
