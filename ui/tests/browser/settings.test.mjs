// The settings mode in headless Chromium on ui/dist, with a scripted bridge standing in for the
// application and the shell: every section in light, dark and Arabic, switches that move only on
// the backend's word, language and theme persistence, font packs against the system's fonts,
// agent hosts, the updater's progress and the clipboard.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdirSync } from 'node:fs';
import { after, before, describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, browserSuite, catalogueText, eventually, settled } from './browser.mjs';
import { callsNamed, clearCalls, emitEvent, installScriptedBridge, setAnswer } from './frameBridge.mjs';
import { startPageServer } from './server.mjs';

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/settings', import.meta.url));
mkdirSync(shots, { recursive: true });
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

const suite = browserSuite({ app: dist });

const SECTIONS = ['general', 'appearance', 'integrations', 'ai', 'agents', 'about'];
const layout = (section) => JSON.stringify({ state: { activeMode: 'settings', activeSettingsTab: section }, version: 0 });

const BASE_ANSWERS = {
  mcp_pending_agent_proposals: [],
  rpc_system_get_health: { telemetry_enabled: false },
  mcp_detect_hosts: [],
  rpc_agent_mcp_get_runtime: { serverStatus: 'read_only', serverMessage: 'MCP sidecar is bundled.', policy: {}, sessions: [], auditEvents: [] },
  rpc_ai_get_config: { default_provider: 'openai', configured_providers: [] },
};

// The shell's updater names answer from the same table as the commands (the shared scripted
// bridge answers every "shell:" name with nothing).
async function scriptShellUpdater(page) {
  await page.addInitScript(() => {
    const invoke = window.__OSTREL_BRIDGE__.invoke;
    window.__OSTREL_BRIDGE__.invoke = (name, args) => {
      if (!name.startsWith('shell:updater_')) return invoke(name, args);
      window.__bridgeCalls.push({ name, args });
      const answer = window.__answers[name];
      if (answer && typeof answer === 'object' && 'reject' in answer) return Promise.reject(answer.reject);
      if (name === 'shell:updater_download_and_install') {
        for (const event of window.__updaterEvents ?? []) window.__listeners['updater:progress']?.forEach((handler) => handler(event));
      }
      return Promise.resolve(answer === undefined ? null : JSON.parse(JSON.stringify(answer)));
    };
  });
}

async function start({ section = 'general', answers = {}, colorScheme = 'light', query = '', storage = {}, permissions } = {}) {
  const session = await suite.open({ storage: { 'ostrel-layout': layout(section), ...storage }, colorScheme });
  if (permissions) await session.context.grantPermissions(permissions, { origin: suite.app.origin });
  await installScriptedBridge(session.page, { ...BASE_ANSWERS, ...answers });
  await scriptShellUpdater(session.page);
  await session.page.goto(`${suite.app.origin}/${query}`);
  await session.page.locator(`[data-section="${section}"]`).waitFor();
  return session;
}

describe('settings sections', () => {
  for (const [scheme, query] of [
    ['light', ''],
    ['dark', ''],
    ['light', '?locale=ar'],
  ]) {
    it(`every section draws (${scheme}${query ? ', ar' : ''})`, async () => {
      const { page } = await start({ colorScheme: scheme, query });
      for (const [index, section] of SECTIONS.entries()) {
        // The side panel's section list is the only navigation.
        await page.locator('[data-testid="side-panel"] nav button').nth(index).click();
        await page.locator(`[data-section="${section}"]`).waitFor();
        await settled(page);
        await page.screenshot({ path: `${shots}/${section}-${scheme}${query ? '-ar' : ''}.png`, fullPage: false });
      }
      if (query) assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
    });
  }
});

const switchState = (page, testId) => page.getByTestId(testId).getAttribute('aria-checked');

