import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import AboutSettings from '../../src/settings/about/AboutSettings';
import { APP_INFO, diagnosticsText } from '../../src/settings/about/appInfo';
import {
  buildFeedbackPackage,
  containsSensitiveKeys,
  diagnosticsSummary,
  PRIVACY_NOTE,
  sendFeedback,
  type FeedbackRequest,
} from '../../src/settings/about/feedback';
import {
  bridgeShellUpdater,
  createSignedUpdater,
  downloadPercent,
  UPDATER_NEEDS_DESKTOP,
  type ProgressEvent,
  type ShellUpdater,
} from '../../src/settings/about/signedUpdater';
import { installFakeBridge, type FakeBridge } from './fakeBridge';
import { renderSettings } from './settingsRender';

const update = { version: '0.2.0', currentVersion: '0.1.0', date: '2026-12-01T10:00:00Z', body: 'Fixes <b>things</b>' };

/** A shell updater that finds `found` and plays `events` while installing. */
function fakeShell({
  found = update as typeof update | null,
  events = [] as ProgressEvent[],
  checkError,
  installError,
}: { found?: typeof update | null; events?: ProgressEvent[]; checkError?: unknown; installError?: unknown } = {}) {
  const seen: Array<{ op: string; options: unknown }> = [];
  const shell: ShellUpdater = {
    async check(options) {
      seen.push({ op: 'check', options });
      if (checkError !== undefined) throw checkError;
      return found;
    },
    async downloadAndInstall(options, onEvent) {
      seen.push({ op: 'install', options });
      for (const event of events) onEvent(event);
      if (installError !== undefined) throw installError;
    },
  };
  return { shell, seen };
}

describe('build identity', () => {
  it('the page shows the version the shell compiles in', () => {
    const header = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '../../desktop/version/version.h'), 'utf8');
    expect(header).toContain(`kAppVersion = "${APP_INFO.version}"`);
    expect(APP_INFO.version).toBe('0.1.0');
    expect(diagnosticsText()).toBe('Ostrel 0.1.0\nStage: BETA\nEngine: KESTRON 1.0\nChannel: beta');
  });
});

