import { beforeEach, describe, expect, it } from 'vitest';
import { BRIDGE_UNAVAILABLE_MESSAGE, CommandError, callCommand, isBridgeUnavailableError } from '../../src/bridge/bridge';
import { COMMAND_LOG_LIMIT, useCommandLogStore } from '../../src/bridge/commandLog';
import { summarizeArgs, summarizeError } from '../../src/bridge/summaries';
import { installFakeBridge } from './fakeBridge';

beforeEach(() => useCommandLogStore.getState().clear());

describe('argument summary', () => {
  it.each<[string, Record<string, unknown> | undefined, string]>([
    ['no arguments', undefined, 'no args'],
    ['an empty object', {}, 'no args'],
    ['sorted keys, paths redacted', { repoId: 'r1', paths: ['a', 'b'] }, 'paths=[redacted], repoId=r1'],
    ['apiKey', { apiKey: 'k' }, 'apiKey=[secret]'],
    ['api_key', { api_key: 'k' }, 'api_key=[secret]'],
    ['authToken', { authToken: 'k' }, 'authToken=[secret]'],
    ['password', { password: 'k' }, 'password=[secret]'],
    ['private-key', { 'private-key': 'k' }, 'private-key=[secret]'],
    ['personal_access_token', { personal_access_token: 'k' }, 'personal_access_token=[secret]'],
    ['the whole word pat', { pat: 'k' }, 'pat=[secret]'],
    ['pat inside a word is no secret', { pattern: 'k' }, 'pattern=k'],
    ['remoteName', { remoteName: 'origin' }, 'remoteName=[redacted]'],
    ['email', { authorEmail: 'a@b.c' }, 'authorEmail=[redacted]'],
    ['long text', { message: 'x'.repeat(60) }, `message=${'x'.repeat(45)}...`],
    ['48 characters stay', { message: 'y'.repeat(48) }, `message=${'y'.repeat(48)}`],
    ['one item', { items: ['a'] }, 'items=[1 item]'],
    ['no items', { items: [] }, 'items=[0 items]'],
    ['plain values', { a: 1, b: false, c: null, d: undefined }, 'a=1, b=false, c=null, d=undefined'],
    ['nested objects are never expanded', { options: { password: 'hunter2', depth: 3 } }, 'options={...}'],
  ])('%s', (_name, args, expected) => {
    expect(summarizeArgs(args)).toBe(expected);
  });

  it('cuts a long summary to 217 characters and "..."', () => {
    const args = Object.fromEntries(Array.from({ length: 20 }, (_, i) => [`key${String(i).padStart(2, '0')}`, 'v'.repeat(20)]));
    const summary = summarizeArgs(args);
    expect(summary).toHaveLength(220);
    expect(summary.endsWith('...')).toBe(true);
  });
});

describe('error summary', () => {
  it.each<[string, string, string]>([
    [
      'an address followed by a colon and a path',
      'fatal: unable to access https://example.test/org/repo.git: /home/user/project/file',
      'fatal: unable to access [redacted] [redacted]',
    ],
    ['a path at the start', '/srv/repo/x is locked', ' [redacted] is locked'],
    ['a drive-letter path', "cannot open C:\\Users\\me\\repo 'x'", "cannot open [redacted] 'x'"],
    ['an e-mail address', 'rejected for Dev.Person@Example.ORG today', 'rejected for [redacted] today'],
    ['a token', 'bad credential ghp_abcdefgh12345678 used', 'bad credential [secret] used'],
    ['a bearer header', 'header was bearer abcdefghijklmnop', 'header was Bearer [secret]'],
    ['a one-segment path stays', 'missing /tmp here', 'missing /tmp here'],
  ])('%s', (_name, text, expected) => {
    expect(summarizeError(text)).toBe(expected);
  });

  it('reads the message of an error object', () => {
    expect(summarizeError(new Error('see https://x.test/a'))).toBe('see [redacted]');
  });
});

