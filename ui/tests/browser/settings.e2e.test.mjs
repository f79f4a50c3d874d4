// The settings mode of the built page on the real core (through the relay): the telemetry switch
// against the gateway's file, the diagnostic bundle, agent host files in the temporary HOME, the
// demo proposal, and the AI section against a loopback provider and authorisation server. A
// private session bus with an unlocked keyring holds the saved secrets.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, realpathSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, join } from 'node:path';
import { after, before, describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS } from './browser.mjs';
import { HARNESS_MISSING, freePort, harnessProgram } from './relay.mjs';
import { CONVERGENCE_MS, eventually, makeRepo, useStack } from './relayPage.mjs';
import { startKeyring } from './secretService.mjs';

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const haveKeyring = ['dbus-daemon', 'gnome-keyring-daemon', 'dbus-send'].every((name) => spawnSync('sh', ['-c', `command -v ${name}`]).status === 0);
const skip = !harnessProgram() ? HARNESS_MISSING : !haveKeyring ? 'dbus-daemon and gnome-keyring are not installed' : false;
if (skip) console.log(`# ${skip}`);
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

const TOKEN = 'ghp-SETTINGS-e2e-token-5f3a91';
const LOCAL_KEY = 'sk-local-SECRET-77d1c2';
const EXCHANGED_KEY = 'sk-from-exchange-SECRET-4e1b';
const LOCAL_MODELS = ['llama3:8b', 'qwen2.5-coder:7b', 'mistral:latest'];
const CLIENT_ID = 'settings-e2e-client';

// A loopback local model server: the model list and the chat route, recording every request.
async function startLocalProvider() {
  const received = [];
  const server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      received.push({ method: request.method, path: request.url, authorization: request.headers.authorization ?? null, body });
      response.setHeader('Content-Type', 'application/json');
      if (request.method === 'GET' && request.url === '/api/tags') response.end(JSON.stringify({ models: LOCAL_MODELS.map((name) => ({ name })) }));
      else if (request.method === 'POST' && request.url === '/v1/chat/completions') response.end(JSON.stringify({ choices: [{ message: { content: 'OK' } }] }));
      else {
        response.statusCode = 404;
        response.end('{}');
      }
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    received,
    close: () =>
      new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
      }),
  };
}

const base64url = (data) => Buffer.from(data).toString('base64url');

// A loopback authorisation server: the authorize page checks the client, the redirect, the S256
// challenge and the state, then sends the browser to the callback on `callbackPort` (the engine's,
// moved off the product's fixed one so that suites side by side never meet); the token endpoint
// checks the verifier and answers the code grant and the key exchange.
async function startAuthServer(callbackPort) {
  const idToken = `${base64url('{"alg":"none"}')}.${base64url(JSON.stringify({ email: 'me@example.com', 'https://api.openai.com/auth': { organization_id: 'org-1' } }))}.`;
  const grants = [];
  let challenge = '';
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    if (request.method === 'GET' && url.pathname === '/oauth/authorize') {
      const q = url.searchParams;
      const ok =
        q.get('client_id') === CLIENT_ID &&
        q.get('redirect_uri') === `http://localhost:${callbackPort}/auth/callback` &&
        q.get('code_challenge_method') === 'S256' &&
        q.get('code_challenge')?.length === 43 &&
        q.get('state')?.startsWith('ostrel-');
      if (!ok) {
        response.writeHead(400);
        response.end();
        return;
      }
      challenge = q.get('code_challenge');
      response.writeHead(302, { Location: `${q.get('redirect_uri')}?code=the-code&state=${encodeURIComponent(q.get('state'))}` });
      response.end();
      return;
    }
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      const form = new URLSearchParams(body);
      grants.push(form.get('grant_type'));
      response.setHeader('Content-Type', 'application/json');
      const verified =
        createHash('sha256')
          .update(form.get('code_verifier') ?? '')
          .digest('base64url') === challenge;
      if (form.get('grant_type') === 'authorization_code' && form.get('code') === 'the-code' && verified && form.get('client_id') === CLIENT_ID) {
        response.end(JSON.stringify({ access_token: 'at-1', id_token: idToken, refresh_token: 'rt-1' }));
      } else if (
        form.get('grant_type') === 'urn:ietf:params:oauth:grant-type:token-exchange' &&
        form.get('subject_token') === idToken &&
        form.get('requested_token') === 'openai-api-key'
      ) {
        response.end(JSON.stringify({ data: { api_key: EXCHANGED_KEY } }));
      } else {
        response.statusCode = 400;
        response.end('{"error":"bad grant"}');
      }
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    callbackPort,
    grants,
    close: () =>
      new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
      }),
  };
}