describe('signed updater', () => {
  it('maps a check: available, up to date, failures', async () => {
    const available = await createSignedUpdater(fakeShell().shell).checkForSignedUpdate();
    expect(available).toEqual({
      status: 'available',
      version: '0.2.0',
      currentVersion: '0.1.0',
      date: update.date,
      notes: update.body,
      message: 'Signed desktop update 0.2.0 is available.',
    });
    expect((await createSignedUpdater(fakeShell({ found: null }).shell).checkForSignedUpdate()).message).toBe(
      'No signed desktop update is available for this channel.',
    );
    for (const [error, message] of [
      ['The Ostrel desktop bridge is not available, so this command could not reach the application.', UPDATER_NEEDS_DESKTOP],
      ['Shell operation shell:updater_check is not allowed', UPDATER_NEEDS_DESKTOP],
      ['Permission denied', UPDATER_NEEDS_DESKTOP],
      ['signature does not verify', 'signature does not verify'],
      ['', 'Native update check failed.'],
    ]) {
      const result = await createSignedUpdater(fakeShell({ checkError: error }).shell).checkForSignedUpdate();
      expect(result).toMatchObject({ status: 'unavailable', version: null, message });
    }
  });

  it('sends the channel header and the time-outs', async () => {
    const { shell, seen } = fakeShell({ events: [{ event: 'finished' }] });
    const updater = createSignedUpdater(shell);
    await updater.checkForSignedUpdate();
    await updater.installSignedUpdate(undefined, () => {});
    expect(seen).toEqual([
      { op: 'check', options: { headers: { 'X-Ostrel-Update-Channel': 'beta' }, timeout: 30000 } },
      { op: 'install', options: { headers: { 'X-Ostrel-Update-Channel': 'beta' }, timeout: 120000 } },
    ]);
  });

  it('install counts the pieces and reuses the update the check found', async () => {
    const events: ProgressEvent[] = [
      { event: 'started', contentLength: 100 },
      { event: 'progress', chunkLength: 60 },
      { event: 'progress', chunkLength: 90 },
      { event: 'finished' },
    ];
    const { shell, seen } = fakeShell({ events });
    const updater = createSignedUpdater(shell);
    await updater.checkForSignedUpdate();
    const reports: Array<[number, number | null, string]> = [];
    const result = await updater.installSignedUpdate('beta', (report) => reports.push([report.downloadedBytes, report.contentLength, report.event]));
    expect(reports).toEqual([
      [0, 100, 'started'],
      [60, 100, 'progress'],
      [150, 100, 'progress'],
      [150, 100, 'finished'],
    ]);
    expect(result).toMatchObject({ status: 'installed', version: '0.2.0', downloadedBytes: 150, contentLength: 100 });
    expect(downloadPercent(result)).toBe(100);
    expect(seen.map((entry) => entry.op)).toEqual(['check', 'install']);
  });

  it.each([
    [
      'nothing found',
      { found: null },
      { status: 'up_to_date', version: null, downloadedBytes: 0, contentLength: null, message: 'No signed desktop update is available to install.' },
      ['check'],
    ],
    [
      'found, then refused',
      {
        installError: 'refusing to replace a build tree',
        events: [{ event: 'started' } as ProgressEvent, { event: 'progress', chunkLength: 10 } as ProgressEvent],
      },
      { status: 'failed', version: '0.2.0', downloadedBytes: 10, contentLength: null, message: 'refusing to replace a build tree' },
      ['check', 'install'],
    ],
  ])('install without a check: %s', async (_name, options, expected, ops) => {
    const { shell, seen } = fakeShell(options);
    const result = await createSignedUpdater(shell).installSignedUpdate(undefined, () => {});
    expect(result).toEqual(expected);
    expect(seen.map((entry) => entry.op)).toEqual(ops);
  });

  it('a failed check drops the earlier update', async () => {
    let fail = false;
    const seen: string[] = [];
    const updater = createSignedUpdater({
      async check() {
        seen.push('check');
        if (fail) throw 'offline';
        return update;
      },
      async downloadAndInstall() {
        seen.push('install');
      },
    });
    await updater.checkForSignedUpdate();
    fail = true;
    await updater.checkForSignedUpdate();
    expect((await updater.installSignedUpdate(undefined, () => {})).status).toBe('up_to_date');
    expect(seen).toEqual(['check', 'check', 'check']);
  });

  it.each([
    [{ downloadedBytes: 50, contentLength: 200 }, 25],
    [{ downloadedBytes: 150, contentLength: 100 }, 100],
    [{ downloadedBytes: 1, contentLength: 3 }, 33],
    [{ downloadedBytes: 10, contentLength: null }, null],
    [{ downloadedBytes: 10, contentLength: 0 }, null],
  ])('percent of %j is %s', (report, percent) => {
    expect(downloadPercent(report)).toBe(percent);
  });
});

describe('updater over the bridge', () => {
  let bridge: FakeBridge;
  beforeEach(() => {
    bridge = installFakeBridge();
  });

  it('plays the shell progress events into the section, capped at 100 %', async () => {
    bridge.reply('shell:updater_check', () => update);
    bridge.reply('shell:updater_download_and_install', () => {
      bridge.emit('updater:progress', { event: 'started', contentLength: 100 });
      bridge.emit('updater:progress', { event: 'progress', chunkLength: 150 });
      return new Promise((resolve) => setTimeout(() => resolve({ version: '0.2.0' }), 20));
    });
    renderSettings(<AboutSettings updater={createSignedUpdater(bridgeShellUpdater())} feedbackAddress="" />);
    fireEvent.click(screen.getByText('Check signed desktop update'));
    await waitFor(() => expect(screen.getByTestId('settings-update-version').textContent).toBe('Ready: 0.2.0'));
    expect(screen.getByTestId('settings-update-notes').textContent).toBe('Fixes <b>things</b>');
    fireEvent.click(screen.getByText('Install signed update'));
    await waitFor(() => expect(screen.getByTestId('settings-update-message').textContent).toBe('Downloading signed update: 100% (150/100 bytes).'));
    await waitFor(() => expect(screen.getByTestId('settings-update-downloaded').textContent).toBe('Downloaded 150 bytes of 100.'));
    expect(screen.getByTestId('settings-update-message').textContent).toBe(
      'Signed update installed. On Windows the app may close while the installer finishes.',
    );
    expect(bridge.calls.map((call) => call.name)).toEqual(['shell:updater_check', 'shell:updater_download_and_install']);
  });

  it('without a bridge the check says the desktop app is needed', async () => {
    delete window.__OSTREL_BRIDGE__;
    renderSettings(<AboutSettings updater={createSignedUpdater(bridgeShellUpdater())} feedbackAddress="" />, { bridge: false });
    screen.getByText('Current: 0.1.0');
    fireEvent.click(screen.getByText('Check signed desktop update'));
    await waitFor(() => expect(screen.getByTestId('settings-update-message').textContent).toBe(UPDATER_NEEDS_DESKTOP));
  });
});

