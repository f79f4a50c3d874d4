// The security stage, the integrations section and the remote manager on the real core (through
// the relay): credentials land in a real Secret Service and nowhere else; a remote linked to an
// account fetches from `git http-backend` behind Basic authentication; the identity cards write
// git's configuration; the hooks act on the repository's hooks folder, with pre-commit installed
// from a local configuration.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS } from './browser.mjs';
import { startFakeForge } from './fakeForge.mjs';
import { startGitHttpServer } from './gitHttpServer.mjs';
import { HARNESS_MISSING, harnessProgram } from './relay.mjs';
import { eventually, makeRepo, openRepo, openStoresPanel, useStack } from './relayPage.mjs';
import { filesBelow, keyringMissing, startKeyring } from './secretService.mjs';

const skip = !harnessProgram() ? HARNESS_MISSING : (keyringMissing() ?? false);
if (skip) console.log(`# ${skip}`);
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);
const shots = fileURLToPath(new URL('../../build/screenshots/security-e2e', import.meta.url));

let keyring;
let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);
let home;
let agents;

// An SSH agent on its own socket and a GPG agent in a throw-away GNUPGHOME, for the harness to
// detect; stop() ends both.
function startAgents(root) {
  const socket = join(root, 'ssh.sock');
  const ssh = spawnSync('ssh-agent', ['-s', '-a', socket], { encoding: 'utf8' });
  const sshPid = Number(/SSH_AGENT_PID=(\d+)/.exec(ssh.stdout ?? '')?.[1]);
  const gnupg = join(root, 'gnupg');
  mkdirSync(gnupg, { mode: 0o700 });
  const gpgPid = Number(/^D (\d+)$/m.exec(spawnSync('gpg-connect-agent', ['--homedir', gnupg, 'getinfo pid', '/bye'], { encoding: 'utf8' }).stdout ?? '')?.[1]);
  const gpgSocket = spawnSync('gpgconf', ['--homedir', gnupg, '--list-dirs', 'agent-socket'], { encoding: 'utf8' }).stdout?.trim();
  return {
    sshPid,
    gpgPid,
    // The three-field GPG_AGENT_INFO is how the application learns the GPG agent's pid.
    env: { SSH_AUTH_SOCK: socket, SSH_AGENT_PID: String(sshPid), GNUPGHOME: gnupg, GPG_AGENT_INFO: `${gpgSocket}:${gpgPid}:1` },
    stop() {
      if (sshPid) {
        try {
          process.kill(sshPid, 'SIGTERM');
        } catch {
          // already gone
        }
      }
      spawnSync('gpgconf', ['--homedir', gnupg, '--kill', 'gpg-agent']);
    },
  };
}

/** The stores page with the security stage, the integrations section and the remote manager. */
async function openSecurity(repo) {
  const consoleLines = [];
  const listen = (page) => page.on('console', (message) => consoleLines.push(message.text()));
  const { page, repoId } = await openStoresPanel(stack, 'security', { repo, beforePanel: listen });
  await page.getByTestId('security-stage').waitFor();
  return { page, repoId, consoleLines };
}

/** Every place in the page and around the core a secret must never reach, one text each. */
async function secretSinks(page, consoleLines) {
  const inPage = await page.evaluate(async () => {
    const dump = (storage) => JSON.stringify(Object.fromEntries(Object.keys(storage).map((key) => [key, storage.getItem(key)])));
    return {
      localStorage: dump(localStorage),
      sessionStorage: dump(sessionStorage),
      indexedDB: indexedDB.databases ? JSON.stringify(await indexedDB.databases()) : '',
      cacheStorage: self.caches ? JSON.stringify(await self.caches.keys()) : '',
      cookies: document.cookie,
      commandLog: JSON.stringify(window.stores.commandLog.getState(), (_key, value) => (typeof value === 'function' ? undefined : value)),
      dom: document.documentElement.outerHTML,
      inputs: Array.from(document.querySelectorAll('input, textarea'))
        .map((field) => field.value)
        .join('\n'),
    };
  });
  const files = {};
  for (const path of filesBelow(relay.dir)) files[`file ${path}`] = readFileSync(path, 'latin1');
  return {
    ...inPage,
    storageState: JSON.stringify(await page.context().storageState()),
    console: consoleLines.join('\n'),
    harnessLog: relay.stderr(),
    ...files,
  };
}

function assertSecretAbsent(sinks, secret) {
  const forms = [secret, Buffer.from(secret).toString('base64'), encodeURIComponent(secret)];
  for (const [place, text] of Object.entries(sinks)) {
    for (const form of forms) assert.ok(!text.includes(form), `${place} holds the secret (${form})`);
  }
}

const gitConfig = (cwd, args) => relay.git(cwd, ['config', ...args], { allowFailure: true }).stdout.trim();