describe('general', () => {
  it('the telemetry switch shows what the backend reports after the change', async () => {
    const { page } = await start({ answers: { rpc_system_set_telemetry: null } });
    const toggle = page.getByTestId('settings-telemetry-switch');
    await page.waitForFunction(() => !document.querySelector('[data-testid="settings-telemetry-switch"]').disabled);
    assert.equal(await switchState(page, 'settings-telemetry-switch'), 'false');
    // The backend keeps the preference off: the switch stays off.
    await clearCalls(page);
    await toggle.click();
    await page.waitForFunction(() => window.__bridgeCalls.filter((call) => call.name === 'rpc_system_get_health').length === 1);
    await page.waitForFunction(() => !document.querySelector('[data-testid="settings-telemetry-switch"]').disabled);
    assert.equal(await switchState(page, 'settings-telemetry-switch'), 'false');
    assert.deepEqual(
      (await callsNamed(page, 'rpc_system_set_telemetry')).map((call) => call.args),
      [{ enabled: true }],
    );
    // Now it reports on.
    await setAnswer(page, 'rpc_system_get_health', { telemetry_enabled: true });
    await toggle.click();
    await page.waitForFunction(() => document.querySelector('[data-testid="settings-telemetry-switch"]').getAttribute('aria-checked') === 'true');
    // A failing backend: the text shows and the switch keeps its value.
    await setAnswer(page, 'rpc_system_set_telemetry', { reject: 'telemetry.json is not writable' });
    await toggle.click();
    await page.getByTestId('settings-telemetry-error').waitFor();
    assert.equal(await page.getByTestId('settings-telemetry-error').innerText(), 'telemetry.json is not writable');
    assert.equal(await switchState(page, 'settings-telemetry-switch'), 'true');
  });

  it('language ar then de; theme nord survives a reload from the first paint', async () => {
    const { page } = await start();
    const select = page.getByLabel('Language', { exact: true });
    await select.selectOption('ar');
    await page.waitForFunction(() => document.documentElement.dir === 'rtl');
    assert.equal(await page.evaluate(() => localStorage.getItem('ostrel.locale')), 'ar');
    await page.getByLabel(catalogueText('ar', 'settings.general.language.aria'), { exact: true }).selectOption('de');
    await page.waitForFunction(() => document.documentElement.dir === 'ltr');
    assert.equal(await page.evaluate(() => localStorage.getItem('ostrel.locale')), 'de');
    await page.locator('[data-testid="side-panel"] nav button').nth(1).click();
    await page.getByTestId('theme-nord').click();
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'nord');
    await page.addInitScript(() => {
      document.addEventListener('DOMContentLoaded', () => (window.__firstTheme = document.documentElement.dataset.theme), { once: true });
    });
    await page.reload();
    await page.locator('[data-section="appearance"]').waitFor();
    assert.equal(await page.evaluate(() => window.__firstTheme), 'nord');
    assert.equal(await page.getByTestId('theme-nord').getAttribute('aria-pressed'), 'true');
  });
});

function systemHasFont(family) {
  try {
    return execFileSync('fc-list', [':', 'family'], { encoding: 'utf8' })
      .split('\n')
      .some((line) => line.split(',').includes(family));
  } catch {
    return false;
  }
}