describe('feedback', () => {
  const request = (patch: Partial<FeedbackRequest> = {}): FeedbackRequest => ({
    category: 'bug',
    message: '  The graph froze.  ',
    contactEmail: '',
    includeDiagnostics: false,
    diagnosticsSummary: diagnosticsSummary({ platform: 'Linux x86_64', language: 'de-DE' }),
    ...patch,
  });

  it.each([
    [null, false],
    ['repoPath', false],
    [{ appVersion: '1' }, false],
    [{ nested: [{ ok: 1 }, { filePath: 'x' }] }, true],
    [{ Branch: 'main' }, true],
    [{ meta: { authorName: 'x' } }, true],
    [[{ TOKEN: 1 }], true],
  ])('sensitive keys in %j: %s', (value, expected) => {
    expect(containsSensitiveKeys(value)).toBe(expected);
  });

  it('the package with no e-mail and diagnostics off, and with both', () => {
    const text = buildFeedbackPackage(request());
    expect(text.split('\n')).toEqual([
      'Ostrel Beta Feedback',
      '',
      'Category: bug',
      'Contact: not provided',
      '',
      'Message:',
      'The graph froze.',
      '',
      'Privacy:',
      PRIVACY_NOTE,
      '',
      'Diagnostics:',
      'not included',
    ]);
    const full = buildFeedbackPackage(request({ contactEmail: ' a@b.c ', includeDiagnostics: true }));
    expect(full).toContain('Contact: a@b.c\n');
    expect(full.endsWith(`Diagnostics:\n${JSON.stringify(diagnosticsSummary({ platform: 'Linux x86_64', language: 'de-DE' }), null, 2)}`)).toBe(true);
    expect(diagnosticsSummary({ platform: '', language: '' })).toMatchObject({
      platform: 'unknown',
      uiLanguage: 'unknown',
      appVersion: '0.1.0',
      channel: 'beta',
    });
  });

  type Reply = { status: number; body: string } | 'network';
  const fetchWith = (reply: Reply, seen: Array<{ url: string; init: RequestInit }> = []) =>
    (async (url: string, init: RequestInit) => {
      seen.push({ url, init });
      if (reply === 'network') throw new TypeError('Failed to fetch');
      return new Response(reply.body, { status: reply.status });
    }) as unknown as typeof fetch;

  it.each<[string, Partial<FeedbackRequest>, string, Reply, object]>([
    [
      'blank message',
      { message: '   ' },
      'http://127.0.0.1:9',
      { status: 200, body: '' },
      { ok: false, code: 'empty_message', message: 'Write a short description before sending feedback.' },
    ],
    [
      'sensitive summary',
      { includeDiagnostics: true, diagnosticsSummary: { repoPath: '/x' } },
      'http://127.0.0.1:9',
      { status: 200, body: '' },
      { ok: false, code: 'privacy_violation', message: 'Automatic diagnostics contain repository-sensitive keys and were blocked.' },
    ],
    [
      'no address',
      {},
      '  ',
      { status: 200, body: '' },
      { ok: false, code: 'server_unavailable', message: 'Feedback server is not configured. Copy the feedback package instead.' },
    ],
    [
      'accepted with a ticket',
      {},
      'http://127.0.0.1:9/',
      { status: 201, body: '{"id":"T-7","message":"Thanks!"}' },
      { ok: true, id: 'T-7', message: 'Thanks!' },
    ],
    [
      'accepted without a body',
      {},
      'http://127.0.0.1:9',
      { status: 200, body: '' },
      { ok: true, id: 'feedback-received', message: 'Feedback received. Thank you for helping improve the beta.' },
    ],
    [
      'not JSON, refused',
      {},
      'http://127.0.0.1:9',
      { status: 502, body: '<html>bad gateway</html>' },
      { ok: false, code: 'server_unavailable', message: 'Feedback server rejected the request.' },
    ],
    [
      'refused for privacy',
      {},
      'http://127.0.0.1:9',
      { status: 500, body: '{"error":{"code":"privacy_violation","message":"No paths please."}}' },
      { ok: false, code: 'privacy_violation', message: 'No paths please.' },
    ],
    [
      'refused otherwise',
      {},
      'http://127.0.0.1:9',
      { status: 500, body: '{"error":{"code":"busy","message":"Try later."}}' },
      { ok: false, code: 'server_unavailable', message: 'Try later.' },
    ],
    [
      'closed port',
      {},
      'http://127.0.0.1:9',
      'network',
      { ok: false, code: 'server_unavailable', message: 'Feedback server is not reachable. Copy the feedback package instead.' },
    ],
  ])('send: %s', async (_name, patch, address, reply, expected) => {
    const seen: Array<{ url: string; init: RequestInit }> = [];
    expect(await sendFeedback(request(patch), { address, fetchImpl: fetchWith(reply, seen) })).toEqual(expected);
    const refusedEarly = ['blank message', 'sensitive summary', 'no address'].includes(_name);
    expect(seen.length).toBe(refusedEarly ? 0 : 1);
    if (!refusedEarly) {
      expect(seen[0].url).toBe('http://127.0.0.1:9/v1/feedback');
      expect(JSON.parse(String(seen[0].init.body))).toEqual({ category: 'bug', message: 'The graph froze.', contact_email: null, diagnostics_summary: null });
    }
  });
});

