// The security stage, the integrations section and the remote manager on the test page over a
// scripted bridge: secrets stay out of storage, the console, the command log and (once hidden) the
// page; a failed trust read blocks saving; repository text renders as text; and how the views read
// in light, dark and right-to-left.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, browserSuite, catalogueText, clearOriginStorage, settled } from './browser.mjs';

const harnessDist = fileURLToPath(new URL('../../build/harness', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/security', import.meta.url));
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

mkdirSync(shots, { recursive: true });
const suite = browserSuite({ harness: harnessDist });

/**
 * The security sheet in the suite's page (see browserSuite); with `on`, in that page of the test's
 * own instead, loaded anew with the storage cleared, as a fresh page starts.
 */
async function openSheet({ query = '', dark = false, locale, height = 900, on } = {}) {
  const viewport = { width: 1200, height };
  let page = on;
  if (on) {
    await page.goto('about:blank');
    await clearOriginStorage(page, [suite.harness.origin]);
    await page.setViewportSize(viewport);
  } else ({ page } = await suite.open({ viewport }));
  const context = page.context();
  const consoleLines = [];
  page.on('console', (message) => consoleLines.push(message.text()));
  await page.goto(`${suite.harness.origin}/?sheet=security${query}${locale ? `&locale=${locale}` : ''}`);
  await page.waitForFunction(() => document.body.dataset.harnessReady === 'true');
  if (dark) {
    await page.evaluate(() => window.harness.setTheme('dark'));
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
    // Colour transitions finish before screenshots.
    await settled(page);
  }
  await page.locator('[data-sheet="security"]').waitFor();
  return { page, context, consoleLines };
}

const calls = (page, name) => page.evaluate((wanted) => window.securitySheet.calls.filter((call) => call.name === wanted), name);

/** Every place a secret must never reach, as one text per place. */
async function secretSinks(page, context, consoleLines) {
  const inPage = await page.evaluate(async () => {
    const dump = (storage) => JSON.stringify(Object.fromEntries(Object.keys(storage).map((key) => [key, storage.getItem(key)])));
    const databases = indexedDB.databases ? JSON.stringify(await indexedDB.databases()) : '';
    const caches = self.caches ? JSON.stringify(await self.caches.keys()) : '';
    return {
      localStorage: dump(localStorage),
      sessionStorage: dump(sessionStorage),
      indexedDB: databases,
      cacheStorage: caches,
      cookies: document.cookie,
      commandLog: window.securitySheet.commandLog(),
      dom: document.documentElement.outerHTML,
      inputs: Array.from(document.querySelectorAll('input, textarea'))
        .map((field) => field.value)
        .join('\n'),
    };
  });
  const state = await context.storageState();
  return { ...inPage, storageState: JSON.stringify(state), console: consoleLines.join('\n') };
}

function assertSecretAbsent(sinks, secret, skip = []) {
  const forms = [secret, Buffer.from(secret).toString('base64'), encodeURIComponent(secret)];
  for (const [place, text] of Object.entries(sinks)) {
    if (skip.includes(place)) continue;
    for (const form of forms) assert.ok(!text.includes(form), `${place} holds the secret (${form})`);
  }
}

describe('credentials vault', () => {
  it('adds, reveals, hides, refuses a blank replacement and deletes without leaking a secret', async () => {
    const { page, context, consoleLines } = await openSheet();
    const cards = page.locator('[data-testid="credential-cards"]');
    await cards.locator('[data-credential="c1"]').waitFor();

    // Labels with markup and a right-to-left override render as text.
    assert.equal(await cards.locator('[data-credential="c1"] [data-field="label"]').textContent(), 'Work <b>GitHub</b>');
    assert.equal(await cards.locator('b').count(), 0);

    const added = 'tok_NEWSECRET_123456';
    await page.getByRole('button', { name: 'Add credential' }).first().click();
    await page.locator('input[name="credential-label"]').fill('CI <b>bot</b>');
    await page.locator('input[name="credential-secret"]').fill(added);
    assert.equal(await page.locator('input[name="credential-secret"]').getAttribute('type'), 'password');
    assert.ok(!(await page.content()).includes(added), 'a typed secret is in the markup');
    await page.getByRole('button', { name: 'Save credential' }).click();
    await cards.locator('[data-credential="c3"]').waitFor();
    const [save] = await calls(page, 'rpc_credentials_save');
    assert.equal(save.args.input.secret, added);
    assert.equal(save.args.input.label, 'CI <b>bot</b>');

    const revealed = 'ghp_firstSecret0001';
    await cards.locator('[data-credential="c1"]').getByRole('button', { name: 'Reveal secret' }).click();
    const panel = page.getByTestId('secret-visible');
    await panel.waitFor();
    assert.match(await panel.textContent(), /ghp_firstSecret0001/);
    assert.match(await panel.textContent(), /Work <b>GitHub<\/b> is visible in plain text/);
    await panel.getByRole('button', { name: 'Hide' }).click();
    await panel.waitFor({ state: 'detached' });

    await cards.locator('[data-credential="c1"]').getByRole('button', { name: 'Replace credential' }).click();
    await page.locator('input[name="credential-secret"]').fill('    ');
    await page.locator('#credential-form').evaluate((form) => form.requestSubmit());
    await page.getByText('Enter the replacement secret.').waitFor();
    assert.equal((await calls(page, 'rpc_credentials_save')).length, 1);
    await page.getByRole('button', { name: 'Cancel' }).click();

    await cards.locator('[data-credential="c3"]').getByRole('button', { name: 'Delete credential' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Delete credential' }).click();
    await cards.locator('[data-credential="c3"]').waitFor({ state: 'detached' });
    assert.deepEqual(
      (await calls(page, 'rpc_credentials_delete')).map((call) => call.args.id),
      ['c3'],
    );

    const sinks = await secretSinks(page, context, consoleLines);
    assertSecretAbsent(sinks, added);
    assertSecretAbsent(sinks, revealed);
  });

  it('opens the remote manager with each remote and its binding as text', async () => {
    const { page } = await openSheet();
    await page.getByRole('button', { name: 'Remotes and Accounts' }).click();
    const manager = page.getByTestId('remote-manager');
    await manager.waitFor();
    await manager.locator('[data-remote="fork<b>"]').waitFor();
    assert.equal(await manager.locator('b').count(), 0);
    await manager.getByText('1 of 2 remotes linked').waitFor();
    await manager.getByText('Authenticated operations are ready for linked remotes. 1 remote still needs an account binding.').waitFor();
    await manager.locator('[data-remote="origin"]').getByRole('button', { name: 'Test Git transport' }).click();
    await manager.getByText('git ls-remote authenticated.').waitFor();
    const [transport] = await calls(page, 'rpc_repo_remote_transport_test');
    assert.deepEqual(transport.args, { repoId: 'sheet', repoPath: '/work/app', remoteName: 'origin' });
  });
});

describe('trust, policy and hooks', () => {
  it('keeps both Save buttons disabled after a failed trust read', async () => {
    const { page } = await openSheet({ query: '&trust=fail' });
    await page.getByText(/Is a directory/).waitFor();
    const saves = page.locator('#sec-trust').getByRole('button', { name: 'Save', exact: true });
    assert.equal(await saves.count(), 2);
    for (let index = 0; index < 2; index += 1) assert.equal(await saves.nth(index).isDisabled(), true);
  });

  it('saves trust with the loaded pins and shows hook output from standard error as text', async () => {
    const { page } = await openSheet();
    const save = page.locator('#sec-trust').getByRole('button', { name: 'Save', exact: true }).first();
    await page.waitForFunction(() => !document.querySelector('[data-testid="trust-save"]')?.disabled);
    await save.click();
    await page.waitForFunction(() => window.securitySheet.calls.some((call) => call.name === 'rpc_security_set_trust'));
    const [trust] = await calls(page, 'rpc_security_set_trust');
    assert.deepEqual(trust.args.config.pinned_certs, [{ host: 'git.corp.example', port: 443, sha256: 'AB'.repeat(32) }]);

    const hooks = page.locator('#sec-hooks');
    await hooks.getByText(/\.pre-commit-config\.yaml/).waitFor();
    assert.match(await hooks.getByTestId('pre-commit').textContent(), /repository content.*each commit fetches and runs the hook code/s);
    await hooks.locator('[data-hook="pre-commit"]').getByRole('button', { name: 'Run hook' }).click();
    await hooks.getByTestId('hooks-output').getByText('lint failed: <b>src/a.ts</b>').waitFor();
    assert.equal(await hooks.locator('b, script').count(), 0);
    await hooks.getByRole('tab', { name: 'Activity Log' }).click();
    await hooks.getByText('hook_run <img src=x onerror=alert(1)>').waitFor();
    assert.equal(await hooks.locator('img').count(), 0);
  });
});

describe('integrations section', () => {
  it('fills an edited token only into the masked field and drops it on cancel', async () => {
    const { page, context, consoleLines } = await openSheet({ query: '&part=integrations' });
    const github = page.locator('[data-provider="github"]');
    await github.locator('[data-account="c1"]').waitFor();
    await github.getByText('Default for github.com').waitFor();
    await github.locator('[data-account="c1"]').getByRole('button', { name: 'Edit' }).click();
    const field = github.locator('input[name="forge-token"]');
    await page.waitForFunction(() => document.querySelector('input[name="forge-token"]')?.value === 'ghp_firstSecret0001');
    assert.equal(await field.getAttribute('type'), 'password');
    assert.ok(!(await page.content()).includes('ghp_firstSecret0001'), 'the edited token is in the markup');
    await github.getByRole('button', { name: 'Test account' }).click();
    await github.getByText('Authenticated to github.com as ada.').waitFor();
    await github.getByRole('button', { name: 'Cancel' }).click();
    await field.waitFor({ state: 'detached' });
    assertSecretAbsent(await secretSinks(page, context, consoleLines), 'ghp_firstSecret0001');
  });

  it('opens token pages only through the shell opener and shows the effective identity', async () => {
    const { page } = await openSheet({ query: '&part=integrations' });
    const github = page.locator('[data-provider="github"]');
    await github.getByRole('button', { name: 'Add account' }).click();
    await github.getByRole('button', { name: 'Generate token' }).click();
    await page.waitForFunction(() => window.securitySheet.calls.some((call) => call.name === 'shell:open_url'));
    const [open] = await calls(page, 'shell:open_url');
    assert.equal(open.args.url, 'https://github.com/settings/tokens/new?scopes=repo,read:user,workflow&description=Ostrel');

    await page.getByTestId('effective-identity').getByText('Ada Lovelace <ada@repo.example>').waitFor();
    assert.equal(await page.locator('select[name="repository-signing-format"]').inputValue(), '');
    assert.equal(await page.locator('select[name="global-signing-format"]').inputValue(), 'openpgp');
  });
});

describe('screenshots', () => {
  for (const [name, options] of [
    ['light', {}],
    ['dark', { dark: true }],
    ['ar', { locale: 'ar' }],
  ]) {
    it(`security stage and integrations, ${name}`, async () => {
      const { page } = await openSheet({ ...options, height: 3000 });
      await page.locator('[data-credential="c1"]').waitFor();
      await page.locator('[data-hook="pre-commit"]').waitFor();
      await page.screenshot({ path: `${shots}/stage-${name}.png`, fullPage: true });
      const integrations = await openSheet({ ...options, query: '&part=integrations', height: 2400, on: page });
      await integrations.page.locator('[data-account="c1"]').waitFor();
      await integrations.page.screenshot({ path: `${shots}/integrations-${name}.png`, fullPage: true });
      await integrations.page
        .getByRole('button', { name: catalogueText(options.locale ?? 'en', 'settings.integrations.openRemotesAccounts') })
        .first()
        .click();
      await integrations.page.getByTestId('remote-manager').waitFor();
      await integrations.page.screenshot({ path: `${shots}/remote-manager-${name}.png` });
    });
  }
});
