// The repository toolbar and the checkout decision on the real core (through the relay), with git
// on the same repository and its remote as the oracle: divergence, pull with rebase, push,
// publish, new branch, tag and stash; a fast-forward that never makes a merge commit; a commit
// checkout that detaches HEAD.
import assert from 'node:assert/strict';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS } from './browser.mjs';
import { commitFile, eventually, expectStatusMatchesGit, harnessSkip, makeRepo, openStoresPanel, useStack, writeFiles } from './relayPage.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);
const shots = fileURLToPath(new URL('../../build/screenshots/toolbar-e2e', import.meta.url));

let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);
const git = (repo, ...args) => relay.git(repo, args);

/** A bare remote with one commit on main, and two clones of it that name themselves. */
function remoteWithClones(name) {
  const source = makeRepo(relay, `${name}-source`, { 'README.md': 'hello\n' });
  const origin = relay.tempDir(`${name}-origin`);
  git(origin, 'clone', '-q', '--bare', source, '.');
  const clone = (label) => {
    const dir = relay.tempDir(`${name}-${label}`);
    git(dir, 'clone', '-q', origin, '.');
    git(dir, 'config', 'user.name', `${label} Tester`);
    git(dir, 'config', 'user.email', `${label}@example.com`);
    return dir;
  };
  return { origin, work: clone('work'), other: clone('other') };
}

/** `git rev-list --left-right --count HEAD...@{u}` as the toolbar writes it. */
function divergence(repo) {
  const [ahead, behind] = git(repo, 'rev-list', '--left-right', '--count', 'HEAD...@{u}').trim().split(/\s+/);
  return `+${ahead}/-${behind}`;
}
const remoteTip = (repo, ref) => git(repo, 'ls-remote', 'origin', ref).split('\t')[0];

async function openToolbar(repo) {
  const { page } = await openStoresPanel(stack, 'toolbar', { height: 800, repo });
  await page.getByTestId('repo-toolbar').waitFor();
  return page;
}

