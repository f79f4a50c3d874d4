// The sidebar's remote menu against remotes that ask for a login, on the real core: a remote served
// by `git http-backend` behind Basic authentication (its token in a real Secret Service) is bound to
// a saved account from the menu, tested, fetched, pruned and pushed to; a remote on a fake forge is
// validated. git on the served repository, the bindings file and the servers' logs are the oracles.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS } from './browser.mjs';
import { startFakeForge } from './fakeForge.mjs';
import { startGitHttpServer } from './gitHttpServer.mjs';
import { HARNESS_MISSING, harnessProgram } from './relay.mjs';
import { commitFile, makeRepo, useStack } from './relayPage.mjs';
import { keyringMissing, startKeyring } from './secretService.mjs';
import { choose, confirm, gitSays, menuOn, openSidebar, remoteMenu, rowOf } from './sidebarPage.mjs';

const skip = !harnessProgram() ? HARNESS_MISSING : (keyringMissing() ?? false);
if (skip) console.log(`# ${skip}`);
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);
const shots = fileURLToPath(new URL('../../build/screenshots/refs-remotes-e2e', import.meta.url));

let keyring;
let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);
const git = (repo, ...args) => relay.git(repo, args);
const lines = (text) => text.split('\n').filter(Boolean);

/** The remote's branches as `git ls-remote` sees them on the server, "<id> <name>". */
const lsRemoteHeads = (bare) =>
  lines(git(bare, 'ls-remote', '--heads', bare))
    .map((line) => line.replace('\trefs/heads/', ' '))
    .sort();
/** The clone's tracking refs of `remote`, in the same form. */
const trackingRefs = (repo, remote) =>
  lines(git(repo, 'for-each-ref', '--format=%(objectname) %(refname)', `refs/remotes/${remote}`))
    .filter((line) => !line.endsWith('/HEAD'))
    .map((line) => line.replace(` refs/remotes/${remote}/`, ' '))
    .sort();

/** The saved bindings of the run, as the application stored them. */
function bindingsFile() {
  const path = join(relay.env.OSTREL_RUN_DIR, 'integrations', 'repo-remote-account-bindings.json');
  return existsSync(path) ? (JSON.parse(readFileSync(path, 'utf8')).bindings ?? []) : [];
}

const repoIdOf = (page) => page.evaluate(() => window.stores.repo.getState().repoId);

