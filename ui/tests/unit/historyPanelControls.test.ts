import { describe, expect, it } from 'vitest';
import { sliderBounds } from '../../src/history/panel/layoutControlsModel';
import {
  columnMenuPosition,
  isGitMissingError,
  layoutShortcut,
  matchReasons,
  stripFocusScroll,
  stripScrollForKey,
} from '../../src/history/panel/panelControls';
import { errorMessageId, localizedErrorDescriptor, parseLocalizedError } from '../../src/shared/localizedError';

const key = (code: string, key: string, mods: Partial<Record<'altKey' | 'ctrlKey' | 'metaKey' | 'shiftKey', boolean>> = {}) => ({
  altKey: false,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  code,
  key,
  ...mods,
});

describe('layout shortcuts', () => {
  it.each([
    ['Alt+1', key('Digit1', '¡', { altKey: true }), 'classic'],
    ['Alt+2', key('Digit2', '™', { altKey: true }), 'dense-history'],
    ['Alt+3 on the keypad', key('Numpad3', '3', { altKey: true }), 'time-strip'],
    ['Alt+0', key('Digit0', 'º', { altKey: true }), 'reset'],
    ['Alt+4 has no preset', key('Digit4', '4', { altKey: true }), null],
    ['1 without Alt', key('Digit1', '1'), null],
    ['Alt+Shift+1', key('Digit1', '!', { altKey: true, shiftKey: true }), null],
    ['Ctrl+Alt+1', key('Digit1', '1', { altKey: true, ctrlKey: true }), null],
    ['Alt+Meta+2', key('Digit2', '2', { altKey: true, metaKey: true }), null],
  ])('%s', (_name, event, expected) => {
    expect(layoutShortcut(event)).toBe(expected);
  });
});

describe('column menu position', () => {
  const panel = { left: 100, top: 50, width: 800, height: 600 };
  it.each([
    ['at the pointer', { x: 300, y: 150 }, { left: 200, top: 100 }],
    ['kept 12 px inside the right and bottom edges', { x: 890, y: 640 }, { left: 800 - 260 - 12, top: 600 - 320 - 12 }],
    ['kept 12 px inside the left and top edges', { x: 90, y: 40 }, { left: 12, top: 12 }],
  ])('%s', (_name, pointer, expected) => {
    expect(columnMenuPosition(pointer, panel)).toEqual(expected);
  });
  it('a panel narrower than the menu keeps it at the left margin', () => {
    expect(columnMenuPosition({ x: 150, y: 60 }, { left: 100, top: 50, width: 200, height: 200 })).toEqual({ left: 12, top: 12 });
  });
});

describe('why the selected row matches', () => {
  const entry = { summary: 'Fix the Parser', author: 'Ana Parsons <ana@example.com>' };
  it('counts summary, author, shown and hidden references, case-insensitively', () => {
    expect(matchReasons(entry, ' PARS ', ['refs/heads/parser-fix', 'refs/tags/v1'], ['refs/remotes/origin/parser-fix', 'refs/heads/later'])).toEqual({
      summary: true,
      author: true,
      visibleRefs: 1,
      hiddenRefs: 1,
    });
  });
  it('a blank filter gives no reasons', () => {
    expect(matchReasons(entry, '  ', [], [])).toBeNull();
  });
});

describe('history errors', () => {
  it.each([
    ['failed to run git log: No such file or directory', true],
    ['Git log failed with status 128', true],
    ['fatal: not a git repository', false],
  ])('"%s" means git is missing: %s', (text, missing) => {
    expect(isGitMissingError(text)).toBe(missing);
  });

  it.each([
    [
      'JSON with a list of details',
      JSON.stringify({ code: 'REPO_LOCKED', message: 'index.lock exists', details: [{ key: 'path', value: '/r/.git/index.lock' }] }),
      { code: 'REPO_LOCKED', message: 'index.lock exists', values: { path: '/r/.git/index.lock', message: 'index.lock exists' } },
    ],
    [
      'JSON with a details object',
      JSON.stringify({ code: 'git.timeout', message: 'slow', details: { seconds: 30 } }),
      { code: 'git.timeout', message: 'slow', values: { seconds: '30', message: 'slow' } },
    ],
    ['JSON without a code', JSON.stringify({ message: 'plain' }), { code: null, message: 'plain', values: { message: 'plain' } }],
    [
      '"CODE: message"',
      'NOT_FOUND: no repository at /tmp/x',
      { code: 'NOT_FOUND', message: 'no repository at /tmp/x', values: { message: 'no repository at /tmp/x' } },
    ],
    ['plain text with a colon', 'fatal: bad object HEAD', { code: null, message: 'fatal: bad object HEAD', values: { message: 'fatal: bad object HEAD' } }],
    ['an Error', new Error('boom {x}'), { code: null, message: 'boom {x}', values: { message: 'boom {x}' } }],
  ])('%s', (_name, error, expected) => {
    expect(parseLocalizedError(error)).toEqual(expected);
  });

  it('a code becomes a dotted message id with the error text as default; no code uses the fallback', () => {
    expect(errorMessageId('GIT__Lock-held')).toBe('error.git.lock.held');
    expect(localizedErrorDescriptor(parseLocalizedError('REPO_LOCKED: locked'), { id: 'error.history', defaultMessage: 'History Error' })).toEqual({
      id: 'error.repo.locked',
      defaultMessage: 'locked',
    });
    expect(localizedErrorDescriptor(parseLocalizedError('oops'), { id: 'error.history', defaultMessage: 'History Error' })).toEqual({
      id: 'error.history',
      defaultMessage: 'History Error',
    });
  });
});

describe("the strip's keys and selection focus", () => {
  it.each([
    ['ArrowRight', 1000, 1200],
    ['ArrowLeft', 1000, 800],
    ['PageDown', 1000, 1600],
    ['PageUp', 100, 0],
    ['Home', 1000, 0],
    ['End', 1000, 5000],
    ['PageDown near the end', 4900, 5000],
    ['x', 1000, null],
  ])('%s', (name, from, expected) => {
    expect(stripScrollForKey(name.split(' ')[0], from, 800, 5000)).toBe(expected);
  });

  it.each([
    ['well inside stays', 1400, null],
    ['within 18 % of the left edge moves to 42 %', 1100, 1100 - 0.42 * 1000],
    ['within 18 % of the right edge moves', 1900, 1900 - 420],
    ['outside the view moves', 4000, 4000 - 420],
    ['near the start clamps to 0', 100, 0],
  ])('%s', (_name, nodeX, expected) => {
    expect(stripFocusScroll(nodeX, 1000, 1000, 9000)).toBe(expected);
  });
  it('a narrow strip keeps an 80 px margin; asked for, it always centres', () => {
    expect(stripFocusScroll(1070, 1000, 300, 9000)).toBe(1070 - 126);
    expect(stripFocusScroll(1150, 1000, 300, 9000)).toBeNull();
    expect(stripFocusScroll(1150, 1000, 300, 9000, true)).toBe(1150 - 126);
  });
});

describe('layout sliders', () => {
  it.each([
    ['inside the range', 300, 220, 420, { max: 420, position: 300 }],
    ['below the minimum', 100, 220, 420, { max: 420, position: 220 }],
    ['above the maximum', 900, 220, 420, { max: 420, position: 420 }],
    // Many lanes can ask for more room than the maximum: the range collapses onto their minimum.
    ['lanes wider than the maximum', 500, 640, 420, { max: 640, position: 640 }],
  ])('a slider %s', (_name, value, min, max, expected) => {
    expect(sliderBounds(value, min, max)).toEqual(expected);
  });
});