describe('font packs', () => {
  for (const [id, family, system] of [
    ['cjk', 'AureaCJK', 'Noto Sans CJK SC'],
    ['emoji', 'AureaEmoji', 'Noto Color Emoji'],
  ]) {
    const present = systemHasFont(system);
    it(`${id}: download ${present ? 'loads the system face' : 'is refused without the system face'}, remove undoes it`, async () => {
      const { page } = await start({ section: 'appearance' });
      const status = page.getByTestId(`font-pack-status-${id}`);
      await page.getByTestId(`font-pack-action-${id}`).click();
      if (present) {
        await page.waitForFunction((pack) => document.querySelector(`[data-testid="font-pack-status-${pack}"]`).textContent === 'Installed', id);
        assert.equal(await page.evaluate((name) => document.fonts.check(`16px "${name}"`), family), true);
        assert.equal(await page.locator(`style#font-pack-style-${id}`).count(), 1);
        assert.equal(await page.evaluate(() => localStorage.getItem('ostrel.fontPacks')), JSON.stringify([id]));
        await page.reload();
        await page.waitForFunction((pack) => document.querySelector(`[data-testid="font-pack-status-${pack}"]`)?.textContent === 'Installed', id);
        assert.equal(await page.locator(`style#font-pack-style-${id}`).count(), 1);
        await page.getByTestId(`font-pack-action-${id}`).click();
        await page.waitForFunction((pack) => document.querySelector(`[data-testid="font-pack-status-${pack}"]`).textContent === 'Not installed', id);
      } else {
        await page.getByTestId('font-pack-error').waitFor();
        assert.match(await page.getByTestId('font-pack-error').innerText(), new RegExp(`^Unable to manage font packs: .*${system}`));
        assert.equal(await status.innerText(), 'Not installed');
        assert.equal(await page.evaluate(() => localStorage.getItem('ostrel.fontPacks')), null);
      }
      assert.equal(await page.locator(`style#font-pack-style-${id}`).count(), 0);
      assert.equal(await page.evaluate((attribute) => document.documentElement.hasAttribute(attribute), `data-font-pack-${id}`), false);
      await page.screenshot({ path: `${shots}/font-packs-${id}.png` });
    });
  }

  for (const locale of ['ja', 'ar']) {
    it(`names and describes the packs in ${locale}`, async () => {
      const { page } = await start({ section: 'appearance', query: `?locale=${locale}` });
      for (const id of ['cjk', 'emoji']) {
        const row = page.locator(`[data-font-pack="${id}"]`);
        await row.getByText(catalogueText(locale, `app.fontPacks.${id}`), { exact: true }).waitFor();
        await row.getByText(catalogueText(locale, `app.fontPacks.${id}.description`), { exact: true }).waitFor();
      }
      await page.getByTestId('settings-font-packs').screenshot({ path: `${shots}/font-packs-${locale}.png` });
    });
  }
});

describe('agents', () => {
  const host = { id: 'claude-code', name: 'Claude Code', config_path: '/home/u/.claude.json', installed: true, connected: false };

  it('adds a host, reports a refused one, and the demo proposal reaches no command', async () => {
    const { page } = await start({
      section: 'agents',
      answers: {
        mcp_detect_hosts: [host, { ...host, id: 'cursor', name: 'Cursor', config_path: '/home/u/.cursor/mcp.json' }],
        mcp_connect_host: { reject: 'Config at /home/u/.cursor/mcp.json is not valid JSON' },
      },
    });
    const chip = (id) => page.locator(`[data-host="${id}"]`);
    await chip('cursor').getByRole('button', { name: 'Add Ostrel' }).click();
    await page.getByText('Could not connect Cursor: Config at /home/u/.cursor/mcp.json is not valid JSON').waitFor();
    assert.equal(await chip('cursor').getAttribute('data-host-state'), 'connect');
    await setAnswer(page, 'mcp_connect_host', { config_path: '/home/u/.claude.json', backed_up: true });
    await setAnswer(page, 'mcp_detect_hosts', [{ ...host, connected: true }]);
    await chip('claude-code').getByRole('button', { name: 'Add Ostrel' }).click();
    await page
      .getByText('Ostrel added to Claude Code. Restart it to load the connection. Config: /home/u/.claude.json (previous config backed up next to it)')
      .waitFor();
    await page.waitForFunction(() => document.querySelector('[data-host="claude-code"]')?.dataset.hostState === 'connected');
    assert.deepEqual(
      (await callsNamed(page, 'mcp_connect_host')).map((call) => call.args),
      [{ hostId: 'cursor' }, { hostId: 'claude-code' }],
    );

    await page.getByRole('button', { name: 'Test connection' }).click();
    assert.equal(await page.getByTestId('mcp-test-result').innerText(), 'MCP sidecar bundled · read tools and approved proposals: MCP sidecar is bundled.');

    await clearCalls(page);
    await page.getByRole('button', { name: 'Try it: simulate an agent proposal' }).click();
    const card = page.getByTestId('agent-proposal-card');
    await card.waitFor();
    await page.screenshot({ path: `${shots}/agents-demo-card.png` });
    // With no repository open the demo can only be declined; neither way reaches the application.
    assert.equal(await card.getByTestId('agent-approve').isDisabled(), true);
    await card.getByRole('button', { name: 'Cancel' }).click();
    await card.waitFor({ state: 'detached' });
    const calls = await page.evaluate(() => window.__bridgeCalls.map((call) => call.name));
    assert.deepEqual(
      calls.filter((name) => name !== 'mcp_pending_agent_proposals'),
      [],
    );
  });

  it('the guide opens through the shell opener', async () => {
    const { page } = await start({ section: 'agents' });
    await page.getByRole('button', { name: /Read the public MCP guide/ }).click();
    await page.waitForFunction(() => window.__bridgeCalls.some((call) => call.name === 'shell:open_url'));
    assert.deepEqual(
      (await callsNamed(page, 'shell:open_url')).map((call) => call.args),
      [{ url: 'https://ostrel.app/guides/mcp' }],
    );
  });
});