describe('repository toolbar and checkout decisions on the real core', { skip }, () => {
  useStack({ shots }, started);

  it('shows the divergence git counts, pulls with rebase without a merge commit, then pushes', async () => {
    const { work, other } = remoteWithClones('sync');
    for (const n of [1, 2, 3]) commitFile(relay, other, `theirs-${n}.txt`, `${n}\n`, `theirs ${n}`);
    git(other, 'push', '-q', 'origin', 'main');
    for (const n of [1, 2]) commitFile(relay, work, `mine-${n}.txt`, `${n}\n`, `mine ${n}`);
    git(work, 'fetch', '-q');
    assert.equal(divergence(work), '+2/-3');

    const page = await openToolbar(work);
    await eventually(
      () => page.getByTestId('divergence').innerText(),
      (text) => text === divergence(work),
    );
    await page.screenshot({ path: `${shots}/toolbar-diverged.png` });

    await page.getByRole('button', { name: /^Pull/ }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Pull from upstream').waitFor();
    await dialog.getByLabel(/Rebase instead of merge/).check();
    await dialog.getByRole('button', { name: 'Pull', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await eventually(
      () => divergence(work),
      (text) => text === '+2/-0',
    );
    assert.equal(git(work, 'rev-list', '--merges', '@{u}..HEAD'), '', 'rebased, not merged');
    assert.equal(git(work, 'log', '--format=%s', '@{u}..HEAD'), 'mine 2\nmine 1\n');
    // Nothing behind: the badge counts only what is ahead.
    const ahead = await eventually(
      () => page.getByTestId('divergence').innerText(),
      (text) => text === '+2',
    );
    assert.equal(ahead, '+2');

    await page.getByRole('button', { name: /^Push\s*2$/ }).click();
    await eventually(
      () => remoteTip(work, 'refs/heads/main'),
      (tip) => tip === git(work, 'rev-parse', 'HEAD').trim(),
    );
    // git moves the remote's branch before its own tracking ref, so the count settles a moment later.
    await eventually(
      () => divergence(work),
      (text) => text === '+0/-0',
    );
    // In step with the upstream, the toolbar shows no divergence badge.
    await page.getByTestId('divergence').waitFor({ state: 'detached' });
  });

  it('new branch (refusing a blank or "-" name), publish, tag and stash, each as git sees it', async () => {
    const { work } = remoteWithClones('create');
    const page = await openToolbar(work);
    const dialog = page.getByRole('dialog');

    await page.getByRole('button', { name: 'New Branch' }).click();
    await dialog.getByRole('button', { name: 'Create and checkout' }).click();
    await dialog.getByText('Branch name is required.').waitFor();
    await dialog.getByLabel('Branch name').fill('-bad');
    await dialog.getByRole('button', { name: 'Create and checkout' }).click();
    // The backend refuses it; the refusal shows and nothing is created.
    const recovery = dialog.filter({ hasText: 'Repository action needs attention' });
    await recovery.getByText("'-bad' is not a valid branch name").waitFor();
    assert.equal(git(work, 'branch', '--list'), '* main\n');
    await page.screenshot({ path: `${shots}/branch-refused.png` });
    await recovery.getByRole('button', { name: 'Close' }).last().click();
    await dialog.waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'New Branch' }).click();
    await dialog.getByLabel('Branch name').fill('feature/x');
    await dialog.getByRole('button', { name: 'Create and checkout' }).click();
    await eventually(
      () => git(work, 'symbolic-ref', 'HEAD').trim(),
      (ref) => ref === 'refs/heads/feature/x',
    );
    await page.getByTestId('toolbar-status').getByText('Publish pending').waitFor();

    await page.getByRole('button', { name: /^Publish/ }).click();
    await dialog.getByRole('button', { name: 'Publish branch' }).click();
    await eventually(
      () => relay.git(work, ['rev-parse', '--symbolic-full-name', '@{u}'], { allowFailure: true }).stdout.trim(),
      (ref) => ref === 'refs/remotes/origin/feature/x',
    );
    assert.equal(remoteTip(work, 'refs/heads/feature/x'), git(work, 'rev-parse', 'HEAD').trim());

    await page.getByRole('button', { name: 'New Tag' }).click();
    await page.getByTestId('create-tag').getByLabel('Tag name').fill('v1.0');
    await page.getByTestId('create-tag').getByRole('button', { name: 'Create lightweight tag' }).click();
    await eventually(
      () => relay.git(work, ['rev-parse', '-q', '--verify', 'refs/tags/v1.0'], { allowFailure: true }).status,
      (status) => status === 0,
    );
    assert.equal(git(work, 'cat-file', '-t', 'refs/tags/v1.0').trim(), 'commit', 'a lightweight tag');
    assert.equal(git(work, 'rev-parse', 'refs/tags/v1.0'), git(work, 'rev-parse', 'HEAD'));

    writeFiles(work, { 'README.md': 'hello, edited\n' });
    await expectStatusMatchesGit(page, relay, work);
    await page.getByTestId('toolbar-status').getByText('Worktree modified').waitFor();
    await page.getByRole('button', { name: /^Stash/ }).click();
    await dialog.getByLabel('Stash message').fill('wip note');
    await dialog.getByRole('button', { name: 'Create stash' }).click();
    await eventually(
      () => git(work, 'stash', 'list'),
      (text) => text.trim().split('\n').filter(Boolean).length === 1,
    );
    assert.match(git(work, 'stash', 'list'), /wip note/);
    assert.equal(git(work, 'status', '--porcelain'), '');
    await expectStatusMatchesGit(page, relay, work);
  });

  it('a fast-forward under merge.ff=false makes no merge commit; a local commit made after the plan leaves the branch put', async () => {
    const { work, other } = remoteWithClones('ff');
    git(other, 'checkout', '-q', '-b', 'dev');
    git(other, 'push', '-q', '-u', 'origin', 'dev');
    git(work, 'fetch', '-q');
    git(work, 'branch', '-q', '--track', 'dev', 'origin/dev');
    for (const n of [1, 2]) commitFile(relay, other, `dev-${n}.txt`, `${n}\n`, `dev ${n}`);
    git(other, 'push', '-q', 'origin', 'dev');
    git(work, 'fetch', '-q');
    git(work, 'config', 'merge.ff', 'false');

    const page = await openToolbar(work);
    const dialog = page.getByRole('dialog');
    const chooseRemoteDev = async () => {
      await page.getByTestId('branch-button').click();
      await page.locator('[data-testid="branch-option"][data-ref="refs/remotes/origin/dev"]').click();
      await dialog.getByText('Checkout and Fast-Forward').first().waitFor();
    };

    await chooseRemoteDev();
    await page.screenshot({ path: `${shots}/fast-forward-plan.png` });
    await dialog.getByRole('button', { name: 'Checkout and fast-forward' }).click();
    await dialog.waitFor({ state: 'detached' });
    await eventually(
      () => git(work, 'rev-parse', 'dev'),
      (tip) => tip === git(work, 'rev-parse', 'origin/dev'),
    );
    assert.equal(git(work, 'symbolic-ref', 'HEAD').trim(), 'refs/heads/dev');
    assert.equal(git(work, 'rev-list', '--parents', '-n', '1', 'dev').trim().split(' ').length, 2, 'one parent');
    assert.equal(git(work, 'rev-list', '--merges', 'main..dev'), '');

    // Back on main with dev behind again; the plan is shown, then dev gets a commit of its own.
    git(work, 'checkout', '-q', 'main');
    git(work, 'branch', '-q', '-f', 'dev', 'origin/dev~2');
    await expectStatusMatchesGit(page, relay, work);
    await eventually(
      () => page.evaluate(() => window.stores.branches.getState().localDetails.find((branch) => branch.shortName === 'dev')?.behind),
      (behind) => behind === 2,
    );
    await chooseRemoteDev();
    const tree = git(work, 'rev-parse', 'origin/dev~2^{tree}').trim();
    const local = relay.git(work, ['commit-tree', tree, '-p', 'origin/dev~2', '-m', 'local after the plan']).trim();
    git(work, 'update-ref', 'refs/heads/dev', local);
    // The notice stays a few seconds only; every notice shown is recorded so a slow machine cannot miss it.
    await page.evaluate(() => {
      window.noticesShown = [];
      window.stores.toasts.subscribe((state) => state.toasts.forEach((toast) => window.noticesShown.push(toast.message)));
    });
    await dialog.getByRole('button', { name: 'Checkout and fast-forward' }).click();
    await eventually(
      () => page.evaluate(() => window.noticesShown),
      (shown) => shown.includes('dev has diverged from origin/dev. Use merge or rebase to reconcile it.'),
    );
    assert.equal(git(work, 'rev-parse', 'dev').trim(), local, 'the branch stays where it was');
    assert.equal(git(work, 'rev-list', '--merges', '-n', '1', 'dev'), '', 'no merge commit');
    await page.screenshot({ path: `${shots}/fast-forward-refused.png` });
  });

  it('a commit checkout detaches HEAD at that commit', async () => {
    const { work } = remoteWithClones('detach');
    const first = git(work, 'rev-parse', 'HEAD').trim();
    commitFile(relay, work, 'next.txt', 'next\n', 'next');
    const page = await openToolbar(work);
    await page.evaluate((sha) => window.stores.checkoutFlow.getState().requestCommitCheckout(sha, 'initial'), first);
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Checkout Commit').first().waitFor();
    await dialog.getByRole('button', { name: 'Checkout commit' }).click();
    await eventually(
      () => relay.git(work, ['symbolic-ref', '-q', 'HEAD'], { allowFailure: true }).status,
      (status) => status !== 0,
    );
    assert.equal(git(work, 'rev-parse', 'HEAD').trim(), first);
    await page.getByTestId('toolbar-status').getByText('Detached HEAD').waitFor();
  });
});
