// The settings mode in headless Chromium on ui/dist, with a scripted bridge standing in for the
// application and the shell: every section in light, dark and Arabic, switches that move only on
// the backend's word, language and theme persistence, font packs against the system's fonts,
// agent hosts, the updater's progress and the clipboard.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { after, afterEach, before, describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launchBrowser, openPage } from './browser.mjs';
import { callsNamed, clearCalls, emitEvent, installScriptedBridge, setAnswer } from './frameBridge.mjs';
import { startPageServer } from './server.mjs';

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/settings', import.meta.url));
mkdirSync(shots, { recursive: true });
const it = (name, fn) => nodeIt(name, { timeout: 90_000 }, fn);

let browser;
let app;
let opened = [];

before(async () => {
  browser = await launchBrowser();
  app = await startPageServer(dist);
});
after(async () => {
  await browser?.close();
  await app?.close();
});
afterEach(async () => {
  for (const { context, violations, pageErrors } of opened) {
    await context.close();
    assert.deepEqual(violations, [], 'content security policy violations');
    assert.deepEqual(pageErrors, [], 'page errors');
  }
  opened = [];
});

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
  const session = await openPage(browser, { storage: { 'ostrel-layout': layout(section), ...storage }, colorScheme });
  opened.push(session);
  if (permissions) await session.context.grantPermissions(permissions, { origin: app.origin });
  await installScriptedBridge(session.page, { ...BASE_ANSWERS, ...answers });
  await scriptShellUpdater(session.page);
  await session.page.goto(`${app.origin}/${query}`);
  await session.page.locator(`[data-section="${section}"]`).waitFor();
  return session;
}

describe('settings sections', () => {
  for (const [scheme, query] of [['light', ''], ['dark', ''], ['light', '?locale=ar']]) {
    it(`every section draws (${scheme}${query ? ', ar' : ''})`, async () => {
      const { page } = await start({ colorScheme: scheme, query });
      for (const [index, section] of SECTIONS.entries()) {
        // The side panel's section list is the only navigation.
        await page.locator('[data-testid="side-panel"] nav button').nth(index).click();
        await page.locator(`[data-section="${section}"]`).waitFor();
        await page.waitForTimeout(150);
        await page.screenshot({ path: `${shots}/${section}-${scheme}${query ? '-ar' : ''}.png`, fullPage: false });
      }
      if (query) assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
    });
  }
});
