// The review stage on the real core (through the relay) against a fake GitHub Enterprise forge over
// HTTPS: the saved account lives in a real Secret Service (the relay runs on the keyring's private
// bus), so the stage finds it ready; the forge's recorded requests and git on the same repository
// are the oracles. Pull requests listed under each filter, checks with their links, the Files tab's
// inline diff against `git diff`; the write actions this forge's adapter cannot perform (comment,
// approve, request changes, merge, re-run) are shown as failures and send the forge nothing, and a
// merge the repository's policy refuses never reaches the application.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS } from './browser.mjs';
import { startFakeForge } from './fakeForge.mjs';
import { HARNESS_MISSING, harnessProgram } from './relay.mjs';
import { eventually, forkBranch, makeRepo, openStoresPanel, startStack } from './relayPage.mjs';
import { keyringMissing, startKeyring } from './secretService.mjs';

const skip = !harnessProgram()
  ? HARNESS_MISSING
  : spawnSync('sh', ['-c', 'command -v openssl']).status !== 0
    ? 'openssl is not installed'
    : (keyringMissing() ?? false);
if (skip) console.log(`# ${skip}`);
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);
const shots = fileURLToPath(new URL('../../build/screenshots/review-e2e', import.meta.url));

const HOST = 'github.fake.test';
const TOKEN = 'ghp-REVIEW-e2e-token-5d19a0';
const API = '/api/v3/repos/o/n';

let stack;
let relay;
let keyring;
let forge;
let scratch;
let pulls = {};

/** A pull request in GitHub's REST shape. */
const pull = (number, { title, body = '', state = 'open', head, base }) => ({
  number,
  title,
  body,
  state,
  draft: false,
  updated_at: '2026-03-04T05:06:07Z',
  user: { login: 'octo' },
  comments: 1,
  review_comments: 0,
  commits: 1,
  head: { sha: head },
  base: { sha: base },
  labels: [],
  requested_reviewers: [],
});

/** The fake forge's answer for a request, from what the current test put in `pulls`. */
function answer({ method, path }) {
  if (method !== 'GET') return { status: 403, json: { message: 'this fake forge takes no writes' } };
  const open = Object.values(pulls)
    .filter((entry) => entry.pull.state === 'open')
    .map((entry) => entry.pull);
  const closed = Object.values(pulls)
    .filter((entry) => entry.pull.state === 'closed')
    .map((entry) => entry.pull);
  const routes = {
    [`${API}/pulls?state=open&per_page=50`]: open,
    [`${API}/pulls?state=closed&per_page=50`]: closed,
    [`${API}/pulls?state=all&per_page=50`]: [...open, ...closed],
  };
  for (const [number, entry] of Object.entries(pulls)) {
    routes[`${API}/pulls/${number}`] = entry.pull;
    routes[`${API}/pulls/${number}/files?per_page=100`] = entry.files;
    routes[`${API}/commits/${entry.pull.head.sha}/check-runs`] = { check_runs: entry.checks ?? [] };
  }
  return path in routes ? { status: 200, json: routes[path] } : { status: 404, json: { message: 'Not Found' } };
}

/** GitHub's file list of a pull request, as `git diff --numstat` counts it. */
function changedFiles(repo, base, head) {
  return relay
    .git(repo, ['diff', '--numstat', base, head])
    .trim()
    .split('\n')
    .map((line) => line.split('\t'))
    .map(([additions, deletions, filename]) => ({ filename, additions: Number(additions), deletions: Number(deletions), status: 'modified' }));
}

const writes = () => forge.received.filter((request) => request.method !== 'GET');
const callsOf = (name) => relay.calls.filter((call) => call.name === name);

/** The open recovery dialog's action and what it says git (here: the application) answered. */
async function recoveryShown(page) {
  const shown = await eventually(
    () => page.evaluate(() => window.stores.views.recovery()),
    (state) => state.isOpen === true,
  );
  assert.equal(shown.isOpen, true, 'a failure is shown');
  await page.evaluate(() => window.stores.recovery.getState().close());
  return { action: shown.spec.action, message: shown.spec.errorMessage };
}

