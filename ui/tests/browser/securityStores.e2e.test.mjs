// The credential and security stores on the real core (through the relay): saved secrets against a
// real Secret Service on a private session bus (read back with secret-tool), trust settings and
// signing keys against the files the application writes, and an ssh-agent of the test's own.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, describe, it as nodeIt } from 'node:test';
import { TEST_LIMIT_MS } from './browser.mjs';
import { HARNESS_MISSING, harnessProgram } from './relay.mjs';
import { eventually, makeRepo, openRepo, startStack } from './relayPage.mjs';
import { startKeyring } from './secretService.mjs';

const have = (name) => spawnSync('sh', ['-c', 'command -v "$1"', 'sh', name]).status === 0;
const skip = !harnessProgram()
  ? HARNESS_MISSING
  : !['dbus-daemon', 'gnome-keyring-daemon', 'dbus-send', 'secret-tool', 'ssh-agent'].every(have)
    ? 'dbus-daemon, gnome-keyring, secret-tool (libsecret-tools) or ssh-agent is not installed'
    : false;
if (skip) console.log(`# ${skip}`);
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

const TOKEN = 'ghp-STORES-e2e-secret-8c41d7';

let stack;
let relay;
let keyring;
let agent;
let agentDir;

/** An ssh-agent in the foreground on a socket of the test's own; stop() ends it by pid. */
async function startSshAgent() {
  agentDir = mkdtempSync(join(tmpdir(), 'osa-'));
  const socket = join(agentDir, 'agent.sock');
  const child = spawn('ssh-agent', ['-D', '-a', socket], { stdio: 'ignore' });
  const ready = await eventually(() => existsSync(socket), Boolean, 60_000);
  if (!ready) throw new Error('ssh-agent did not open its socket');
  return {
    socket,
    pid: child.pid,
    stop() {
      if (child.exitCode === null) child.kill('SIGTERM');
      rmSync(agentDir, { recursive: true, force: true });
    },
  };
}

/** secret-tool on the test's bus: the stored secret of a credential id, or null. */
function keyringSecret(id) {
  const result = spawnSync('secret-tool', ['lookup', 'service', 'OstrelCredentials', 'account', id], { env: keyring.env, encoding: 'utf8' });
  return result.status === 0 ? result.stdout : null;
}