describe('about', () => {
  it('check, then install with progress; release notes stay text', async () => {
    const { page } = await start({
      section: 'about',
      answers: {
        'shell:updater_check': { version: '0.2.0', currentVersion: '0.1.0', date: '2026-12-01', body: '<img src=x onerror="window.__pwned=1">' },
        'shell:updater_download_and_install': { version: '0.2.0' },
      },
    });
    assert.equal(await page.getByTestId('settings-update-version').innerText(), 'Current: 0.1.0');
    await page.getByRole('button', { name: 'Check signed desktop update' }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid="settings-update-version"]').textContent === 'Ready: 0.2.0');
    assert.equal(await page.getByTestId('settings-update-notes').innerText(), '<img src=x onerror="window.__pwned=1">');
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    await page.evaluate(
      () =>
        (window.__updaterEvents = [
          { event: 'started', contentLength: 100 },
          { event: 'progress', chunkLength: 60 },
          { event: 'progress', chunkLength: 90 },
          { event: 'finished' },
        ]),
    );
    await page.getByRole('button', { name: 'Install signed update' }).click();
    await page.getByTestId('settings-update-downloaded').waitFor();
    assert.equal(await page.getByTestId('settings-update-downloaded').innerText(), 'Downloaded 150 bytes of 100.');
    assert.equal(
      await page.getByTestId('settings-update-message').innerText(),
      'Signed update installed. On Windows the app may close while the installer finishes.',
    );
    assert.deepEqual(
      (await callsNamed(page, 'shell:updater_')).map((call) => [call.name, call.args]),
      [
        ['shell:updater_check', { headers: { 'X-Ostrel-Update-Channel': 'beta' }, timeout: 30000 }],
        ['shell:updater_download_and_install', { headers: { 'X-Ostrel-Update-Channel': 'beta' }, timeout: 120000 }],
      ],
    );
    await page.screenshot({ path: `${shots}/about-updated.png` });
  });

  it('a refused shell operation shows the fixed sentence', async () => {
    const { page } = await start({ section: 'about', answers: { 'shell:updater_check': { reject: 'Shell operation shell:updater_check is not allowed' } } });
    await page.getByRole('button', { name: 'Check signed desktop update' }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid="settings-update-message"]').textContent.startsWith('The signed updater works only'));
  });

  it('copies the diagnostics and the feedback package to the clipboard', async () => {
    const { page } = await start({ section: 'about', permissions: ['clipboard-read', 'clipboard-write'] });
    await page.getByRole('button', { name: 'Copy diagnostics' }).click();
    await page.getByTestId('settings-diagnostics-copy').waitFor();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'Ostrel 0.1.0\nStage: BETA\nEngine: KESTRON 1.0\nChannel: beta');
    await page.getByPlaceholder(/What happened/).fill('The log froze');
    await page.getByRole('button', { name: 'Copy feedback package' }).click();
    await page.getByTestId('settings-feedback-copy').waitFor();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(copied, /^Ostrel Beta Feedback\n\nCategory: bug\nContact: not provided\n\nMessage:\nThe log froze\n/);
    assert.ok(copied.endsWith('Diagnostics:\nnot included'));
    assert.equal(await page.getByRole('button', { name: 'Send feedback' }).isDisabled(), true);
  });
});