/** Every regular file below `root` (path, bytes). */
function filesBelow(root, found = []) {
  for (const entry of readdirSync(root, { withFileTypes: true })) {
    const path = join(root, entry.name);
    if (entry.isDirectory()) filesBelow(path, found);
    else if (entry.isFile()) found.push(path);
  }
  return found;
}

let keyring;
let localProvider;
let authServer;
let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);
const consoleLines = [];

const layout = (section) => JSON.stringify({ state: { activeMode: 'settings', activeSettingsTab: section }, version: 0 });

async function open(section, { permissions } = {}) {
  const session = await stack.openPage({ storage: { 'ostrel-layout': layout(section) } }, async ({ page, context }) => {
    page.on('console', (message) => consoleLines.push(message.text()));
    if (permissions) await context.grantPermissions(permissions, { origin: stack.origin });
  });
  await session.page.goto(`${stack.origin}/`);
  await session.page.locator(`[data-section="${section}"]`).waitFor();
  return session.page;
}

const showSection = async (page, section) => {
  const index = ['general', 'appearance', 'integrations', 'ai', 'agents', 'about'].indexOf(section);
  await page.locator('[data-testid="side-panel"] nav button').nth(index).click();
  await page.locator(`[data-section="${section}"]`).waitFor();
};

const home = () => relay.env.HOME;

// Opens a repository through the picker as a person would.
async function openRepository(page, repo) {
  await page.getByTestId('repo-picker-trigger').click();
  await page.getByTestId('picker-path').fill(repo);
  await page.getByTestId('picker-submit').click();
  await page.waitForFunction((path) => document.querySelector('[data-testid="repo-picker-trigger"]')?.title === path, repo);
}

// Clicks `target`; a dialog that the health monitor raised for the new repository (it may come
// at any moment after the open) is dismissed first.
async function clickPastDialogs(page, target) {
  const deadline = Date.now() + CONVERGENCE_MS;
  for (;;) {
    if ((await page.locator('[data-modal-layer]').count()) > 0) await page.keyboard.press('Escape');
    try {
      await target.click({ timeout: 2_000 });
      return;
    } catch (error) {
      if (Date.now() > deadline) throw error;
    }
  }
}

// Closes every open dialog; one may refuse Escape while it is still loading.
async function closeDialogs(page) {
  const deadline = Date.now() + CONVERGENCE_MS;
  const layers = page.locator('[data-modal-layer]');
  while ((await layers.count()) > 0) {
    if (Date.now() > deadline) throw new Error('a dialog did not close on Escape');
    await page.keyboard.press('Escape');
    await layers
      .first()
      .waitFor({ state: 'detached', timeout: 250 })
      .catch(() => undefined);
  }
}