describe('clipboard lines', () => {
  const original = Object.getOwnPropertyDescriptor(navigator, 'clipboard');
  afterEach(() => {
    if (original) Object.defineProperty(navigator, 'clipboard', original);
    else delete (navigator as unknown as Record<string, unknown>).clipboard;
  });
  const withClipboard = (value: unknown) => Object.defineProperty(navigator, 'clipboard', { value, configurable: true });

  it.each([
    ['copied', { writeText: vi.fn(async () => {}) }, 'Diagnostics copied without repository data.'],
    [
      'failed',
      {
        writeText: vi.fn(async () => {
          throw new Error('denied');
        }),
      },
      'Unable to copy diagnostics from this runtime.',
    ],
    ['unavailable', undefined, 'Clipboard is unavailable in this runtime. Select and copy the diagnostics manually.'],
  ])('diagnostics: %s', async (_name, clipboard, line) => {
    withClipboard(clipboard);
    renderSettings(<AboutSettings updater={createSignedUpdater(fakeShell().shell)} feedbackAddress="" />);
    fireEvent.click(screen.getByText('Copy diagnostics'));
    await waitFor(() => expect(screen.getByTestId('settings-diagnostics-copy').textContent).toBe(line));
    if (clipboard) expect(clipboard.writeText).toHaveBeenCalledWith(diagnosticsText());
  });

  it('the feedback package is shown and copied; send needs an address', async () => {
    const clipboard = { writeText: vi.fn(async (_text: string) => {}) };
    withClipboard(clipboard);
    renderSettings(<AboutSettings updater={createSignedUpdater(fakeShell().shell)} feedbackAddress="" />);
    expect((screen.getByText('Copy feedback package') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByPlaceholderText(/What happened/), { target: { value: 'Slow log' } });
    expect((screen.getByText('Send feedback') as HTMLButtonElement).disabled).toBe(true);
    screen.getByText('Copy-only fallback');
    await act(async () => fireEvent.click(screen.getByText('Copy feedback package')));
    expect(clipboard.writeText.mock.calls[0][0]).toContain('Message:\nSlow log\n');
    expect((screen.getByLabelText('Manual feedback package') as HTMLTextAreaElement).value).toBe(clipboard.writeText.mock.calls[0][0]);
  });
});
