import { describe, expect, it } from 'vitest';
import { dropAction, payloadFromTransfer, pointerDragStarted, readChangeDragPayload } from '../../src/commit/changeDrag';
import {
  branchOfHead,
  commitButtonState,
  composeMessage,
  composerProvider,
  generateBlocked,
  hasSignoffLine,
  identityComplete,
  runCommit,
  splitMessage,
} from '../../src/commit/composerModel';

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
    [
      { subject: 'x', stagedCount: 0, amend: true, identityComplete: true },
      { enabled: true, messageOnlyAmend: true },
    ],
    [
      { subject: 'x', stagedCount: 0, amend: false, identityComplete: true },
      { enabled: false, messageOnlyAmend: false },
    ],
    [
      { subject: '  ', stagedCount: 2, amend: false, identityComplete: true },
      { enabled: false, messageOnlyAmend: false },
    ],
    [
      { subject: 'x', stagedCount: 2, amend: false, identityComplete: false },
      { enabled: false, messageOnlyAmend: false },
    ],
    [
      { subject: 'x', stagedCount: 2, amend: true, identityComplete: true },
      { enabled: true, messageOnlyAmend: false },
    ],
  ])('%j', (input, expected) => {
    expect(commitButtonState(input)).toEqual(expected);
  });

  it.each([
    ['anthropic', 'google', 'anthropic'],
    ['retired-provider', 'google', 'google'],
    [null, 'google', 'google'],
    ['', undefined, 'openai'],
  ])('picked %j with default %j writes with %s', (stored, fallback, expected) => {
    expect(composerProvider(stored, fallback, (id) => ['openai', 'anthropic', 'google'].includes(id))).toBe(expected);
  });

  it.each([
    [{ aiBusy: false, repoId: 'r', stagedCount: 1 }, false],
    [{ aiBusy: true, repoId: 'r', stagedCount: 1 }, true],
    [{ aiBusy: false, repoId: null, stagedCount: 1 }, true],
    [{ aiBusy: false, repoId: 'r', stagedCount: 0 }, true],
    [{ aiBusy: false, repoId: 'r', stagedCount: 1, setupMessage: 'Add an API key' }, true],
  ])('Generate with %j is blocked: %s', (input, blocked) => {
    expect(generateBlocked(input)).toBe(blocked);
  });

  it.each([
    [null, true],
    [{ user_name: 'Ann', user_email: 'a@x' }, true],
    [{ user_name: ' ', user_email: 'a@x' }, false],
    [{ user_name: 'Ann' }, false],
  ])('identity %j is complete: %s', (config, complete) => {
    expect(identityComplete(config)).toBe(complete);
  });

  it('names the branch of an attached head only', () => {
    expect(branchOfHead('refs/heads/feature/x')).toBe('feature/x');
    expect(branchOfHead('3f2a')).toBe('');
  });
});

describe('running a commit', () => {
  const setup = (options: { policy?: string; commit?: string } = {}) => {
    const log: string[] = [];
    const deps = {
      enforcePolicy: async (input: Record<string, unknown>) => {
        log.push(`policy ${JSON.stringify(input)}`);
        if (options.policy) throw new Error(options.policy);
      },
      readUserEmail: async () => 'ann@example.org',
      call: async (command: string, args: Record<string, unknown>) => {
        log.push(`${command} ${JSON.stringify(args)}`);
        if (options.commit) throw options.commit;
      },
      refusal: (message: string) => void log.push(`refused ${message}`),
      failure: (error: unknown) => void log.push(`recovery ${String(error)}`),
    };
    return { log, deps };
  };
  const request = {
    repoId: 'r',
    head: 'refs/heads/main',
    subject: ' Fix ',
    description: 'Body\n\n  signed-off-by: Ann <ann@example.org>',
    amend: true,
    sign: false,
    signoff: false,
  };

  it('checks the policy with the trailer found in the message, then commits the trimmed texts', async () => {
    const { log, deps } = setup();
    expect(await runCommit(request, deps)).toBe('committed');
    expect(JSON.parse(log[0].slice('policy '.length))).toMatchObject({ branch: 'main', signer: 'ann@example.org', hasSignoff: true, isSigned: false });
    expect(log[1]).toBe(
      'rpc_git_commit {"repoId":"r","message":"Fix","description":"Body\\n\\n  signed-off-by: Ann <ann@example.org>","amend":true,"sign":false,"signoff":false}',
    );
  });

  it.each([
    [{ policy: 'Commit blocked: DCO sign-off required.' }, 'refused', 'refused Commit blocked: DCO sign-off required.'],
    [{ commit: 'pre-commit hook failed' }, 'failed', 'recovery pre-commit hook failed'],
  ])('%j gives %s and never reports success', async (options, outcome, last) => {
    const { log, deps } = setup(options);
    expect(await runCommit(request, deps)).toBe(outcome);
    expect(log.at(-1)).toBe(last);
  });

  it('does nothing with a blank subject or no repository', async () => {
    const { log, deps } = setup();
    expect(await runCommit({ ...request, subject: '  ' }, deps)).toBe('skipped');
    expect(await runCommit({ ...request, repoId: null }, deps)).toBe('skipped');
    expect(log).toEqual([]);
  });
});