describe('settings on the real core', { skip }, () => {
  before(async () => {
    keyring = await startKeyring();
    localProvider = await startLocalProvider();
    authServer = await startAuthServer(await freePort());
  });
  const env = () => ({
    DBUS_SESSION_BUS_ADDRESS: keyring.address,
    OSTREL_OPENAI_AUTH_BASE_URL: authServer.origin,
    OSTREL_OPENAI_CHATGPT_CLIENT_ID: CLIENT_ID,
    OSTREL_OPENAI_CALLBACK_PORT: String(authServer.callbackPort),
  });
  useStack({ root: dist, env }, started);
  after(async () => {
    await localProvider?.close();
    await authServer?.close();
    keyring?.stop();
  });

  it("the telemetry switch follows the gateway's telemetry.json, moving only after the health read", async () => {
    const page = await open('general');
    const file = join(relay.env.OSTREL_RUN_DIR, 'telemetry.json');
    const toggle = page.getByTestId('settings-telemetry-switch');
    await page.waitForFunction(() => document.querySelector('[data-testid="settings-telemetry-switch"]')?.disabled === false);
    assert.equal(await toggle.getAttribute('aria-checked'), 'false');

    for (const enabled of [true, false]) {
      const healthReads = relay.calls.filter((call) => call.name === 'rpc_system_get_health').length;
      await toggle.click();
      await page.waitForFunction(
        (want) => document.querySelector('[data-testid="settings-telemetry-switch"]').getAttribute('aria-checked') === String(want),
        enabled,
      );
      const names = relay.calls.map((call) => call.name);
      const set = names.lastIndexOf('rpc_system_set_telemetry');
      assert.ok(set >= 0 && names.slice(set + 1).includes('rpc_system_get_health'), 'the switch moved after a health read that followed the change');
      assert.ok(relay.calls.filter((call) => call.name === 'rpc_system_get_health').length > healthReads);
      assert.deepEqual(JSON.parse(readFileSync(file, 'utf8')), { enabled });
    }
    await page.reload();
    await page.waitForFunction(() => document.querySelector('[data-testid="settings-telemetry-switch"]')?.disabled === false);
    assert.equal(await toggle.getAttribute('aria-checked'), 'false');

    // The gateway cannot write its file (a folder stands in its place): its error shows and the
    // switch stays off.
    rmSync(file);
    mkdirSync(file);
    try {
      await toggle.click();
      await page.getByTestId('settings-telemetry-error').waitFor();
      assert.match(await page.getByTestId('settings-telemetry-error').innerText(), /failed to persist telemetry preference: writing telemetry file /);
      assert.equal(await toggle.getAttribute('aria-checked'), 'false');
    } finally {
      rmSync(file, { recursive: true, force: true });
      await relay.call('rpc_system_set_telemetry', { enabled: false });
    }
  });

  it('exports diagnostics with a saved credential and a repository open: files as listed, nothing private in them', async () => {
    const saved = await relay.call('rpc_credentials_save', { input: { label: 'forge token', username: 'ann', kind: 0, secret: TOKEN, host: '127.0.0.1' } });
    assert.ok(saved, 'the credential was saved');
    const repo = makeRepo(relay, 'diagnostics');
    const remote = `https://ann:${TOKEN}@127.0.0.1:9/private/settings-remote.git`;
    relay.git(repo, ['remote', 'add', 'origin', remote]);
    // An agent looked at the repository through the bundled sidecar: the MCP audit log exists.
    const sidecar = join(dirname(realpathSync(harnessProgram())), 'ostrel-mcp-sidecar');
    const mcp = [
      {
        jsonrpc: '2.0',
        id: 1,
        method: 'initialize',
        params: { protocolVersion: '2024-11-05', capabilities: {}, clientInfo: { name: 'settings-e2e', version: '1' } },
      },
      { jsonrpc: '2.0', method: 'notifications/initialized' },
      { jsonrpc: '2.0', id: 2, method: 'tools/call', params: { name: 'repo.status', arguments: { repoPath: repo } } },
    ];
    const served = spawnSync(sidecar, [], {
      env: relay.env,
      input: mcp.map((line) => `${JSON.stringify(line)}\n`).join(''),
      encoding: 'utf8',
      timeout: 30_000,
    });
    assert.match(served.stdout, /"id":2/, served.stderr);
    assert.ok(existsSync(join(relay.env.OSTREL_RUN_DIR, 'audit', 'mcp.jsonl')), 'the sidecar wrote its audit log');

    const page = await open('general');
    await openRepository(page, repo);

    await clickPastDialogs(page, page.getByRole('button', { name: 'Export diagnostics' }));
    await page.getByTestId('settings-export-result').waitFor();
    const directory = (await page.getByTestId('settings-export-result').locator('p').nth(1).innerText()).trim();
    assert.ok(directory.startsWith(join(relay.env.OSTREL_RUN_DIR, 'diagnostics')), directory);
    const readme = readFileSync(join(directory, 'README.txt'), 'utf8');
    const listed = [...readme.matchAll(/^- .+: (\d+) bytes at (.+)$/gm)].map(([, bytes, name]) => [name, Number(bytes)]);
    assert.deepEqual(listed.map(([name]) => name).sort(), ['mcp-audit.jsonl', 'telemetry.json'], readme);
    for (const [name, bytes] of listed) assert.equal(statSync(join(directory, name)).size, bytes, name);
    for (const path of filesBelow(directory)) {
      const text = readFileSync(path, 'utf8');
      for (const secret of [repo, remote, TOKEN, '/private/settings-remote.git']) assert.ok(!text.includes(secret), `${path} holds ${secret}`);
      assert.equal(statSync(path).mode & 0o077, 0, `${path} is private`);
    }
  });

  it('adds the sidecar to agent hosts: installed, already connected, invalid JSON, not installed', async () => {
    const cursor = join(home(), '.cursor', 'mcp.json');
    const cursorText = '{"zeta": 1, "mcpServers": {"other": {"command": "/usr/bin/other", "args": ["--x"]}}, "alpha": {"b": [1, 2.5, "é"]}}\n';
    const claudeCode = join(home(), '.claude.json');
    const claudeCodeText = '{"mcpServers": {"ostrel": {"command": "/old/ostrel-mcp-sidecar"}}, "theme": "dark"}';
    const windsurf = join(home(), '.codeium', 'windsurf', 'mcp_config.json');
    const windsurfText = '{"mcpServers": {"a": 1},';
    for (const [path, text] of [
      [cursor, cursorText],
      [claudeCode, claudeCodeText],
      [windsurf, windsurfText],
    ]) {
      mkdirSync(dirname(path), { recursive: true });
      writeFileSync(path, text);
    }
    const desktopFolder = join(home(), '.config', 'Claude');
    rmSync(desktopFolder, { recursive: true, force: true });

    const page = await open('agents');
    const chip = (id) => page.locator(`[data-host="${id}"]`);
    await chip('windsurf').waitFor();
    const states = async () =>
      Object.fromEntries(await page.locator('[data-host]').evaluateAll((chips) => chips.map((node) => [node.dataset.host, node.dataset.hostState])));
    assert.deepEqual(await states(), { 'claude-code': 'connected', 'claude-desktop': 'not-detected', cursor: 'connect', windsurf: 'connect' });
    assert.equal(await chip('claude-desktop').getAttribute('title'), join(desktopFolder, 'claude_desktop_config.json'));

    // Installed: the entry names the bundled sidecar; the host's own keys stay; the backup is the
    // original byte for byte.
    await chip('cursor').getByRole('button', { name: 'Add Ostrel' }).click();
    await page.getByText(`Ostrel added to Cursor. Restart it to load the connection. Config: ${cursor} (previous config backed up next to it)`).waitFor();
    await page.waitForFunction(() => document.querySelector('[data-host="cursor"]')?.dataset.hostState === 'connected');
    execFileSync('python3', ['-m', 'json.tool', cursor], { stdio: 'ignore' });
    const merged = JSON.parse(readFileSync(cursor, 'utf8'));
    const before = JSON.parse(cursorText);
    const { ostrel, ...others } = merged.mcpServers;
    assert.deepEqual(others, before.mcpServers);
    assert.equal(merged.zeta, before.zeta);
    assert.deepEqual(merged.alpha, before.alpha);
    assert.deepEqual(Object.keys(merged).sort(), ['alpha', 'mcpServers', 'zeta']);
    assert.deepEqual(Object.keys(ostrel).sort(), ['command', 'env']);
    assert.match(ostrel.command, /\/ostrel-mcp-sidecar$/);
    assert.ok(existsSync(ostrel.command), `${ostrel.command} exists`);
    // No bridge address is configured: the sidecar is sent to the run directory, where the gateway
    // records the bridge it started, never to a fixed port.
    assert.deepEqual(ostrel.env, { OSTREL_RUN_DIR: relay.env.OSTREL_RUN_DIR });
    execFileSync('cmp', [join(home(), '.cursor', 'mcp.json.ostrel-backup'), '-'], { input: cursorText });

    // Invalid JSON: the command's text in an error notice, the file untouched, no backup.
    await chip('windsurf').getByRole('button', { name: 'Add Ostrel' }).click();
    const failure = page.getByText(/^Could not connect Windsurf: Existing config is not valid JSON; not touching it: /);
    await failure.waitFor();
    execFileSync('cmp', [windsurf, '-'], { input: windsurfText });
    assert.equal(existsSync(`${windsurf.slice(0, -'.json'.length)}.json.ostrel-backup`), false);
    assert.equal(await chip('windsurf').getAttribute('data-host-state'), 'connect');

    // Not installed: refused by the command, nothing created.
    await assert.rejects(
      relay.call('mcp_connect_host', { hostId: 'claude-desktop' }),
      (error) => error.code === 'FailedPrecondition' && error.message === 'Host does not look installed on this machine.',
    );
    assert.equal(existsSync(desktopFolder), false);
    // Already connected, and the claude-code file was never written.
    execFileSync('cmp', [claudeCode, '-'], { input: claudeCodeText });

    // A root that is not an object (Claude Desktop now installed): refused, file untouched.
    mkdirSync(desktopFolder, { recursive: true });
    writeFileSync(join(desktopFolder, 'claude_desktop_config.json'), '[]');
    await showSection(page, 'general');
    await showSection(page, 'agents');
    await page.waitForFunction(() => document.querySelector('[data-host="claude-desktop"]')?.dataset.hostState === 'connect');
    await chip('claude-desktop').getByRole('button', { name: 'Add Ostrel' }).click();
    await page.getByText('Could not connect Claude Desktop: Existing config root is not a JSON object; not touching it.').waitFor();
    assert.equal(readFileSync(join(desktopFolder, 'claude_desktop_config.json'), 'utf8'), '[]');
    assert.deepEqual(readdirSync(desktopFolder), ['claude_desktop_config.json']);
  });

  // The feature stores see the open repository only through the links the page session
  // registers: without them the demo names "/your/repository" and cannot be approved.
  nodeIt('an approved demo proposal shows its card and reaches no command', { timeout: TEST_LIMIT_MS }, async () => {
    const repo = makeRepo(relay, 'demo');
    const head = relay.git(repo, ['rev-parse', 'HEAD']).trim();
    const page = await open('agents');
    await openRepository(page, repo);
    // A repository without a remote gets the hygiene dialog, loaded on demand: it is closed
    // before the demo, else it opens over the proposal card.
    await page.getByTestId('hygiene-dialog').waitFor();
    await closeDialogs(page);
    // Opening a repository may show its stage; the agents section is then chosen again.
    if (!(await page.locator('[data-section="agents"]').isVisible())) {
      await page.getByRole('button', { name: 'Settings', exact: true }).click();
      await showSection(page, 'agents');
    }

    const from = relay.calls.length;
    await clickPastDialogs(page, page.getByRole('button', { name: 'Try it: simulate an agent proposal' }));
    const card = page.getByTestId('agent-proposal-card');
    await card.waitFor();
    assert.match(await card.innerText(), /Demo · nothing will execute/);
    const enabled = await page
      .waitForFunction(() => document.querySelector('[data-testid="agent-approve"]')?.disabled === false, null, { timeout: 60_000 })
      .then(
        () => true,
        () => false,
      );
    assert.ok(enabled, `the demo card may be approved for the open repository: ${await card.innerText()}`);
    // The success flash lasts 600 ms, less than a busy machine's polling may take: a watcher set
    // before the click keeps the text it showed.
    await page.evaluate(() => {
      window.__shownFlash = null;
      const observer = new MutationObserver(() => {
        const flash = document.querySelector('[data-testid="agent-success"]');
        if (flash && window.__shownFlash === null) window.__shownFlash = flash.textContent;
      });
      observer.observe(document.body, { childList: true, subtree: true, characterData: true });
    });
    await card.getByTestId('agent-approve').click();
    await page.waitForFunction(() => window.__shownFlash !== null);
    assert.match(await page.evaluate(() => window.__shownFlash), /Demo completed · nothing was executed/);
    const sent = relay.calls.slice(from).map((call) => call.name);
    // Reads of the open repository's refresh may arrive meanwhile; nothing that changes it may.
    const reads = /^(mcp_pending_agent_proposals|rpc_(get|list|repo_list)_)/;
    assert.deepEqual(
      sent.filter((name) => /agent_proposal|merge|checkout|commit|reset|rebase|stash|restore/.test(name) && !reads.test(name)),
      [],
    );
    assert.equal(relay.git(repo, ['rev-parse', 'HEAD']).trim(), head);
    assert.equal(relay.git(repo, ['status', '--porcelain']).trim(), '');
  });

  it('local provider: discover, test, save with a key, make default; the key stays out of files, storage and logs', async () => {
    const page = await open('ai');
    await page.locator('[data-provider="local"]').click();
    const panel = page.getByTestId('ai-config-panel');
    await panel.getByLabel('Endpoint URL').fill(localProvider.origin);
    await panel.getByLabel('API Key').fill(LOCAL_KEY);

    await panel.getByRole('button', { name: 'Discover Live Catalog' }).click();
    await page.getByTestId('ai-model-chips').waitFor();
    assert.deepEqual(await page.getByTestId('ai-model-chips').locator('button').allInnerTexts(), LOCAL_MODELS);
    await page.getByTestId('ai-model-chips').getByRole('button', { name: LOCAL_MODELS[1] }).click();

    await panel.getByRole('button', { name: 'Test Connection' }).click();
    await page.getByText('Local / Ollama connection OK.').waitFor();
    const chat = localProvider.received.find((request) => request.path === '/v1/chat/completions');
    assert.ok(chat, 'the test reached the provider');
    assert.equal(JSON.parse(chat.body).model, LOCAL_MODELS[1]);
    assert.ok(localProvider.received.some((request) => request.method === 'GET' && request.path === '/api/tags'));

    await panel.getByRole('button', { name: 'Save AI Settings' }).click();
    await page.getByText('AI settings saved successfully!').waitFor();
    let config = await relay.call('rpc_ai_get_config');
    const local = config.configured_providers.find((entry) => entry.provider === 'local');
    assert.equal(local?.has_api_key, true, JSON.stringify(config));
    assert.equal(local.model, LOCAL_MODELS[1]);

    await panel.getByRole('button', { name: 'Make this the default provider' }).click();
    config = await eventually(
      () => relay.call('rpc_ai_get_config'),
      (value) => value.default_provider === 'local',
      60_000,
    );
    assert.equal(config.default_provider, 'local');
    await page.locator('[data-provider="local"]').getByText('DEFAULT').waitFor();

    const storage = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }));
    assert.ok(!storage.includes(LOCAL_KEY), 'the key is in no page storage');
    assert.ok(!consoleLines.some((line) => line.includes(LOCAL_KEY)), 'the key is in no console line');
    assert.ok(!relay.stderr().includes(LOCAL_KEY), 'the key is in no log of the application');
    for (const path of filesBelow(relay.dir)) assert.ok(!readFileSync(path).includes(LOCAL_KEY), `${path} holds the key`);
  });

  it('ChatGPT sign-in through the loopback authorisation server, playing the browser with the opened address', async () => {
    const page = await open('ai');
    await page.locator('[data-provider="openai"]').click();
    const panel = page.getByTestId('ai-config-panel');
    await panel.locator('button[aria-pressed]', { hasText: 'Sign in with ChatGPT' }).click();
    const block = page.getByTestId('ai-key-block');
    await block.getByRole('button', { name: 'Sign in with ChatGPT' }).click();

    const opened = await eventually(() => relay.shellCalls.find((call) => call.name === 'shell:open_url'), Boolean, 20_000);
    assert.ok(opened, 'the sign-in address went to the shell opener');
    const authUrl = opened.args.url;
    assert.ok(authUrl.startsWith(`${authServer.origin}/oauth/authorize?`), authUrl);
    const authorize = await fetch(authUrl, { redirect: 'manual' });
    assert.equal(authorize.status, 302);
    const callback = new URL(authorize.headers.get('location'));
    assert.equal(callback.port, String(authServer.callbackPort));
    callback.hostname = '127.0.0.1';
    const done = await fetch(callback);
    assert.match(await done.text(), /OpenAI sign-in complete/);

    await page.getByText('Signed in with ChatGPT as me@example.com.').waitFor({ timeout: 30_000 });
    assert.deepEqual(authServer.grants, ['authorization_code', 'urn:ietf:params:oauth:grant-type:token-exchange']);
    const status = await relay.call('rpc_ai_get_auth_status', { provider: 'openai' });
    assert.equal(status.auth_state, 'ready');
    for (const path of filesBelow(relay.dir)) assert.ok(!readFileSync(path).includes(EXCHANGED_KEY), `${path} holds the exchanged key`);
    const storage = await page.evaluate(() => JSON.stringify({ ...localStorage }));
    assert.ok(!storage.includes(EXCHANGED_KEY));
  });
});