describe('security screens on the real core', { skip }, () => {
  before(async () => {
    keyring = await startKeyring();
    // The global configuration where git looks for it without GIT_CONFIG_GLOBAL: the service's
    // configuration library reads and writes ~/.gitconfig whatever that variable says.
    home = mkdtempSync(join(tmpdir(), 'osh-'));
    writeFileSync(join(home, '.gitconfig'), '[user]\n\tname = Relay Tester\n\temail = relay@example.com\n[init]\n\tdefaultBranch = main\n');
    agents = startAgents(home);
  });
  useStack(
    { shots, env: () => ({ DBUS_SESSION_BUS_ADDRESS: keyring.address, HOME: home, GIT_CONFIG_GLOBAL: join(home, '.gitconfig'), ...agents.env }) },
    started,
  );
  after(() => {
    keyring?.stop();
    agents?.stop();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it('a credential added, revealed, replaced and deleted lives only in the Secret Service', async () => {
    const first = 'vault-FIRST-secret-8c21e0';
    const second = 'vault-SECOND-secret-3b77d4';
    const { page, consoleLines } = await openSecurity(null);
    const vault = page.locator('#sec-credentials');
    const cards = vault.getByTestId('credential-cards');

    await vault.getByRole('button', { name: 'Add credential' }).click();
    await page.locator('input[name="credential-label"]').fill('Build <b>bot</b>');
    await page.locator('input[name="credential-username"]').fill('ci@example.com');
    // Blanks only are refused before anything reaches the vault.
    await page.locator('input[name="credential-secret"]').fill('   ');
    await page.locator('#credential-form').evaluate((form) => form.requestSubmit());
    await page.getByText('A secret is required.').waitFor();
    assert.equal(relay.calls.filter((call) => call.name === 'rpc_credentials_save').length, 0);
    await page.locator('input[name="credential-secret"]').fill(first);
    await page.getByRole('button', { name: 'Save credential' }).click();
    const card = cards.locator('article[data-credential]');
    await card.waitFor();
    const id = await card.getAttribute('data-credential');
    assert.equal(await card.locator('b').count(), 0, 'the label renders as text');
    assert.equal(keyring.lookup(id), first);

    await card.getByRole('button', { name: 'Reveal secret' }).click();
    const panel = vault.getByTestId('secret-visible');
    await panel.getByText(first).waitFor();
    await vault.screenshot({ path: `${shots}/vault-revealed.png` });
    await panel.getByRole('button', { name: 'Hide' }).click();
    await panel.waitFor({ state: 'detached' });
    assert.equal(keyring.lookup(id), first);

    await card.getByRole('button', { name: 'Replace credential' }).click();
    await page.locator('input[name="credential-secret"]').fill('  \t ');
    await page.locator('#credential-form').evaluate((form) => form.requestSubmit());
    await page.getByText('Enter the replacement secret.').waitFor();
    assert.equal(keyring.lookup(id), first, 'a blank replacement leaves the stored secret');
    await page.locator('input[name="credential-secret"]').fill(second);
    await page.getByRole('button', { name: 'Replace credential' }).last().click();
    await page.locator('#credential-form').waitFor({ state: 'detached' });
    await eventually(
      () => keyring.lookup(id),
      (value) => value === second,
    );
    assert.equal(keyring.lookup(id), second);
    assert.equal(await cards.locator('article[data-credential]').count(), 1, 'the replacement kept the one record');

    const sinks = await secretSinks(page, consoleLines);
    assertSecretAbsent(sinks, first);
    assertSecretAbsent(sinks, second);

    await card.getByRole('button', { name: 'Delete credential' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Delete credential' }).click();
    await card.waitFor({ state: 'detached' });
    assert.equal(keyring.lookup(id), null);
    await vault.screenshot({ path: `${shots}/vault-empty.png` });
  });

  it('a remote linked to an account fetches through Basic authentication, and a wrong token is refused', async () => {
    const token = 'http-TOKEN-e2e-91d0aa';
    const wrong = 'http-WRONG-e2e-55f3c1';
    const served = relay.tempDir('served');
    const upstream = makeRepo(relay, 'upstream', { 'README.md': 'served\n' });
    relay.git(upstream, ['branch', 'feature']);
    relay.git(served, ['clone', '-q', '--bare', upstream, join(served, 'origin.git')]);
    const http = await startGitHttpServer(served, { user: 'alice', password: token, env: relay.env });
    try {
      const saved = await relay.call('rpc_credentials_save', {
        input: { label: 'Loopback forge', username: 'alice', kind: 1, secret: token, service: 'gitea', host: http.origin },
      });
      const id = saved.id;
      assert.equal(keyring.lookup(id), token);

      const repo = makeRepo(relay, 'linked');
      relay.git(repo, ['remote', 'add', 'origin', http.url('origin.git')]);
      const { page, consoleLines } = await openSecurity(repo);
      await page.locator('#sec-credentials').getByRole('button', { name: 'Remotes and Accounts' }).click();
      const manager = page.getByTestId('remote-manager');
      const origin = manager.locator('section[data-remote="origin"]');
      await origin.waitFor();
      await origin.getByRole('button', { name: /Loopback forge/ }).click();
      await origin.getByRole('button', { name: 'Unlink' }).waitFor();
      const bindings = await relay.call('rpc_repo_remote_account_bindings_list', { repoId: await page.evaluate(() => window.stores.repo.getState().repoId) });
      assert.equal(JSON.stringify(bindings).includes(id), true, 'the binding names the credential');

      await origin.getByRole('button', { name: 'Fetch', exact: true }).click();
      const wanted = relay.git(join(served, 'origin.git'), ['for-each-ref', '--format=%(objectname) %(refname:strip=2)', 'refs/heads']).trim();
      const remoteRefs = () => relay.git(repo, ['for-each-ref', '--format=%(objectname) %(refname:strip=3)', 'refs/remotes/origin']).trim();
      assert.equal(await eventually(remoteRefs, (refs) => refs === wanted), wanted);
      assert.ok(
        http.served().some((line) => line.user === 'alice' && line.path.includes('git-upload-pack')),
        'the fetch went through the login',
      );
      assert.equal(relay.git(repo, ['config', '--list']).includes(token), false, 'the token is not in the repository configuration');

      await origin.getByRole('button', { name: 'Test Git transport' }).click();
      await origin.getByText(/^Git transport to origin succeeded/).waitFor();
      await manager.screenshot({ path: `${shots}/remote-manager-linked.png` });

      // The stored token no longer matches: the server refuses and the check says so.
      await relay.call('rpc_credentials_save', {
        input: { id, label: 'Loopback forge', username: 'alice', kind: 1, secret: wrong, service: 'gitea', host: http.origin },
      });
      assert.equal(keyring.lookup(id), wrong);
      const refusedBefore = http.log.filter((line) => line.status === 401).length;
      const servedBefore = http.served().length;
      await origin.getByRole('button', { name: 'Test Git transport' }).click();
      await origin.getByText(/Git transport failed/).waitFor();
      assert.ok(http.log.filter((line) => line.status === 401).length > refusedBefore, 'the server refused the wrong token');
      assert.equal(http.served().length, servedBefore, 'nothing was served with the wrong token');

      const sinks = await secretSinks(page, consoleLines);
      assertSecretAbsent(sinks, token);
      assertSecretAbsent(sinks, wrong);
    } finally {
      await http.close();
    }
  });

  it('remotes: add with fetch, prune, rename, fetch and push URLs, remove, as git records them; a name beginning with "-" is refused', async () => {
    const served = relay.tempDir('remotes');
    const upstream = makeRepo(relay, 'remote-src', { 'README.md': 'one\n' });
    relay.git(upstream, ['branch', 'feature']);
    const first = join(served, 'first.git');
    const second = join(served, 'second.git');
    relay.git(served, ['clone', '-q', '--bare', upstream, first]);
    relay.git(served, ['clone', '-q', '--bare', upstream, second]);
    const repo = makeRepo(relay, 'remotes');
    const remotes = () => relay.git(repo, ['remote', '-v']).trim();
    const refs = (name) =>
      relay
        .git(repo, ['for-each-ref', '--format=%(refname)', `refs/remotes/${name}`])
        .trim()
        .split('\n')
        .filter(Boolean);
    const { page } = await openSecurity(repo);
    await page.locator('#sec-credentials').getByRole('button', { name: 'Remotes and Accounts' }).click();
    const manager = page.getByTestId('remote-manager');
    await manager.getByRole('button', { name: 'Add first remote' }).click();
    const add = page.getByTestId('add-remote-dialog');

    await add.locator('input[name="remote-name"]').fill('-evil');
    await add.locator('input[name="remote-url"]').fill(`file://${first}`);
    await page.getByTestId('add-remote-submit').click();
    await page.getByRole('dialog').filter({ hasText: '-evil' }).last().waitFor();
    await eventually(
      () => page.evaluate(() => window.stores.views.recovery()),
      (state) => JSON.stringify(state).includes('-evil'),
    );
    assert.equal(remotes(), '', 'git remote -v is unchanged');
    await page.keyboard.press('Escape');

    await add.locator('input[name="remote-name"]').fill('origin');
    await page.getByTestId('add-remote-submit').click();
    await add.waitFor({ state: 'detached' });
    assert.deepEqual(
      await eventually(
        () => refs('origin'),
        (list) => list.length === 2,
      ),
      ['refs/remotes/origin/feature', 'refs/remotes/origin/main'],
    );
    assert.equal(remotes(), `origin\tfile://${first} (fetch)\norigin\tfile://${first} (push)`);

    const origin = manager.locator('section[data-remote="origin"]');
    const confirm = async (button, confirmLabel, value) => {
      await button.click();
      const dialog = page.getByRole('dialog').filter({ has: page.getByRole('button', { name: confirmLabel }) });
      if (value !== undefined) await dialog.getByRole('textbox').fill(value);
      await dialog.getByRole('button', { name: confirmLabel }).click();
      await dialog.waitFor({ state: 'detached' });
    };

    relay.git(first, ['branch', '-D', 'feature']);
    await confirm(origin.getByRole('button', { name: 'Prune' }), 'Prune remote');
    assert.deepEqual(
      await eventually(
        () => refs('origin'),
        (list) => list.length === 1,
      ),
      ['refs/remotes/origin/main'],
    );

    await confirm(origin.getByRole('button', { name: 'Rename' }), 'Rename remote', 'upstream');
    assert.equal(await eventually(remotes, (text) => text.startsWith('upstream')), `upstream\tfile://${first} (fetch)\nupstream\tfile://${first} (push)`);
    // The configuration and the remote's references change in separate steps: wait for both.
    assert.deepEqual(
      await eventually(
        () => refs('upstream'),
        (list) => list.length === 1,
      ),
      ['refs/remotes/upstream/main'],
    );

    const renamed = manager.locator('section[data-remote="upstream"]');
    await confirm(renamed.getByRole('button', { name: 'Edit fetch URL' }), 'Update fetch URL', `file://${second}`);
    assert.equal(
      await eventually(
        () => relay.git(repo, ['remote', 'get-url', 'upstream']).trim(),
        (url) => url.endsWith('second.git'),
      ),
      `file://${second}`,
    );

    const pushUrl = () => gitConfig(repo, ['--get', 'remote.upstream.pushurl']);
    await confirm(renamed.getByRole('button', { name: 'Edit push URL' }), 'Update push URL', `file://${first}`);
    assert.equal(await eventually(pushUrl, (url) => url !== ''), `file://${first}`);
    await renamed.locator('[data-field="push-url"]').getByText(`file://${first}`).waitFor();
    await manager.screenshot({ path: `${shots}/remote-manager-push-url.png` });
    await confirm(renamed.getByRole('button', { name: 'Edit push URL' }), 'Update push URL', '');
    assert.equal(await eventually(pushUrl, (url) => url === ''), '');

    await confirm(renamed.getByRole('button', { name: 'Remove' }), 'Remove remote');
    assert.equal(await eventually(remotes, (text) => text === ''), '');
    assert.deepEqual(refs('upstream'), []);
  });

  it('trust: saving keeps the stored pins; a folder in place of the trust file is never written over', async () => {
    const trustFile = join(relay.env.OSTREL_RUN_DIR, 'security', 'trust.json');
    const pin = { host: 'git.example.com', port: 443, sha256: 'AB'.repeat(32) };
    mkdirSync(join(relay.env.OSTREL_RUN_DIR, 'security'), { recursive: true });
    writeFileSync(trustFile, JSON.stringify({ use_system_ca: true, pinned_certs: [pin] }));
    try {
      const { page } = await openSecurity(null);
      const trust = page.locator('#sec-trust');
      const save = trust.getByTestId('trust-save').first();
      await eventually(() => save.isEnabled(), Boolean);
      await trust.getByPlaceholder('http://proxy.example.com:8080').fill('http://proxy.corp:3128');
      await save.click();
      const stored = await eventually(
        () => JSON.parse(readFileSync(trustFile, 'utf8')),
        (value) => value.proxy_url === 'http://proxy.corp:3128',
      );
      assert.equal(stored.proxy_url, 'http://proxy.corp:3128');
      assert.deepEqual(
        stored.pinned_certs.map(({ host, port, sha256 }) => ({ host, port, sha256: sha256.toUpperCase() })),
        [pin],
      );
      await trust.screenshot({ path: `${shots}/trust.png` });

      // The application reads an unreadable trust file as the defaults (it never fails the read);
      // saving them then fails and the folder stays as it was.
      rmSync(trustFile);
      mkdirSync(trustFile);
      await page.reload();
      await page.waitForFunction(() => document.body.dataset.storesSheet === 'ready' && !!window.stores);
      await eventually(() => save.isEnabled(), Boolean);
      await save.click();
      const recovery = await eventually(
        () => page.evaluate(() => JSON.stringify(window.stores.views.recovery())),
        (text) => text.includes('"isOpen":true'),
      );
      assert.match(recovery, /"isOpen":true/);
      assert.match(recovery, /trust/i);
      assert.ok(statSync(trustFile).isDirectory(), 'nothing was written over the folder');
    } finally {
      rmSync(trustFile, { recursive: true, force: true });
    }
  });

  it('signing keys registered and removed land in the keys file; the running agents show their pids', async () => {
    const keysFile = join(relay.env.OSTREL_RUN_DIR, 'security', 'keys.json');
    const { page } = await openSecurity(null);
    const trust = page.locator('#sec-trust');
    const agentPid = (kind) => trust.locator(`[data-agent="${kind}"]`).textContent();
    assert.ok(agents.sshPid > 0 && agents.gpgPid > 0, 'both agents started');
    assert.match(
      await eventually(
        () => agentPid('ssh'),
        (text) => text.includes(`#${agents.sshPid}`),
      ),
      new RegExp(`Running #${agents.sshPid}`),
    );
    assert.match(
      await eventually(
        () => agentPid('gpg'),
        (text) => text.includes(`#${agents.gpgPid}`),
      ),
      new RegExp(`Running #${agents.gpgPid}`),
    );

    await trust.getByRole('button', { name: 'Register New Key' }).click();
    const form = page.locator('#key-form');
    await form.locator('select').selectOption('ssh');
    await form.locator('input[name="key-id"]').fill('SHA256:e2eKeyFingerprint');
    await form.locator('input[name="key-label"]').fill('Laptop <i>key</i>');
    await form.locator('input[name="key-path"]').fill('/home/me/.ssh/id_ed25519.pub');
    await page.getByRole('button', { name: 'Add key' }).click();
    await form.waitFor({ state: 'detached' });
    const stored = await eventually(
      () => (existsSync(keysFile) ? JSON.parse(readFileSync(keysFile, 'utf8')) : {}),
      (value) => (value.ssh ?? []).length === 1,
    );
    assert.deepEqual(
      stored.ssh.map(({ id, label, path }) => ({ id, label, path })),
      [{ id: 'SHA256:e2eKeyFingerprint', label: 'Laptop <i>key</i>', path: '/home/me/.ssh/id_ed25519.pub' }],
    );
    const row = trust.locator('[data-key="SHA256:e2eKeyFingerprint"]');
    await row.waitFor();
    assert.equal(await row.locator('i').count(), 0, 'the label renders as text');
    await trust.screenshot({ path: `${shots}/trust-keys-agents.png` });

    await row.getByRole('button', { name: /Remove SSH key/ }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Remove key' }).click();
    await row.waitFor({ state: 'detached' });
    assert.deepEqual(JSON.parse(readFileSync(keysFile, 'utf8')).ssh ?? [], []);
  });

  it('policy: saved rules land in the policy file and in .git/hooks, git then enforces them, and the simulator agrees', async () => {
    const repo = makeRepo(relay, 'policy');
    const { page, repoId } = await openSecurity(repo);
    const policy = page.locator('#sec-policies');
    const save = policy.getByTestId('policy-save');
    await eventually(() => save.isEnabled(), Boolean);
    await policy.getByRole('switch', { name: /Enforce DCO/ }).check();
    await policy.locator('textarea').nth(1).fill('release');
    await save.click();
    const policyFile = join(relay.env.OSTREL_RUN_DIR, 'policies', `${repoId}.json`);
    const stored = await eventually(
      () => (existsSync(policyFile) ? JSON.parse(readFileSync(policyFile, 'utf8')) : {}),
      (value) => JSON.stringify(value).includes('release'),
    );
    assert.match(JSON.stringify(stored), /"protected_branches":\["release"\]|"protectedBranches":\["release"\]/);
    assert.match(JSON.stringify(stored), /"enforce_dco":true|"enforceDco":true/);
    const hooksDir = join(repo, '.git', 'hooks');
    await eventually(() => existsSync(join(hooksDir, 'commit-msg')) && existsSync(join(hooksDir, 'pre-push')), Boolean);
    assert.ok(existsSync(join(hooksDir, 'commit-msg')) && existsSync(join(hooksDir, 'pre-push')), 'both policy hooks were written');
    await policy.getByRole('button', { name: 'Refresh' }).click();
    await eventually(
      () => policy.locator('[data-installed="true"]').count(),
      (count) => count === 2,
    );
    assert.equal(await policy.locator('[data-installed="true"]').count(), 2);

    // git itself now refuses a commit without a sign-off and takes one with it.
    writeFileSync(join(repo, 'b.txt'), 'b\n');
    relay.git(repo, ['add', 'b.txt']);
    const refused = relay.git(repo, ['commit', '-q', '-m', 'no sign-off'], { allowFailure: true });
    assert.notEqual(refused.status, 0, 'the commit-msg hook refused');
    assert.match(refused.stderr, /Signed-off-by|sign-off|DCO/i);
    relay.git(repo, ['commit', '-q', '-s', '-m', 'signed off']);

    const simulator = policy.locator('section').filter({ hasText: 'Policy Simulator' });
    await simulator.getByPlaceholder('Target Branch (main)').fill('feature');
    await simulator.getByRole('button', { name: 'Run Check' }).click();
    const result = simulator.getByTestId('policy-result');
    await result.waitFor();
    assert.match(await result.textContent(), /sign|DCO/i, 'a missing sign-off is a violation');
    await simulator.getByRole('switch', { name: 'DCO Present' }).check();
    await simulator.getByRole('button', { name: 'Run Check' }).click();
    await simulator.getByText('Allowed').waitFor();
    await policy.screenshot({ path: `${shots}/policy.png` });
  });

  it('forge accounts: two on one host, make default, edit without leaking, disconnect the default', async () => {
    const tokens = ['forge-ONE-token-6a1f2e', 'forge-TWO-token-0d93b7'];
    const { page, consoleLines } = await openSecurity(null);
    const gitea = page.locator('[data-testid="forge-accounts"] section[data-provider="gitea"]');
    const preferences = async () =>
      ((await relay.call('rpc_forge_accounts_list_preferences')) ?? []).filter((entry) => entry.provider_id === 'gitea' && entry.host === 'git.example.test');
    const add = async (label, token) => {
      await gitea.getByRole('button', { name: 'Add account' }).click();
      const form = gitea.getByTestId('forge-form');
      await form.locator('input[name="forge-host"]').fill('git.example.test');
      await form.locator('input[name="forge-label"]').fill(label);
      await form.locator('input[name="forge-username"]').fill('ann');
      await form.locator('input[name="forge-token"]').fill(token);
      await form.getByRole('button', { name: 'Save account' }).click();
      await form.waitFor({ state: 'detached' });
    };
    // Only this host's accounts: other tests leave accounts on other hosts.
    const accountIds = () =>
      gitea
        .locator('[data-account]')
        .filter({ hasText: 'git.example.test' })
        .evaluateAll((rows) => rows.map((row) => row.dataset.account));

    await add('First <b>ann</b>', tokens[0]);
    const [first] = await eventually(accountIds, (ids) => ids.length === 1);
    assert.equal(keyring.lookup(first), tokens[0]);
    assert.equal(await gitea.locator('b').count(), 0);
    await add('Second', tokens[1]);
    const ids = await eventually(accountIds, (list) => list.length === 2);
    const second = ids.find((id) => id !== first);
    assert.equal(keyring.lookup(second), tokens[1]);
    const afterSaves = await preferences();
    assert.equal(afterSaves.length, 1, 'one default per host');

    const other = afterSaves[0].credential_id === first ? second : first;
    await gitea.locator(`[data-account="${other}"]`).getByRole('button', { name: 'Make default' }).click();
    assert.equal((await eventually(preferences, (list) => list[0]?.credential_id === other))[0]?.credential_id, other);
    await gitea.locator(`[data-account="${other}"] [data-badge="default"]`).waitFor();

    // Edit fills the saved token only into the masked field, and drops it on cancel.
    await gitea.locator(`[data-account="${other}"]`).getByRole('button', { name: 'Edit' }).click();
    const tokenField = gitea.getByTestId('forge-form').locator('input[name="forge-token"]');
    await eventually(
      () => tokenField.inputValue(),
      (value) => value !== '',
    );
    assert.equal(await tokenField.getAttribute('type'), 'password');
    await gitea.getByRole('button', { name: 'Cancel' }).click();
    await gitea.getByTestId('forge-form').waitFor({ state: 'detached' });
    await page.getByTestId('integrations-panel').screenshot({ path: `${shots}/forge-accounts.png` });

    const sinks = await secretSinks(page, consoleLines);
    for (const token of tokens) assertSecretAbsent(sinks, token);

    // Disconnecting the default hands the default to the account left, then removes the record.
    await gitea.locator(`[data-account="${other}"]`).getByRole('button', { name: 'Disconnect' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Disconnect' }).click();
    await gitea.locator(`[data-account="${other}"]`).waitFor({ state: 'detached' });
    assert.equal(keyring.lookup(other), null);
    const left = other === first ? second : first;
    const finalPreferences = await preferences();
    assert.ok(
      finalPreferences.every((entry) => entry.credential_id !== other),
      'no default names the removed account',
    );
    assert.deepEqual(
      finalPreferences.map((entry) => entry.credential_id),
      [left],
    );
  });

  it('forge accounts: "Test account" reaches each host of a fake forge with that account\'s token only', async () => {
    const tokens = { 'forge-a.test': 'fake-forge-A-token-41c2', 'forge-b.test': 'fake-forge-B-token-93e7' };
    const forge = await startFakeForge(relay.tempDir('forge'), Object.keys(tokens));
    const trustFile = join(relay.env.OSTREL_RUN_DIR, 'security', 'trust.json');
    mkdirSync(join(relay.env.OSTREL_RUN_DIR, 'security'), { recursive: true });
    writeFileSync(trustFile, JSON.stringify({ use_system_ca: false, ca_bundle_path: forge.certPath, proxy_url: forge.proxyUrl, use_system_proxy: false }));
    try {
      const { page, consoleLines } = await openSecurity(null);
      const gitea = page.locator('[data-testid="forge-accounts"] section[data-provider="gitea"]');
      for (const [host, token] of Object.entries(tokens)) {
        await gitea.getByRole('button', { name: 'Add account' }).click();
        const form = gitea.getByTestId('forge-form');
        await form.locator('input[name="forge-host"]').fill(host);
        await form.locator('input[name="forge-label"]').fill(`Fake ${host}`);
        await form.locator('input[name="forge-username"]').fill('ann');
        await form.locator('input[name="forge-token"]').fill(token);
        await form.getByRole('button', { name: 'Test account' }).click();
        await gitea.getByText(`Validated Gitea account for ${host} as ann.`).waitFor();
        await form.getByRole('button', { name: 'Save account' }).click();
        await form.waitFor({ state: 'detached' });
      }
      assert.deepEqual(
        forge.received.map(({ host, path, authorization }) => ({ host, path, authorization })),
        Object.entries(tokens).map(([host, token]) => ({ host, path: '/api/v1/user', authorization: `token ${token}` })),
      );

      // A remote on forge-a.test linked to its account: "Validate forge access" from the vault
      // card asks that forge about the repository with that account's token.
      const repo = makeRepo(relay, 'forge-linked');
      relay.git(repo, ['remote', 'add', 'origin', 'https://forge-a.test/ann/proj.git']);
      await openRepo(page, repo);
      await page.locator('#sec-credentials').getByRole('button', { name: 'Remotes and Accounts' }).click();
      const origin = page.getByTestId('remote-manager').locator('section[data-remote="origin"]');
      await origin.getByRole('button', { name: /Fake forge-a\.test/ }).click();
      await origin.getByRole('button', { name: 'Unlink' }).waitFor();
      await page.keyboard.press('Escape');
      const card = page.locator('#sec-credentials article[data-credential]').filter({ hasText: 'Fake forge-a.test' });
      await card.getByText('Linked remote: origin').waitFor();
      const before = forge.received.length;
      await card.getByRole('button', { name: 'Validate forge access' }).click();
      await eventually(
        () => forge.received.length,
        (count) => count > before,
      );
      assert.deepEqual(
        forge.received.slice(before).map(({ host, path, authorization }) => ({ host, path, authorization })),
        [{ host: 'forge-a.test', path: '/api/v1/repos/ann/proj', authorization: `token ${tokens['forge-a.test']}` }],
      );
      await card.getByText(/Validating origin\.\.\./).waitFor({ state: 'detached' });
      await page.locator('#sec-credentials').screenshot({ path: `${shots}/vault-validated.png` });
      const sinks = await secretSinks(page, consoleLines);
      for (const token of Object.values(tokens)) assertSecretAbsent(sinks, token);
    } finally {
      rmSync(trustFile, { force: true });
      await forge.close();
    }
  });

  it('the identity cards write the global and repository configuration as git reads it, and reset removes the local keys', async () => {
    const repo = makeRepo(relay, 'identity');
    const { page } = await openSecurity(repo);
    const globalCard = page.locator('[data-identity="global"]');
    const repoCard = page.locator('[data-identity="repository"]');
    assert.equal(
      await eventually(
        () => globalCard.locator('input[name="global-user-name"]').inputValue(),
        (value) => value === 'Relay Tester',
      ),
      'Relay Tester',
    );

    await globalCard.locator('input[name="global-user-name"]').fill('Global ‏Person');
    await globalCard.locator('input[name="global-user-email"]').fill('global@example.com');
    await globalCard.getByTestId('global-identity-save').click();
    assert.equal(
      await eventually(
        () => gitConfig(repo, ['--global', '--get', 'user.email']),
        (value) => value === 'global@example.com',
      ),
      'global@example.com',
    );
    assert.equal(gitConfig(repo, ['--global', '--get', 'user.name']), 'Global ‏Person');

    await eventually(() => repoCard.locator('input[name="repository-user-name"]').isEnabled(), Boolean);
    await repoCard.locator('input[name="repository-user-name"]').fill('Repo <b>Person</b>');
    await repoCard.locator('input[name="repository-user-email"]').fill('repo@example.com');
    await repoCard.locator('select[name="repository-signing-format"]').selectOption('ssh');
    await repoCard.getByTestId('repository-identity-save').click();
    const local = (key) => gitConfig(repo, ['--local', '--get', key]);
    // The save writes one key after another: wait for all of them.
    const written = () => ({ name: local('user.name'), email: local('user.email'), format: local('gpg.format') });
    assert.deepEqual(await eventually(written, (value) => value.email === 'repo@example.com' && value.format !== '' && value.name !== ''), {
      name: 'Repo <b>Person</b>',
      email: 'repo@example.com',
      format: 'ssh',
    });
    assert.match(gitConfig(repo, ['--show-origin', '--show-scope', '--get', 'user.name']), /^local\tfile:\.git\/config\tRepo <b>Person<\/b>$/);
    await repoCard.getByTestId('origin-summary').waitFor();
    await page.getByTestId('integrations-panel').screenshot({ path: `${shots}/identity.png` });

    await repoCard.getByRole('button', { name: 'Reset to inherited' }).click();
    const keys = ['user.name', 'user.email', 'user.signingkey', 'gpg.format', 'commit.gpgsign', 'tag.gpgsign'];
    const leftLocal = () => keys.filter((key) => local(key) !== '');
    assert.deepEqual(await eventually(leftLocal, (left) => left.length === 0), [], 'every identity key is gone from the repository');
    assert.match(gitConfig(repo, ['--show-origin', '--show-scope', '--get', 'user.name']), /^global\t/);
  });

  it('hooks: pre-commit installed from a local configuration runs on commit; run, disable, compare, export and clear', async () => {
    const haveHook = spawnSync('sh', ['-c', 'command -v pre-commit']).status === 0;
    const repo = makeRepo(relay, 'hooks', {
      '.pre-commit-config.yaml':
        'repos:\n  - repo: local\n    hooks:\n      - id: marker\n        name: marker\n        entry: sh -c \'touch "$(git rev-parse --git-dir)/marker-ran"\'\n        language: system\n        pass_filenames: false\n        always_run: true\n',
    });
    const hooksDir = join(repo, '.git', 'hooks');
    // A hook of the repository's own whose output goes to standard error only, with markup in it.
    writeFileSync(join(hooksDir, 'commit-msg'), '#!/bin/sh\necho "checked <b>msg</b>" >&2\nexit 0\n', { mode: 0o755 });
    const { page, repoId } = await openSecurity(repo);
    const hooks = page.locator('#sec-hooks');
    await page.evaluate(() => window.stores.layout.getState().actions.setHooksPanelActiveTab('hooks'));
    const commitMsg = hooks.locator('[data-hook="commit-msg"]');
    await commitMsg.waitFor();

    await commitMsg.getByRole('button', { name: 'Run hook' }).click();
    await hooks.getByTestId('hooks-output').getByText('checked <b>msg</b>').waitFor();
    assert.equal(await hooks.locator('b').count(), 0);

    await commitMsg.getByRole('button', { name: 'Compare with sample' }).click();
    const diff = hooks.getByTestId('hooks-diff-text');
    await diff.waitFor();
    assert.match(await diff.textContent(), /\+echo "checked <b>msg<\/b>" >&2/);
    await hooks.screenshot({ path: `${shots}/hooks-diff.png` });
    await hooks.getByTestId('hooks-diff').getByRole('button', { name: 'Close' }).click();

    // Disabled: git no longer runs it; enabled again: it does.
    const hookSpoke = (message) =>
      spawnSync('git', ['commit', '-q', '--allow-empty', '-m', message], { cwd: repo, env: relay.env, encoding: 'utf8' }).stderr.includes('checked <b>msg</b>');
    const enabled = commitMsg.getByRole('switch');
    await enabled.click();
    await eventually(
      () => enabled.isChecked(),
      (value) => value === false,
    );
    assert.equal(hookSpoke('while disabled'), false, 'git ran the disabled hook');
    await enabled.click();
    await eventually(() => enabled.isChecked(), Boolean);
    assert.equal(hookSpoke('enabled again'), true, 'git did not run the enabled hook');

    if (haveHook) {
      const preCommit = hooks.getByTestId('pre-commit');
      await preCommit.getByText(/\.pre-commit-config\.yaml/).waitFor();
      await preCommit.getByRole('button', { name: 'Install hooks' }).click();
      await preCommit.getByText('Pre-commit hooks installed.').waitFor();
      assert.match(readFileSync(join(hooksDir, 'pre-commit'), 'utf8'), /pre-commit/);
      writeFileSync(join(repo, 'a.txt'), 'a\n');
      relay.git(repo, ['add', 'a.txt']);
      relay.git(repo, ['commit', '-q', '-m', 'with hook']);
      assert.ok(existsSync(join(repo, '.git', 'marker-ran')), 'git commit ran the installed pre-commit hook');
    } else console.log('# pre-commit is not installed: its install step is skipped');

    // The activity log holds the run; export writes this repository's lines, clear removes them.
    await page.evaluate(() => window.stores.layout.getState().actions.setHooksPanelActiveTab('audit'));
    await page.evaluate((id) => window.stores.hooks.getState().loadAudit(id), repoId);
    await hooks.getByTestId('hooks-audit').waitFor();
    await hooks.getByRole('button', { name: 'Export log' }).click();
    const exported = hooks.getByTestId('hooks-audit-exported');
    await exported.waitFor();
    const exportPath = (await exported.textContent()).replace(/^Activity log exported to /, '').replace(/\.$/, '');
    assert.ok(exportPath.startsWith(join(relay.env.OSTREL_RUN_DIR, 'audit', 'exports')), exportPath);
    const lines = readFileSync(exportPath, 'utf8')
      .trim()
      .split('\n')
      .map((line) => JSON.parse(line));
    assert.ok(lines.length > 0 && lines.every((line) => line.repo_id === repoId));
    await hooks.screenshot({ path: `${shots}/hooks-audit.png` });

    await hooks.getByRole('button', { name: 'Clear log' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Clear log' }).click();
    await hooks.getByText('No activity recorded.').waitFor();
    const auditFile = join(relay.env.OSTREL_RUN_DIR, 'audit', 'hooks.jsonl');
    const left = readFileSync(auditFile, 'utf8')
      .split('\n')
      .filter(Boolean)
      .map((line) => JSON.parse(line));
    assert.equal(left.filter((line) => line.repo_id === repoId).length, 0, "the repository's lines are gone");
  });
});
