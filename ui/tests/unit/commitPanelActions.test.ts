import { describe, expect, it, vi } from 'vitest';
import { changeLetter, discardChanges, isActiveRow, moveChanges, type ChangeActionDependencies } from '../../src/commit/changeActions';
import { generateMessage, isAssistantCollapsed } from '../../src/commit/composerModel';
import type { DiscardInput } from '../../src/session/status/discardWorkingTree';
import type { ChangeRecord } from '../../src/session/status/changeRecords';

function recorder(fail?: unknown) {
  const log: string[] = [];
  const deps: ChangeActionDependencies = {
    call: vi.fn(async (command: string, args: Record<string, unknown>) => {
      log.push(`${command} ${JSON.stringify(args)}`);
      if (fail) throw fail;
    }),
    setStaged: (_repo, paths, staged) => log.push(`flip ${paths.join(',')} ${staged}`),
    refresh: async () => log.push('refresh'),
    emitTreeRefresh: () => log.push('tree'),
    success: (message) => log.push(`ok ${message}`),
    error: (message) => log.push(`error ${message}`),
    failure: (input) => log.push(`recovery ${input.action} ${input.targetRef} | ${input.targetSummary}`),
  };
  return { log, deps };
}

describe('moving whole files between the sections', () => {
  it.each([
    ['stage', ['-n'], 'rpc_stage {"repoId":"r","paths":["-n"]}', 'true', 'File staged.'],
    ['stage', ['a b.txt', 'pages/[id].tsx'], 'rpc_stage {"repoId":"r","paths":["a b.txt","pages/[id].tsx"]}', 'true', 'Files staged.'],
    ['unstage', ['ü.txt'], 'rpc_unstage {"repoId":"r","paths":["ü.txt"]}', 'false', 'File unstaged.'],
    ['unstage', ['a', 'b'], 'rpc_unstage {"repoId":"r","paths":["a","b"]}', 'false', 'Files unstaged.'],
  ] as const)('%s %j sends exactly those paths, flips them around the refresh and says so', async (direction, paths, sent, staged, notice) => {
    const { log, deps } = recorder();
    expect(await moveChanges(direction, 'r', [...paths], deps)).toBe(true);
    const flip = `flip ${paths.join(',')} ${staged}`;
    expect(log).toEqual([sent, flip, 'refresh', flip, 'tree', `ok ${notice}`]);
  });

  it.each([
    ['stage', ['-n'], 'recovery stage -n | Stage file'],
    ['stage', ['a', 'b', 'c'], 'recovery stage 3 selected paths | Stage selected paths'],
    ['unstage', ['a b.txt'], 'recovery unstage a b.txt | Unstage file'],
    ['unstage', ['a', 'b'], 'recovery unstage 2 selected paths | Unstage selected paths'],
  ] as const)('a failed %s of %j opens the recovery only: no flip, no notice', async (direction, paths, recovery) => {
    const { log, deps } = recorder(new Error('fatal: index.lock exists'));
    expect(await moveChanges(direction, 'r', [...paths], deps)).toBe(false);
    expect(log.slice(1)).toEqual([recovery]);
  });

  it('without a repository nothing is sent', async () => {
    const { log, deps } = recorder();
    expect(await moveChanges('stage', null, ['a'], deps)).toBe(false);
    expect(log).toEqual(['error No repository is active.']);
  });
});

describe('discarding from the panel', () => {
  const change = (path: string, staged: boolean, tracked = true): ChangeRecord => ({ path, change: tracked ? 2 : 1, staged, tracked }) as ChangeRecord;

  it.each([
    ['one file', [change('a.txt', false)], ['a.txt'], 'ok Unstaged file discarded.'],
    [
      'every unstaged change, never a staged one',
      [change('a.txt', false), change('a.txt', true), change('new.txt', false, false)],
      ['a.txt', 'new.txt'],
      'ok Unstaged changes discarded safely.',
    ],
  ])('%s', async (_name, changes, discarded, notice) => {
    const { log, deps } = recorder();
    const discard = vi.fn(async (_input: DiscardInput) => {});
    expect(await discardChanges('r', changes, { ...deps, discard, activeDiff: null, closeDiff: () => {} })).toBe(true);
    expect(discard.mock.calls[0]?.[0].targetChanges.map((entry) => entry.path)).toEqual(discarded);
    expect(log).toEqual([notice]);
  });

  it.each([
    [[change('a.txt', false)], 'recovery discard a.txt | Discard unstaged file'],
    [[change('a.txt', false), change('b.txt', false)], 'recovery discard 2 unstaged paths | Discard unstaged changes'],
  ])('a failure names what was asked: %#', async (changes, recovery) => {
    const { log, deps } = recorder();
    const discard = vi.fn(async () => {
      throw new Error('fatal: could not restore');
    });
    expect(await discardChanges('r', changes, { ...deps, discard, activeDiff: null, closeDiff: () => {} })).toBe(false);
    expect(log).toEqual([recovery]);
  });
});

