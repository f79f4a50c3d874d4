import { describe, expect, it } from 'vitest';
import {
  appendToDraft,
  changedRange,
  composePicked,
  conflictMarkerText,
  dropsOnMiddle,
  hasSemanticStrategy,
  pickedLinesText,
  togglePick,
} from '../../src/conflicts/conflictText';
import { hasConflictMarkers } from '../../src/mergeWorkspace/conflictModel';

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