describe('review stage on the real core against a fake forge', { skip }, () => {
  before(async () => {
    mkdirSync(shots, { recursive: true });
    keyring = await startKeyring();
    // The gateway reads the trust settings when it starts: the run folder gets them first, so that
    // the account's forge is reached through the fake's own proxy and trusted by its certificate.
    scratch = realpathSync(mkdtempSync(join(tmpdir(), 'orv-')));
    forge = await startFakeForge(scratch, [HOST], { answer });
    const runDir = join(scratch, 'run');
    mkdirSync(join(runDir, 'security'), { recursive: true });
    writeFileSync(
      join(runDir, 'security', 'trust.json'),
      JSON.stringify({ use_system_ca: false, ca_bundle_path: forge.certPath, proxy_url: forge.proxyUrl, use_system_proxy: false }),
    );
    stack = await startStack({ env: { DBUS_SESSION_BUS_ADDRESS: keyring.address, OSTREL_RUN_DIR: runDir } });
    relay = stack.relay;
  });
  after(async () => {
    await stack?.close();
    await forge?.close();
    keyring?.stop();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });
  afterEach(async () => {
    await stack.closePages();
  });

  it('lists, filters and shows a pull request with its checks and inline diffs; every write is refused and nothing reaches the forge', async () => {
    const repo = makeRepo(relay, 'review', { 'README.md': 'hello\n', 'src/app.txt': 'one\ntwo\n' });
    relay.git(repo, ['remote', 'add', 'origin', `https://${HOST}/o/n.git`]);
    const { tip, main } = forkBranch(relay, repo, 'feature', ['src/app.txt', 'one\nTWO\nthree\n', 'change app']);
    pulls = {
      7: {
        pull: pull(7, { title: 'Fix \u202Egnp.exe <b>login</b>', body: '<img src=x onerror="window.__owned = 1"> please review', head: tip, base: main }),
        files: changedFiles(repo, main, tip),
        checks: [
          { id: 99, name: 'build', status: 'completed', conclusion: 'failure', details_url: 'https://ci.example.test/runs/99', app: { name: 'Actions' } },
          { id: 100, name: 'lint', status: 'completed', conclusion: 'success', details_url: 'javascript:alert(1)', app: { name: 'Actions' } },
        ],
      },
      5: { pull: pull(5, { title: 'Old idea', state: 'closed', head: main, base: main }), files: [] },
    };

    const { page, repoId } = await openStoresPanel(stack, 'review', {
      repo,
      // The account is saved first: the stage reads the vault when it shows a pull request.
      beforePanel: (stores) =>
        stores.evaluate(
          ([secret, host]) => window.stores.credentials.getState().save({ label: 'Fake GitHub', username: 'octo', kind: 1, secret, service: 'github', host }),
          [TOKEN, HOST],
        ),
    });
    assert.equal(
      keyring.lookup(
        (
          await page.evaluate(() =>
            window.stores.credentials
              .getState()
              .load()
              .then(() => window.stores.credentials.getState().items),
          )
        )[0].id,
      ),
      TOKEN,
    );

    // The list under "Open", then "Closed", then "Open" again: each a request for that state.
    const titles = () => page.locator('[data-testid="review-list"] [data-pr]').evaluateAll((rows) => rows.map((row) => row.querySelector('bdi').textContent));
    const listed = await eventually(
      () =>
        page.evaluate(() => ({
          error: window.stores.reviewList.getState().error,
          ids: window.stores.reviewList.getState().items.map((item) => String(item.id)),
        })),
      (state) => state.ids.length > 0 || state.error !== null,
    );
    assert.deepEqual(
      listed,
      { error: null, ids: ['7'] },
      JSON.stringify(forge.received.map(({ method, path, authorization }) => ({ method, path, authorization }))),
    );
    await page.locator('[data-pr="1:origin:7"]').waitFor();
    assert.deepEqual(await titles(), [pulls[7].pull.title]);
    await page.locator('button[data-filter="closed"]').click();
    await page.locator('[data-pr="1:origin:5"]').waitFor();
    assert.deepEqual(await titles(), ['Old idea']);
    await page.locator('button[data-filter="open"]').click();
    await page.locator('[data-pr="1:origin:7"]').waitFor();
    const lists = forge.received.filter((request) => request.path.startsWith(`${API}/pulls?`)).map((request) => request.path.replace(`${API}/pulls?`, ''));
    assert.deepEqual(lists, ['state=open&per_page=50', 'state=closed&per_page=50', 'state=open&per_page=50']);

    // The detail: ready with the saved account, the forge's text shown as text, the checks.
    await page.locator('[data-pr="1:origin:7"]').click();
    const detail = page.getByTestId('review-detail');
    await detail.waitFor();
    await page.locator('[data-check="99"]').waitFor();
    assert.equal(await page.getByTestId('review-readiness').count(), 0, 'the saved account makes the stage ready');
    assert.equal(await detail.locator('[data-action="comment"]').isEnabled(), true);
    assert.equal(await detail.locator('img, b, script').count(), 0);
    assert.equal(await page.evaluate(() => window.__owned), undefined);
    assert.match(await detail.getByTestId('review-overview').innerText(), /<img src=x onerror="window.__owned = 1"> please review/);
    assert.equal(await page.locator('[data-check="99"]').getByText('Failed').count(), 1);
    assert.equal(await page.locator('[data-check="100"] [data-testid="forge-link"]').count(), 0, 'a script link is not offered');
    assert.equal(await page.locator('[data-check="100"] [data-testid="forge-link-text"]').innerText(), 'javascript:alert(1)');
    await page.locator('[data-check="99"] [data-testid="forge-link"]').click();
    await eventually(
      () => relay.shellCalls.filter((call) => call.name === 'shell:open_url').length,
      (count) => count === 1,
    );
    assert.deepEqual(
      relay.shellCalls.filter((call) => call.name === 'shell:open_url').map((call) => call.args),
      [{ url: 'https://ci.example.test/runs/99' }],
    );
    for (const request of forge.received) {
      assert.equal(request.host, HOST);
      assert.equal(request.authorization, `Bearer ${TOKEN}`, `${request.path} went out without the account's token`);
    }
    await page.screenshot({ path: `${shots}/review-detail.png`, fullPage: true });

    // Files: the changed file opens inline, between the pull request's base and head as git sees it.
    await detail.getByRole('tab', { name: 'Files (1)' }).click();
    const file = detail.locator('[data-file="src/app.txt"]');
    assert.equal(await file.getByTestId('review-file-stats').innerText(), '+2 -1');
    await file.locator(':scope > button').click();
    const inline = file.getByTestId('inline-diff');
    await inline.waitFor();
    const gitDiff = relay.git(repo, ['diff', main, tip, '--', 'src/app.txt']).split('\n');
    const added = gitDiff.filter((line) => line.startsWith('+') && !line.startsWith('+++')).map((line) => line.slice(1));
    const removed = gitDiff.filter((line) => line.startsWith('-') && !line.startsWith('---')).map((line) => line.slice(1));
    assert.deepEqual([added, removed], [['TWO', 'three'], ['two']]);
    const shownText = await eventually(
      () => inline.innerText(),
      (text) => [...added, ...removed].every((line) => text.includes(line)),
    );
    for (const line of [...added, ...removed]) assert.ok(shownText.includes(line), `the inline diff lacks "${line}": ${shownText}`);
    await page.screenshot({ path: `${shots}/review-files.png`, fullPage: true });
    await detail.getByRole('tab', { name: 'Overview' }).click();

    // Comment, approve and request changes: each reaches the application, fails there as a
    // failure, and sends the forge nothing.
    const reads = forge.received.length;
    for (const [action, confirm, command] of [
      ['comment', 'Submit comment', 'rpc_pr_comment'],
      ['approve', 'Submit approval', 'rpc_pr_review'],
      ['request', 'Submit request', 'rpc_pr_review'],
    ]) {
      const before = callsOf(command).length;
      await detail.locator(`[data-action="${action}"]`).click();
      const dialog = page.getByRole('dialog');
      await dialog.locator('input[type="text"]').fill(`note for ${action}`);
      await dialog.getByRole('button', { name: confirm }).click();
      const shown = await recoveryShown(page);
      assert.equal(shown.action, action === 'comment' ? 'pr-comment' : 'pr-review');
      assert.match(shown.message, action === 'comment' ? /comment is not supported by the GitHub adapter/ : /review is not supported by the GitHub adapter/);
      assert.equal(callsOf(command).length, before + 1);
      assert.equal(callsOf(command).at(-1).args.body, `note for ${action}`);
    }
    assert.deepEqual(
      callsOf('rpc_pr_review').map((call) => call.args.action),
      [2, 3],
      'approve, then request changes',
    );
    assert.equal(await page.getByText('Comment submitted.').count(), 0);

    // A squash merge deleting the branch: asked of the application with those options, refused.
    await detail.locator('[data-action="merge"]').click();
    let dialog = page.getByRole('dialog');
    await dialog.getByTestId('review-merge-method').selectOption('2');
    await dialog.getByTestId('review-merge-delete').check();
    await dialog.getByRole('button', { name: 'Merge Pull Request' }).click();
    const merged = await recoveryShown(page);
    assert.equal(merged.action, 'pr-merge');
    assert.match(merged.message, /merge is not supported by the GitHub adapter/);
    const [mergeCall] = callsOf('rpc_pr_merge');
    assert.deepEqual(
      { prId: String(mergeCall.args.prId), method: mergeCall.args.method, deleteBranch: mergeCall.args.deleteBranch },
      { prId: '7', method: 2, deleteBranch: true },
    );
    assert.equal(await page.getByText('Merged successfully.').count(), 0);

    // Re-running a check: refused the same way.
    await page.locator('[data-check="99"]').getByRole('button', { name: 'Re-run' }).click();
    const rerun = await recoveryShown(page);
    assert.equal(rerun.action, 'ci-rerun');
    assert.match(rerun.message, /rerun_check is not supported by the GitHub adapter/);
    assert.equal(callsOf('rpc_ci_rerun').length, 1);

    // With sign-offs required by the repository's policy, the merge stops before the application.
    await page.evaluate(async (id) => {
      await window.stores.policy.getState().load(id);
      await window.stores.policy.getState().save({ ...window.stores.policy.getState().config, enforceDco: true });
    }, repoId);
    await detail.locator('[data-action="merge"]').click();
    dialog = page.getByRole('dialog');
    await dialog.getByText('Repository policy').waitFor();
    await dialog.getByRole('button', { name: 'Merge Pull Request' }).click();
    await eventually(() => page.evaluate(() => window.stores.views.recovery().isOpen), Boolean);
    const blocked = await page.evaluate(() => window.stores.views.recovery().spec);
    assert.equal(blocked.scenario, 'policy');
    assert.match(blocked.errorMessage, /Signed-off-by is required/);
    await page.screenshot({ path: `${shots}/review-policy-blocked.png`, fullPage: true });
    await page.evaluate(() => window.stores.recovery.getState().close());
    assert.equal(callsOf('rpc_pr_merge').length, 1, 'the blocked merge reached the application');

    assert.deepEqual(writes(), [], 'the forge received a write');
    assert.ok(forge.received.slice(reads).every((request) => request.method === 'GET'));
    // The token stays in the keyring: not in the page's storage, its text or the command log.
    const kept = await page.evaluate(
      () =>
        JSON.stringify({ ...localStorage }) +
        JSON.stringify({ ...sessionStorage }) +
        document.body.innerText +
        JSON.stringify(window.stores.commandLog.getState().entries),
    );
    assert.ok(!kept.includes(TOKEN), 'the token leaked into the page');
    assert.ok(
      !JSON.stringify(relay.calls.filter((call) => call.name !== 'rpc_credentials_save')).includes(TOKEN),
      'the token went through the bridge after saving',
    );
  });
});