describe('credential and security stores on the real core', { skip }, () => {
  before(async () => {
    keyring = await startKeyring();
    agent = await startSshAgent();
    stack = await startStack({ env: { DBUS_SESSION_BUS_ADDRESS: keyring.address, SSH_AUTH_SOCK: agent.socket, SSH_AGENT_PID: String(agent.pid) } });
    relay = stack.relay;
  });
  after(async () => {
    await stack?.close();
    agent?.stop();
    keyring?.stop();
  });
  afterEach(async () => {
    await stack.closePages();
  });

  it('a saved token lives in the Secret Service only; reveal shows it until cleared; delete removes it', async () => {
    const page = await stack.openStores();
    const saved = await page.evaluate(
      (secret) => window.stores.credentials.getState().save({ label: 'GitHub work', username: 'octo', kind: 1, secret, service: 'github', host: 'github.com' }),
      TOKEN,
    );
    assert.ok(saved.id);
    assert.deepEqual({ label: saved.label, username: saved.username, host: saved.host }, { label: 'GitHub work', username: 'octo', host: 'github.com' });
    assert.equal(keyringSecret(saved.id), TOKEN, 'secret-tool reads the token the store saved');
    const search = spawnSync('secret-tool', ['search', '--all', 'service', 'OstrelCredentials'], { env: keyring.env, encoding: 'utf8' });
    assert.match(search.stdout + search.stderr, new RegExp(`account = ${saved.id}`));

    // A fresh page lists it without the secret, reveals it on request, and forgets it on clear.
    const other = await stack.openStores();
    await other.evaluate(() => window.stores.credentials.getState().load());
    const listed = await other.evaluate(() => window.stores.credentials.getState().items);
    assert.deepEqual(
      listed.map((item) => item.id),
      [saved.id],
    );
    assert.ok(!JSON.stringify(listed).includes(TOKEN));
    assert.equal(await other.evaluate((id) => window.stores.credentials.getState().reveal(id), saved.id), TOKEN);
    assert.deepEqual(await other.evaluate(() => window.stores.credentials.getState().secret), { id: saved.id, secret: TOKEN });
    const kept = await other.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }));
    assert.ok(!kept.includes(TOKEN), 'the revealed token is not in web storage');
    await other.evaluate(() => window.stores.credentials.getState().clearSecret());
    assert.equal(await other.evaluate(() => window.stores.credentials.getState().secret), undefined);
    await other.evaluate((id) => window.stores.credentials.getState().reveal(id), saved.id);
    await other.evaluate(() => window.stores.credentials.getState().clear());
    assert.equal(await other.evaluate(() => window.stores.credentials.getState().secret), undefined);

    await other.evaluate(() => window.stores.credentials.getState().load());
    await other.evaluate((id) => window.stores.credentials.getState().remove(id), saved.id);
    assert.equal(keyringSecret(saved.id), null, 'the Secret Service no longer holds it');
    await other.evaluate(() => window.stores.credentials.getState().load());
    assert.deepEqual(await other.evaluate(() => window.stores.credentials.getState().items), []);
    for (const line of relay.calls.filter((call) => call.name === 'rpc_credentials_reveal')) assert.ok(!JSON.stringify(line).includes(TOKEN));
  });

  it('trust settings and signing keys are what the application files hold; the ssh-agent is found on its socket', async () => {
    const page = await stack.openStores();
    await page.evaluate(() => window.stores.security.getState().load());
    const pin = { host: 'git.example.com', port: 8443, sha256: 'ab'.repeat(32) };
    await page.evaluate((entry) => {
      const state = window.stores.security.getState();
      return state.saveTrust({ ...state.trust, caBundlePath: '/etc/ssl/certs/ca-certificates.crt', useSystemCa: false, pinnedCerts: [entry] });
    }, pin);
    const trustFile = join(relay.env.OSTREL_RUN_DIR, 'security', 'trust.json');
    const onDisk = JSON.parse(readFileSync(trustFile, 'utf8'));
    const flat = JSON.stringify(onDisk);
    assert.ok(flat.includes('/etc/ssl/certs/ca-certificates.crt'), flat);
    assert.ok(flat.includes('git.example.com') && flat.includes('8443'), flat);
    assert.ok(flat.toUpperCase().includes('AB'.repeat(32)), flat);

    const key = { id: 'laptop', label: 'Laptop key', path: join(agentDir, 'id_ed25519.pub') };
    await page.evaluate((entry) => window.stores.security.getState().addKey('ssh', entry), key);
    const keysFile = join(relay.env.OSTREL_RUN_DIR, 'security', 'keys.json');
    assert.ok(readFileSync(keysFile, 'utf8').includes('Laptop key'));

    // A fresh page reads back what the files hold.
    const other = await stack.openStores();
    await other.evaluate(() => window.stores.security.getState().load());
    const loaded = await other.evaluate(() => {
      const state = window.stores.security.getState();
      return { trust: state.trust, ssh: state.keys.ssh, agent: state.agents.ssh };
    });
    assert.equal(loaded.trust.caBundlePath, '/etc/ssl/certs/ca-certificates.crt');
    assert.equal(loaded.trust.useSystemCa, false);
    assert.deepEqual(loaded.trust.pinnedCerts, [{ ...pin, sha256: pin.sha256.toUpperCase() }]);
    assert.deepEqual(loaded.ssh, [key]);
    assert.equal(loaded.agent.running, true);
    assert.equal(loaded.agent.socket, agent.socket);

    await other.evaluate(() => window.stores.security.getState().removeKey('ssh', 'laptop'));
    assert.ok(!readFileSync(keysFile, 'utf8').includes('Laptop key'));
    await other.evaluate(() => {
      const state = window.stores.security.getState();
      return state.saveTrust({ ...state.trust, caBundlePath: undefined, useSystemCa: true, pinnedCerts: [] });
    });
    assert.ok(!readFileSync(trustFile, 'utf8').includes('git.example.com'));
  });

  it('a repository opened after a reveal does not keep the secret shown', async () => {
    const page = await stack.openStores();
    const saved = await page.evaluate(
      (secret) => window.stores.credentials.getState().save({ label: 'Forge', username: 'me', kind: 1, secret, service: 'github', host: 'github.com' }),
      TOKEN,
    );
    const first = makeRepo(relay, 'first');
    const second = makeRepo(relay, 'second');
    await openRepo(page, first);
    await page.evaluate((id) => window.stores.credentials.getState().reveal(id), saved.id);
    assert.equal(await page.evaluate(() => window.stores.credentials.getState().secret?.secret), TOKEN);
    await openRepo(page, second);
    assert.equal(await page.evaluate(() => window.stores.credentials.getState().secret), undefined);
    await page.evaluate((id) => window.stores.credentials.getState().remove(id), saved.id);
  });
});