// A loopback feedback service that records what it is sent; the page's policy lists it in
// connect-src, as the policy generator does for a configured feedback address.
async function startFeedbackServer() {
  const received = [];
  let reply = { status: 201, body: JSON.stringify({ id: 'T-42', message: 'Thanks, <b>beta</b> tester.' }) };
  const server = createServer((request, response) => {
    const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': 'content-type', 'Access-Control-Allow-Methods': 'POST' };
    if (request.method === 'OPTIONS') {
      response.writeHead(204, cors);
      response.end();
      return;
    }
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      received.push({ method: request.method, path: request.url, type: request.headers['content-type'], body: JSON.parse(body) });
      response.writeHead(reply.status, { ...cors, 'Content-Type': 'application/json' });
      response.end(reply.body);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    received,
    answer: (next) => (reply = next),
    close: () =>
      new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
      }),
  };
}

describe('feedback to a configured service', () => {
  const harnessDist = fileURLToPath(new URL('../../build/harness', import.meta.url));
  let feedback;
  let harness;
  before(async () => {
    feedback = await startFeedbackServer();
    harness = await startPageServer(harnessDist, {
      policyTransform: (text) => text.replace(/connect-src([^;]*)/, (_whole, sources) => `connect-src${sources} ${feedback.origin}`),
    });
  });
  after(async () => {
    await harness?.close();
    await feedback?.close();
  });

  it('sends the message, with the summary only when asked, and reports the ticket; a closed port says so', async () => {
    const session = await suite.open({});
    const { page } = session;
    await page.goto(`${harness.origin}/?sheet=settings-feedback&feedback=${encodeURIComponent(`${feedback.origin}/`)}`);
    await page.locator('[data-section="about"]').waitFor();
    await page.getByText('Remote inbox ready').waitFor();
    await page.getByPlaceholder(/What happened/).fill('  Push hung  ');
    await page.getByRole('button', { name: 'Send feedback' }).click();
    await page.getByTestId('settings-feedback-result').waitFor();
    assert.equal(await page.getByTestId('settings-feedback-result').innerText(), 'Thanks, <b>beta</b> tester. Ticket: T-42');
    await page.getByLabel(/Include diagnostics summary/).check();
    await page.locator('select').first().selectOption('idea');
    await page.getByRole('textbox', { name: 'Email optional' }).fill(' ada@example.com ');
    await page.getByRole('button', { name: 'Send feedback' }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid="settings-feedback-result"]') !== null);
    await eventually(
      () => feedback.received.length,
      (count) => count >= 2,
    );
    assert.deepEqual(
      feedback.received.map(({ method, path, type }) => [method, path, type]),
      [
        ['POST', '/v1/feedback', 'application/json'],
        ['POST', '/v1/feedback', 'application/json'],
      ],
    );
    assert.deepEqual(feedback.received[0].body, { category: 'bug', message: 'Push hung', contact_email: null, diagnostics_summary: null });
    const summary = feedback.received[1].body.diagnostics_summary;
    assert.deepEqual(Object.keys(summary), ['appName', 'appVersion', 'stage', 'channel', 'platform', 'uiLanguage']);
    assert.equal(summary.appVersion, '0.1.0');
    assert.equal(feedback.received[1].body.contact_email, 'ada@example.com');
    assert.equal(feedback.received[1].body.category, 'idea');

    feedback.answer({ status: 500, body: JSON.stringify({ error: { code: 'privacy_violation', message: 'Remove the path.' } }) });
    await page.getByRole('button', { name: 'Send feedback' }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid="settings-feedback-result"]').textContent === 'Remove the path.');
    await page.screenshot({ path: `${shots}/feedback-sent.png` });

    await feedback.close();
    await page.getByRole('button', { name: 'Send feedback' }).click();
    await page.waitForFunction(
      () =>
        document.querySelector('[data-testid="settings-feedback-result"]').textContent ===
        'Feedback server is not reachable. Copy the feedback package instead.',
    );
    feedback = undefined;
  });
});