describe('remote menu against servers that ask for a login', { skip }, () => {
  before(async () => {
    keyring = await startKeyring();
  });
  useStack({ shots, env: () => ({ DBUS_SESSION_BUS_ADDRESS: keyring.address }) }, started);
  after(() => keyring?.stop());

  it('bind an account, test the transport, fetch, prune, push a new branch and clear the binding over http-backend', async () => {
    const token = 'refs-http-TOKEN-7e41c0';
    const served = relay.tempDir('served');
    const upstream = makeRepo(relay, 'http-upstream', { 'README.md': 'served\n' });
    git(upstream, 'branch', 'feature');
    git(upstream, 'branch', 'doomed');
    const bare = join(served, 'origin.git');
    git(served, 'clone', '-q', '--bare', upstream, bare);
    const http = await startGitHttpServer(served, { user: 'alice', password: token, env: relay.env });
    try {
      const saved = await relay.call('rpc_credentials_save', {
        input: { label: 'Loopback http', username: 'alice', kind: 1, secret: token, service: 'gitea', host: new URL(http.url('')).origin },
      });
      const repo = makeRepo(relay, 'http-clone');
      git(repo, 'remote', 'add', 'origin', http.url('origin.git'));
      const page = await openSidebar(stack, repo);
      const repoId = await repoIdOf(page);

      // No binding yet: the menu offers the saved account whose host matches the remote's.
      let menu = await remoteMenu(page, 'origin');
      const binding = menu.getByTestId('remote-binding');
      await binding.getByText(`Host matched by ${new URL(http.url('')).host}.`).waitFor();
      await page.screenshot({ path: `${shots}/remote-menu-unbound.png` });
      await binding.getByRole('button', { name: /Gitea \/ Loopback http/ }).click();
      await menu.waitFor({ state: 'detached' });
      await gitSays(
        () => bindingsFile().map(({ repo_id, remote_name, provider_id, credential_id }) => [repo_id, remote_name, provider_id, credential_id]),
        [[repoId, 'origin', 'gitea', saved.id]],
      );
      // The group shows the binding.
      await page.locator('[data-remote="origin"]').getByText('gitea', { exact: true }).waitFor();

      // The transport test logs in as alice and asks for the refs; nothing lands in the clone.
      menu = await remoteMenu(page, 'origin');
      await menu.getByText('Linked to Gitea / Loopback http').waitFor();
      const servedBefore = http.served().length;
      await menu.getByRole('button', { name: 'Test Git transport', exact: true }).click();
      const status = menu.locator('[data-status="success"]');
      await status.waitFor({ timeout: 30_000 });
      assert.match(await status.innerText(), /succeeded/);
      assert.ok(
        http
          .served()
          .slice(servedBefore)
          .some((line) => line.user === 'alice' && line.path.includes('git-upload-pack')),
        'the transport test went through the login',
      );
      assert.deepEqual(trackingRefs(repo, 'origin'), []);
      await page.screenshot({ path: `${shots}/remote-menu-transport.png` });
      await page.keyboard.press('Escape');
      await menu.waitFor({ state: 'detached' });

      // Fetch through the login: the tracking refs are the server's branches.
      await remoteMenu(page, 'origin');
      await choose(page, 'Fetch origin');
      await gitSays(() => trackingRefs(repo, 'origin'), lsRemoteHeads(bare), 30_000);
      assert.ok(
        http.served().some((line) => line.user === 'alice' && line.path.endsWith('/git-upload-pack')),
        'the fetch went through the login',
      );
      for (const branch of ['main', 'feature', 'doomed']) await rowOf(page, `refs/remotes/origin/${branch}`).waitFor();

      // A branch deleted on the server goes from the clone on prune; the others stay.
      git(bare, 'branch', '-D', 'doomed');
      await remoteMenu(page, 'origin');
      await choose(page, 'Prune origin');
      await confirm(page, 'Prune remote');
      await gitSays(() => trackingRefs(repo, 'origin'), lsRemoteHeads(bare), 30_000);
      assert.equal(git(repo, 'for-each-ref', 'refs/remotes/origin/doomed').trim(), '');
      await rowOf(page, 'refs/remotes/origin/doomed').waitFor({ state: 'detached' });

      // A new local branch pushed from its menu reaches the server and tracks it.
      git(repo, 'checkout', '-q', '-b', 'pushed');
      const tip = commitFile(relay, repo, 'pushed.txt', 'pushed\n');
      git(repo, 'checkout', '-q', 'main');
      await menuOn(page, 'refs/heads/pushed');
      await choose(page, 'Push branch...');
      await confirm(page, 'Push branch');
      await gitSays(() => lsRemoteHeads(bare).find((line) => line.endsWith(' pushed')), `${tip} pushed`, 30_000);
      assert.ok(
        http.served().some((line) => line.user === 'alice' && line.path.endsWith('/git-receive-pack')),
        'the push went through the login',
      );
      assert.equal(git(repo, 'rev-parse', '--symbolic-full-name', 'pushed@{u}').trim(), 'refs/remotes/origin/pushed');
      assert.equal(git(repo, 'config', '--list').includes(token), false, 'the token is not in the repository configuration');

      // Clearing the binding removes it from the file; the menu offers the account again.
      menu = await remoteMenu(page, 'origin');
      await menu.getByRole('button', { name: 'Clear binding', exact: true }).click();
      await menu.waitFor({ state: 'detached' });
      await gitSays(() => bindingsFile().filter((entry) => entry.repo_id === repoId), []);
      menu = await remoteMenu(page, 'origin');
      await menu.getByRole('button', { name: /Gitea \/ Loopback http/ }).waitFor();
      await page.keyboard.press('Escape');
    } finally {
      await http.close();
    }
  });

  it("validate forge access asks the fake forge about the remote's repository with the bound account's token", async () => {
    const token = 'refs-forge-TOKEN-2b9d55';
    const forge = await startFakeForge(relay.tempDir('forge'), ['forge-r.test']);
    const trustFile = join(relay.env.OSTREL_RUN_DIR, 'security', 'trust.json');
    mkdirSync(join(relay.env.OSTREL_RUN_DIR, 'security'), { recursive: true });
    writeFileSync(trustFile, JSON.stringify({ use_system_ca: false, ca_bundle_path: forge.certPath, proxy_url: forge.proxyUrl, use_system_proxy: false }));
    try {
      await relay.call('rpc_credentials_save', {
        input: { label: 'Fake forge', username: 'ann', kind: 1, secret: token, service: 'gitea', host: 'forge-r.test' },
      });
      const repo = makeRepo(relay, 'forge-clone');
      git(repo, 'remote', 'add', 'origin', 'https://forge-r.test/ann/proj.git');
      // A remote without a URL cannot be matched to an account.
      git(repo, 'config', 'remote.bare.fetch', '+refs/heads/*:refs/remotes/bare/*');
      git(repo, 'update-ref', 'refs/remotes/bare/main', 'HEAD');
      const page = await openSidebar(stack, repo);

      let menu = await remoteMenu(page, 'bare');
      await menu.getByText('Set a remote URL first to resolve forge accounts.').waitFor();
      await menu.getByText('No saved accounts match this remote.').waitFor();
      await page.keyboard.press('Escape');
      await menu.waitFor({ state: 'detached' });

      menu = await remoteMenu(page, 'origin');
      await menu.getByRole('button', { name: /Gitea \/ Fake forge/ }).click();
      await menu.waitFor({ state: 'detached' });
      menu = await remoteMenu(page, 'origin');
      const before = forge.received.length;
      await menu.getByRole('button', { name: 'Validate forge access', exact: true }).click();
      const status = menu.locator('[data-status="success"], [data-status="error"]');
      await status.waitFor({ timeout: 30_000 });
      assert.equal(await status.getAttribute('data-status'), 'success', await status.innerText());
      assert.deepEqual(
        forge.received.slice(before).map(({ host, path, authorization }) => ({ host, path, authorization })),
        [{ host: 'forge-r.test', path: '/api/v1/repos/ann/proj', authorization: `token ${token}` }],
      );
      // The status line made the menu taller: it is placed again inside the window.
      const box = await menu.boundingBox();
      assert.ok(box.y + box.height <= (await page.evaluate(() => window.innerHeight)), `the menu ends inside the window: ${JSON.stringify(box)}`);
      await page.screenshot({ path: `${shots}/remote-menu-validated.png` });
      // The status belongs to this remote only.
      await page.keyboard.press('Escape');
      await menu.waitFor({ state: 'detached' });
      menu = await remoteMenu(page, 'bare');
      assert.equal(await menu.locator('[data-status]').count(), 0);
      await page.keyboard.press('Escape');
      assert.equal((await page.locator('body').innerText()).includes(token), false, 'the token is not shown');
    } finally {
      rmSync(trustFile, { force: true });
      await forge.close();
    }
  });
});
