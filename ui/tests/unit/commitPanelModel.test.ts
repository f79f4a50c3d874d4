import { describe, expect, it } from 'vitest';
import { dropAction, payloadFromTransfer, pointerDragStarted, readChangeDragPayload } from '../../src/commitPanel/changeDrag';
import { branchOfHead, commitButtonState, composeMessage, hasSignoffLine, splitMessage } from '../../src/commitPanel/composerModel';

const changes = [
  { path: '-n', staged: false },
  { path: 'pages/[id].tsx', staged: false },
  { path: 'a b.txt', staged: true },
];

describe('dragging changes between sections', () => {
  it.each([
    ['unstaged row onto staged', { paths: ['-n'], isStaged: false }, 'staged', { action: 'stage', paths: ['-n'] }],
    ['staged row onto unstaged', { path: 'a b.txt', isStaged: true }, 'unstaged', { action: 'unstage', paths: ['a b.txt'] }],
    ['staged row onto its own section', { paths: ['a b.txt'], isStaged: true }, 'staged', null],
    ['a path that is no change of the source section', { paths: ['-n', 'a b.txt'], isStaged: false }, 'staged', null],
    ['a payload without its section', { paths: ['-n'] }, 'staged', null],
    ['a payload without paths', { paths: ['', 3], isStaged: false }, 'staged', null],
  ])('%s', (_name, raw, target, expected) => {
    expect(dropAction(readChangeDragPayload(raw), target as 'staged' | 'unstaged', changes)).toEqual(expected);
  });

  it('reads the first data type that parses, falls back to our own drag, and ignores foreign text', () => {
    const own = { paths: ['pages/[id].tsx'], isStaged: false };
    const data = (entries: Record<string, string>) => (type: string) => entries[type] ?? '';
    expect(payloadFromTransfer(data({ 'application/json': JSON.stringify(own), 'text/plain': 'x' }), null)).toEqual(own);
    expect(payloadFromTransfer(data({ 'text/plain': 'src/-n' }), null)).toBeNull();
    expect(payloadFromTransfer(data({ 'text/plain': 'src/-n' }), own)).toEqual(own);
  });

  it('starts a pointer drag at 6 px, not at 5', () => {
    expect(pointerDragStarted(5, 0)).toBe(false);
    expect(pointerDragStarted(3, 4)).toBe(false);
    expect(pointerDragStarted(6, 0)).toBe(true);
  });
});

describe('commit composer rules', () => {
  it('splits a CRLF template of three paragraphs into subject and a two-paragraph description', () => {
    expect(splitMessage('Subject line\r\n\r\nFirst para\r\nstill first\r\n\r\n\r\nSecond para\r\n')).toEqual({
      subject: 'Subject line',
      description: 'First para\nstill first\n\nSecond para',
    });
    expect(composeMessage('s', '')).toBe('s');
    expect(composeMessage('s', 'd')).toBe('s\n\nd');
  });

  it.each([
    ['Fix\n\n  signed-off-by: Ann <a@x>', true],
    ['Fix\n\nSigned-off-by: Ann <a@x>', true],
    ['Fix: Signed-off-by: not at line start', false],
    ['Fix', false],
  ])('%j counts as signed off: %s', (message, expected) => {
    expect(hasSignoffLine(message)).toBe(expected);
  });

  it.each([
    [{ subject: 'x', stagedCount: 0, amend: true, identityComplete: true }, { enabled: true, messageOnlyAmend: true }],
    [{ subject: 'x', stagedCount: 0, amend: false, identityComplete: true }, { enabled: false, messageOnlyAmend: false }],
    [{ subject: '  ', stagedCount: 2, amend: false, identityComplete: true }, { enabled: false, messageOnlyAmend: false }],
    [{ subject: 'x', stagedCount: 2, amend: false, identityComplete: false }, { enabled: false, messageOnlyAmend: false }],
    [{ subject: 'x', stagedCount: 2, amend: true, identityComplete: true }, { enabled: true, messageOnlyAmend: false }],
  ])('%j', (input, expected) => {
    expect(commitButtonState(input)).toEqual(expected);
  });

  it('names the branch of an attached head only', () => {
    expect(branchOfHead('refs/heads/feature/x')).toBe('feature/x');
    expect(branchOfHead('3f2a')).toBe('');
  });
});