describe('command log', () => {
  it('logs a changing command with its summary and result, and keeps secrets out', async () => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_git_push', () => ({ ok: true }));
    await expect(callCommand('rpc_git_push', { repoId: 'r1', token: 'hunter2-secret' })).resolves.toEqual({ ok: true });
    const [entry] = useCommandLogStore.getState().entries;
    expect(entry).toMatchObject({ command: 'rpc_git_push', result: 'success', argsSummary: 'repoId=r1, token=[secret]' });
    expect(entry.durationMs).toBeGreaterThanOrEqual(0);
    expect(JSON.stringify(useCommandLogStore.getState().entries)).not.toContain('hunter2');
  });

  it('sends {} when called without arguments', async () => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_repo_init', () => null);
    await callCommand('rpc_repo_init');
    expect(bridge.calls).toEqual([{ name: 'rpc_repo_init', args: {} }]);
  });

  it.each([
    'rpc_apply_patch',
    'rpc_run_proposed_action',
    'rpc_hooks_set_enabled',
    'rpc_hooks_install_sample',
    'rpc_hooks_manage_pre_commit',
    'rpc_policy_set',
    'rpc_maintenance_run',
    'rpc_pr_merge',
  ])('logs %s, which changes a repository or its settings', async (command) => {
    const bridge = installFakeBridge();
    bridge.reply(command, () => null);
    await callCommand(command, { repoId: 'r1' });
    expect(useCommandLogStore.getState().entries.map((entry) => entry.command)).toEqual([command]);
  });

  it.each(['rpc_repo_get_status', 'subscribe_status', 'subscribe_anything_new', 'rpc_credentials_save'])(
    'does not log %s, and passes its failure on unchanged',
    async (command) => {
      const bridge = installFakeBridge();
      bridge.reply(command, () => {
        throw 'GIT.REPO.OPEN_FAILED: no such repository';
      });
      await expect(callCommand(command, { repoId: 'r1' })).rejects.toBe('GIT.REPO.OPEN_FAILED: no such repository');
      expect(useCommandLogStore.getState().entries).toEqual([]);
    },
  );

  it('records a failure with its scrubbed summary and rejects with the value unchanged', async () => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_git_fetch', () => {
      throw "fatal: unable to access 'https://user@example.test/r.git/': Failed";
    });
    await expect(callCommand('rpc_git_fetch', { repoId: 'r1' })).rejects.toBe("fatal: unable to access 'https://user@example.test/r.git/': Failed");
    expect(useCommandLogStore.getState().entries[0]).toMatchObject({
      result: 'error',
      errorSummary: "fatal: unable to access '[redacted]': Failed",
    });
  });

  it('hands a failed service call on as a CommandError with its code, message and reason', async () => {
    const bridge = installFakeBridge();
    const message = "fatal: unable to access 'https://user@example.test/r.git/': Could not resolve host";
    bridge.reply('rpc_git_fetch', () => {
      throw { code: 'Internal', message, reason: 'NETWORK' };
    });
    const error = await callCommand('rpc_git_fetch', { repoId: 'r1' }).catch((thrown: unknown) => thrown);
    expect(error).toBeInstanceOf(CommandError);
    expect(error).toMatchObject({ code: 'Internal', message, reason: 'NETWORK' });
    // Callers that show String(error) show what the service said, nothing more.
    expect(String(error)).toBe(message);
    expect(useCommandLogStore.getState().entries[0].errorSummary).toBe("fatal: unable to access '[redacted]': Could not resolve host");
    bridge.reply('rpc_git_fetch', () => {
      throw { code: 'NotFound', message: 'repo', reason: null };
    });
    await expect(callCommand('rpc_git_fetch', { repoId: 'r1' })).rejects.toMatchObject({ code: 'NotFound', reason: null });
  });

  it('keeps 100 entries: the 101st call drops the oldest, and finishing a dropped entry changes nothing', () => {
    const log = useCommandLogStore.getState();
    const first = log.recordStart('rpc_stage', { repoId: 'first' });
    for (let i = 0; i < COMMAND_LOG_LIMIT; i++) log.recordStart('rpc_stage', { repoId: `r${i}` });
    const entries = useCommandLogStore.getState().entries;
    expect(entries).toHaveLength(COMMAND_LOG_LIMIT);
    expect(entries.some((entry) => entry.id === first)).toBe(false);
    expect(entries[0].argsSummary).toBe(`repoId=r${COMMAND_LOG_LIMIT - 1}`);
    log.recordFinish(first, 'error', 'late');
    expect(useCommandLogStore.getState().entries).toBe(entries);
  });

  it('turns a missing bridge into the bridge-unavailable error and logs the shell failure', async () => {
    const failure = callCommand('rpc_stage', { repoId: 'r1' });
    await expect(failure).rejects.toThrow(BRIDGE_UNAVAILABLE_MESSAGE);
    await failure.catch((error: unknown) => expect(isBridgeUnavailableError(error)).toBe(true));
    expect(useCommandLogStore.getState().entries[0]).toMatchObject({ result: 'error' });
    expect(useCommandLogStore.getState().entries[0].errorSummary).toContain("reading 'invoke'");
  });
});

describe('isBridgeUnavailableError', () => {
  it.each<[unknown, boolean]>([
    [BRIDGE_UNAVAILABLE_MESSAGE, true],
    [new Error('window.__OSTREL_BRIDGE__ is undefined'), true],
    [new TypeError("Cannot read properties of undefined (reading 'invoke')"), true],
    ['Cannot read properties of undefined (reading "invoke")', true],
    ['', false],
    [{ code: 5 }, false],
    ['fatal: not a git repository', false],
  ])('%s -> %s', (error, expected) => {
    expect(isBridgeUnavailableError(error)).toBe(expected);
  });
});