describe('which row shows the open diff', () => {
  const index = ':INDEX:';
  it.each([
    ['staged row, index diff of it', { path: 'a', staged: true }, { path: 'a', newSha: index }, null, null, true],
    ['unstaged row, index diff of it', { path: 'a', staged: false }, { path: 'a', newSha: index }, null, null, false],
    ['unstaged row, working-tree diff', { path: 'a', staged: false }, { path: 'a' }, null, null, true],
    ['staged row, working-tree diff', { path: 'a', staged: true }, { path: 'a' }, null, null, false],
    ['a commit diff of the path marks neither side', { path: 'a', staged: false }, { path: 'a', oldSha: 'x', newSha: 'y' }, 'a', null, false],
    ['no diff: the selection with its side', { path: 'a', staged: true }, null, 'a', true, true],
    ['no diff: the selection, other side', { path: 'a', staged: false }, null, 'a', true, false],
    ['no diff: a selection without side marks both', { path: 'a', staged: false }, null, 'a', null, true],
    ['diff of another path: the selection decides', { path: 'a', staged: false }, { path: 'b' }, 'a', false, true],
  ])('%s', (_name, row, diff, selectedPath, selectedStaged, expected) => {
    expect(isActiveRow(row, diff, selectedPath, selectedStaged)).toBe(expected);
  });

  it('letters by kind, M for anything unknown', () => {
    expect([1, 2, 3, 4, 9].map((kind) => changeLetter(kind).letter).join('')).toBe('AMDRM');
  });
});

describe('AI commit message', () => {
  const text = (_id: string, message: string, values?: Record<string, unknown>) => message.replace(/\{(\w+)\}/g, (_w, name: string) => String(values?.[name]));
  const base = { repoId: 'r', stagedCount: 2, provider: 'local', providerName: 'Local / Ollama' };

  it.each([
    ['nothing staged', { ...base, stagedCount: 0 }, 'diff', 'Nothing to generate', 'error'],
    ['provider not set up', { ...base, setupMessage: 'Add an API key first.' }, 'diff', 'Provider setup needed', null],
    ['a blank staged diff', base, '  \n', 'No staged diff found', null],
  ])('%s stops before asking the provider', async (_name, input, diff, title, notice) => {
    const generate = vi.fn(async () => 'x');
    const outcome = await generateMessage(input, { readStagedDiff: async () => diff, generate, text });
    expect(generate).not.toHaveBeenCalled();
    expect(outcome.feedback).toMatchObject({ kind: 'warning', title });
    expect(outcome.notice?.kind ?? null).toBe(notice);
    expect(outcome.message).toBeUndefined();
  });

  it('splits the reply into subject and description and counts the staged files', async () => {
    const outcome = await generateMessage(base, {
      readStagedDiff: async () => 'diff --git a/x b/x',
      generate: async () => 'Add parser\r\n\r\nHandles <img src=x onerror=alert(1)>.\r\n\r\nSecond.',
      text,
    });
    expect(outcome.message).toEqual({ subject: 'Add parser', description: 'Handles <img src=x onerror=alert(1)>.\n\nSecond.' });
    expect(outcome.feedback).toEqual({
      kind: 'success',
      title: 'Commit message generated',
      message: 'Generated from 2 staged files with Local / Ollama.',
      meta: 'Add parser',
    });
    expect(outcome.notice).toEqual({ kind: 'success', text: 'Commit message generated with Local / Ollama.' });
  });

  it('a failing provider is a warning with its text, and the message stays as it was', async () => {
    const outcome = await generateMessage(
      { ...base, stagedCount: 1 },
      { readStagedDiff: async () => 'd', generate: async () => Promise.reject(new Error('connection refused')), text },
    );
    expect(outcome).toEqual({
      feedback: { kind: 'warning', title: 'Generation failed', message: 'connection refused' },
      notice: { kind: 'error', text: 'connection refused' },
    });
  });

  it.each([
    [false, true, false, true],
    [false, true, true, false],
    [false, false, false, false],
    [true, false, true, true],
  ])('stored collapsed %s, needs setup %s, toggled here %s: collapsed %s', (stored, setup, toggled, expected) => {
    expect(isAssistantCollapsed(stored, setup, toggled)).toBe(expected);
  });
});
