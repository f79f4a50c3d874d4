// The references sidebar and its menus on the test page over a scripted bridge: what each row and
// menu shows, that repository text stays text, that a URL's password never shows, that a stash
// list changed outside refuses the drop, and how the views read in light, dark and right-to-left.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, browserSuite, catalogueText } from './browser.mjs';

const harnessDist = fileURLToPath(new URL('../../build/harness', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots', import.meta.url));
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

mkdirSync(shots, { recursive: true });
const suite = browserSuite({ harness: harnessDist });

async function openSheet({ locale, dark } = {}) {
  const session = await suite.open({ viewport: { width: 1000, height: 900 } });
  const { page } = session;
  await page.goto(`${suite.harness.origin}/?sheet=refs${locale ? `&locale=${locale}` : ''}`);
  await page.waitForFunction(() => document.body.dataset.harnessReady === 'true');
  if (dark) {
    await page.evaluate(() => window.harness.setTheme('dark'));
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
  }
  await page.locator('[data-row="stash@{1}"]').waitFor();
  await page.locator('[data-path="src"]').waitFor();
  return page;
}

const calls = (page, name) => page.evaluate((wanted) => window.refsSheet.calls.filter((call) => call.name === wanted), name);
const sidebar = (page) => page.locator('[data-testid="git-sidebar"]');

describe('references sidebar', () => {
  it('lists every kind of reference as text, without a URL password or origin/HEAD', async () => {
    const page = await openSheet();
    await page.setViewportSize({ width: 1000, height: 2100 });
    await page.screenshot({ path: `${shots}/refs-sidebar-light.png` });
    const text = await sidebar(page).innerText();
    assert.equal(await page.locator('[data-testid="git-sidebar"] img').count(), 0);
    assert.ok(text.includes('<img src=x onerror=alert(1)>'));
    assert.ok(!(await sidebar(page).innerHTML()).includes('s3cret'), 'a remote URL password reached the page');
    assert.equal(await page.locator('[data-row="refs/remotes/origin/HEAD"]').count(), 0);
    // The remote that is not configured gets its own group; the configured one without branches too.
    assert.deepEqual(await page.locator('[data-remote]').evaluateAll((nodes) => nodes.map((node) => node.getAttribute('data-remote'))), [
      'origin',
      'backup',
      'mirror',
    ]);
    // "WT" marks a branch checked out in another worktree, never the open one's own.
    const wt = (ref) => page.locator(`[data-row="${ref}"] >> text=WT`).count();
    assert.equal(await wt('refs/heads/feature/login'), 1);
    assert.equal(await wt('refs/heads/main'), 0);
    // Sections opened themselves once their lists arrived.
    for (const id of ['tags', 'stashes', 'worktrees', 'submodules'])
      assert.equal(await page.locator(`[data-section="${id}"] button[aria-expanded="true"]`).count(), 1, id);
    assert.ok((await page.locator('[data-row="refs/tags/snapshot"]').innerText()).includes('tree'));

    // A tree tag is a snapshot: a click explains it and leaves the history alone.
    await page.locator('[data-row="refs/tags/snapshot"]').click();
    await page.getByText('Tag snapshot points to a tree object, so it is a snapshot marker rather than a history commit.').waitFor();
    assert.equal((await calls(page, 'rpc_history_fetch_page')).length, 0);

    // A section the user closed stays closed when its list loads again.
    await page.locator('[data-section="tags"] button[aria-expanded]').first().click();
    await page.evaluate(() => window.dispatchEvent(new Event('ostrel:refreshSubmodules')));
    await page.waitForFunction(() => window.refsSheet.calls.filter((call) => call.name === 'rpc_list_submodules').length > 1);
    assert.equal(await page.locator('[data-section="tags"] button[aria-expanded="false"]').count(), 1);
  });
});

describe('menus', () => {
  it('remote menu: items, push URL states, binding block, Escape closes', async () => {
    const page = await openSheet();
    await page.getByRole('button', { name: 'Open actions for origin' }).click();
    const menu = page.getByRole('menu', { name: 'Remote actions for origin' });
    await menu.waitFor();
    await page.screenshot({ path: `${shots}/refs-remote-menu.png` });
    const text = await menu.innerText();
    for (const item of [
      'Fetch origin',
      'Rename origin',
      'Set remote URL...',
      'Edit push URL...',
      'Prune origin',
      'Remove origin',
      'Copy remote name',
      'Account binding',
      'Host matched by forge.example.test.',
    ]) {
      assert.ok(text.includes(item), item);
    }
    assert.ok(!text.includes('s3cret'));
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'Open actions for backup' }).click();
    await page.getByRole('menuitem', { name: 'Set push URL...' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Uses fetch URL').waitFor();
    await dialog.getByRole('textbox').fill('   ');
    await dialog.getByRole('button', { name: 'Update push URL' }).click();
    await page.getByText('Push URL for backup now follows the fetch URL').waitFor();
    assert.deepEqual(
      (await calls(page, 'rpc_repo_set_remote_url')).map((call) => call.args),
      [{ repoId: 'sheet', name: 'backup', url: '', pushUrl: true, clearPushUrl: true }],
    );
  });

  it('set-URL dialog keeps the stored URL for editing but shows it without the password', async () => {
    const page = await openSheet();
    await page.getByRole('button', { name: 'Open actions for origin' }).click();
    await page.getByRole('menuitem', { name: 'Set remote URL...' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    assert.equal(await dialog.getByRole('textbox').inputValue(), 'https://ada:s3cret-token@forge.example.test/team/app.git');
    const details = await dialog.innerText();
    assert.ok(details.includes('https://forge.example.test/team/app.git') && !details.includes('s3cret'));
    await dialog.getByRole('textbox').fill('--upload-pack=touch /tmp/x');
    await dialog.getByRole('button', { name: 'Update URL' }).click();
    await dialog.getByText('The remote URL must not start with "-".').waitFor();
    assert.equal((await calls(page, 'rpc_repo_set_remote_url')).length, 0);
  });

  it('stash inspector reads by id, and a stash list changed outside refuses the drop', async () => {
    const page = await openSheet();
    await page.locator('[data-row="stash@{0}"]').click({ button: 'right' });
    const menu = page.getByRole('menu', { name: 'Stash actions for stash 0' });
    await menu.waitFor();
    await page.screenshot({ path: `${shots}/refs-stash-menu.png` });
    await menu.getByRole('menuitem', { name: 'Inspect stash' }).click();
    const inspector = page.locator('[data-testid="stash-inspector"]');
    await inspector.getByText('src/main.ts').waitFor();
    assert.deepEqual(
      (await calls(page, 'rpc_commit_details')).map((call) => call.args),
      [{ repoId: 'sheet', commitSha: 'c0ffee00', baseCommitSha: 'c0ffee00^1' }],
    );
    await page.screenshot({ path: `${shots}/refs-stash-inspector.png` });
    // Someone runs `git stash` outside: the stash chosen is now stash@{1}.
    await page.evaluate(() => window.refsSheet.stashes.unshift({ id: 'deadbeef', message: 'On main: made outside' }));
    await inspector.getByRole('button', { name: 'Drop stash' }).click();
    const confirm = page.getByRole('dialog', { name: 'Drop stash' });
    await confirm.getByRole('button', { name: 'Drop stash' }).click();
    await page.getByText('The stash list changed: stash@{0} is no longer the stash you chose. Nothing was changed; the list has been reloaded.').waitFor();
    assert.equal((await calls(page, 'rpc_repo_stash_drop')).length, 0);
  });

  it('worktree and submodule menus: disabled rules, Escape closes', async () => {
    const page = await openSheet();
    await page.locator('[data-row="worktree:/work/repo"]').click({ button: 'right', force: true });
    let menu = page.getByRole('menu', { name: 'Worktree actions for refs/heads/main' });
    await menu.waitFor();
    assert.equal(await menu.getByRole('menuitem', { name: 'Delete worktree' }).isDisabled(), true);
    assert.equal(await menu.getByRole('button', { name: 'Open' }).isDisabled(), true);
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    await page.locator('[data-row="worktree:/work/repo-login"]').click({ button: 'right' });
    menu = page.getByRole('menu', { name: 'Worktree actions for refs/heads/feature/login' });
    await menu.waitFor();
    assert.equal(await menu.getByRole('menuitem', { name: 'Delete worktree' }).isDisabled(), false);
    await page.screenshot({ path: `${shots}/refs-worktree-menu.png` });
    await page.keyboard.press('Escape');

    await page.locator('[data-row="submodule:libs/core"]').click({ button: 'right' });
    menu = page.getByRole('menu', { name: 'Submodule actions for libs/core' });
    await menu.waitFor();
    await page.screenshot({ path: `${shots}/refs-submodule-menu.png` });
    await menu.getByRole('menuitem', { name: 'Deinit Submodule' }).click();
    const dialog = page.getByRole('dialog', { name: 'Deinitialize submodule' });
    await dialog.getByText('Deinitialize libs/core? It has local changes and forcing this can discard them.').waitFor();
    await dialog.getByRole('button', { name: 'Deinitialize' }).click();
    await page.getByText('Submodule deinitialized.').waitFor();
    assert.deepEqual(
      (await calls(page, 'rpc_submodule_deinit')).map((call) => call.args),
      [{ repoId: 'sheet', path: 'libs/core', force: true }],
    );
  });

  it('file menu: quick actions follow the status, ignore line is exact', async () => {
    const page = await openSheet();
    await page.locator('[data-path="src"]').click();
    await page.locator('[data-path="src/new.ts"]').click({ button: 'right' });
    const menu = page.getByRole('menu', { name: 'src/new.ts file actions' });
    await menu.waitFor();
    await page.screenshot({ path: `${shots}/refs-file-menu.png` });
    assert.equal(await menu.getByRole('button', { name: 'Stage' }).count(), 1);
    assert.equal(await menu.getByRole('button', { name: 'Unstage' }).count(), 0);
    await menu.getByRole('button', { name: 'Stage' }).click();
    await page.getByText('File staged.').waitFor();
    assert.deepEqual(
      (await calls(page, 'rpc_stage')).map((call) => call.args),
      [{ repoId: 'sheet', paths: ['src/new.ts'] }],
    );

    await page.locator('[data-path="src"]').click({ button: 'right' });
    const folderMenu = page.getByRole('menu', { name: 'src file actions' });
    await folderMenu.waitFor();
    assert.equal(await folderMenu.getByRole('menuitem', { name: 'Discard Changes' }).count(), 0);
    await page.keyboard.press('Escape');
    await folderMenu.waitFor({ state: 'detached' });

    await page.locator('[data-path="README.md"]').click({ button: 'right' });
    const staged = page.getByRole('menu', { name: 'README.md file actions' });
    await staged.waitFor();
    assert.equal(await staged.getByRole('menuitem', { name: 'Discard Changes' }).count(), 0);
    assert.equal(await staged.getByRole('button', { name: 'Unstage' }).count(), 1);
    await page.keyboard.press('Escape');

    // A top-level file is ignored by an anchored line, not at every depth.
    await page.locator('[data-path="build.log"]').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Add to .gitignore...' }).click();
    await page.getByText('Added /build.log to the .gitignore editor.').waitFor();
  });

  it('branch menu: Shift alternates, the active branch guards itself, Escape closes', async () => {
    const page = await openSheet();
    await page.locator('[data-row="refs/heads/spike"]').click({ button: 'right' });
    const menu = page.getByRole('menu', { name: 'Local branch actions for spike' });
    await menu.waitFor();
    await page.screenshot({ path: `${shots}/refs-branch-menu.png` });
    await page.keyboard.down('Shift');
    await menu.getByRole('menuitem', { name: 'Force push branch...' }).waitFor();
    assert.equal(await menu.getByRole('menuitem', { name: 'Copy full ref' }).count(), 1);
    await page.screenshot({ path: `${shots}/refs-branch-menu-shift.png` });
    await page.keyboard.up('Shift');
    await menu.getByRole('menuitem', { name: 'Push branch...' }).waitFor();
    assert.equal(await menu.getByRole('menuitem', { name: 'Unset upstream' }).count(), 0);
    assert.equal(await menu.getByRole('menuitem', { name: 'Set upstream...' }).count(), 1);
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });

    await page.keyboard.down('Shift');
    await page.locator('[data-row="refs/heads/spike"]').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Force push branch...' }).click();
    await page.keyboard.up('Shift');
    const push = page.getByRole('dialog', { name: 'Force push branch' });
    await push.getByText('Force push spike. This can overwrite the remote branch.').waitFor();
    assert.ok((await push.innerText()).toLowerCase().includes('high'));
    await push.getByRole('button', { name: 'Cancel' }).click();

    await page.locator('[data-row="refs/heads/main"]').first().click({ button: 'right' });
    const active = page.getByRole('menu', { name: 'Local branch actions for main' });
    await active.waitFor();
    for (const item of [
      'Checkout branch',
      'Merge into current branch...',
      'Rebase current branch onto this branch...',
      'Delete branch',
      'Force delete branch',
    ]) {
      assert.equal(await active.getByRole('menuitem', { name: item, exact: true }).isDisabled(), true, item);
    }
    await page.keyboard.press('Escape');

    await page.locator('[data-row="refs/remotes/origin/feature/login"]').click({ button: 'right' });
    const remote = page.getByRole('menu', { name: 'Remote branch actions for origin/feature/login' });
    await remote.getByRole('menuitem', { name: 'Fetch origin' }).waitFor();
    await remote.getByRole('menuitem', { name: 'Create tracking branch...' }).click();
    const tracking = page.getByRole('dialog', { name: 'Create tracking branch' });
    // The dialog fills its suggestion once it has rendered.
    const field = await tracking.getByRole('textbox').elementHandle();
    await page.waitForFunction((input) => input.value !== '', field);
    assert.equal(await field.inputValue(), 'feature/login');
  });

  it('tag menu: a tree tag cannot be checked out, merged or rebased onto', async () => {
    const page = await openSheet();
    await page.locator('[data-row="refs/tags/snapshot"]').click({ button: 'right' });
    const menu = page.getByRole('menu', { name: 'lightweight tag actions for snapshot' });
    await menu.getByText('This tag points to a tree object, not a commit. Checkout, merge and rebase need a commit tag.').waitFor();
    for (const item of ['Checkout tag', 'Merge into current branch...', 'Rebase current branch onto this tag...']) {
      assert.equal(await menu.getByRole('menuitem', { name: item }).isDisabled(), true, item);
    }
    await page.screenshot({ path: `${shots}/refs-tag-menu.png` });
    await menu.getByRole('menuitem', { name: 'Delete remote tag...' }).click();
    const dialog = page.getByRole('dialog', { name: 'Delete remote tag' });
    await dialog.getByRole('button', { name: 'Delete remote tag' }).click();
    await page.getByText('Deleted remote tag snapshot.').waitFor();
    const pushes = await page.evaluate(() => window.refsSheet.calls.filter((call) => call.name.includes('push')));
    assert.equal(pushes.length, 1);
    assert.equal(pushes[0].args.deleteRemoteTag, true);
    assert.equal(pushes[0].args.tag, 'snapshot');
  });

  it('reads in dark and right to left', async () => {
    let page = await openSheet({ dark: true });
    await page.setViewportSize({ width: 1000, height: 2100 });
    await page.screenshot({ path: `${shots}/refs-sidebar-dark.png` });
    await page.setViewportSize({ width: 1000, height: 900 });
    await page.getByRole('button', { name: 'Open actions for origin' }).click();
    await page.getByRole('menu', { name: 'Remote actions for origin' }).waitFor();
    await page.screenshot({ path: `${shots}/refs-remote-menu-dark.png` });
    page = await openSheet({ locale: 'ar' });
    assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
    await page.screenshot({ path: `${shots}/refs-sidebar-ar.png`, fullPage: true });
    await page.locator('[data-row="submodule:libs/core"]').click({ button: 'right' });
    await page.getByRole('menu', { name: catalogueText('ar', 'submoduleContext.label', { name: 'libs/core' }) }).waitFor();
    await page.screenshot({ path: `${shots}/refs-submodule-menu-ar.png` });
  });

  it('every menu in light, dark and Arabic: inside the window, and Escape closes it', async () => {
    const openers = [
      ['branch', (page) => page.locator('[data-row="refs/heads/spike"]').click({ button: 'right' })],
      ['remote-branch', (page) => page.locator('[data-row="refs/remotes/origin/feature/login"]').click({ button: 'right' })],
      ['tag', (page) => page.locator('[data-row="refs/tags/v1.1"]').click({ button: 'right' })],
      ['remote', (page) => page.locator('[data-remote="origin"] > div').first().click({ button: 'right' })],
      ['stash', (page) => page.locator('[data-row="stash@{0}"]').click({ button: 'right' })],
      ['worktree', (page) => page.locator('[data-row="worktree:/work/repo-login"]').click({ button: 'right' })],
      ['submodule', (page) => page.locator('[data-row="submodule:libs/core"]').click({ button: 'right' })],
      [
        'file',
        async (page) => {
          if ((await page.locator('[data-path="src/new.ts"]').count()) === 0) await page.locator('[data-path="src"]').click();
          await page.locator('[data-path="src/new.ts"]').click({ button: 'right' });
        },
      ],
    ];
    for (const look of [{ name: 'light' }, { name: 'dark', dark: true }, { name: 'ar', locale: 'ar' }]) {
      const page = await openSheet(look);
      const viewport = page.viewportSize();
      for (const [kind, open] of openers) {
        const row = kind === 'remote' ? page.locator('[data-remote="origin"]') : null;
        await row?.scrollIntoViewIfNeeded();
        await open(page);
        const menu = page.locator('[role="menu"]').first();
        await menu.waitFor();
        // The stash menu opens at the pointer without correction; every other one stays inside.
        if (kind !== 'stash') {
          const box = await menu.boundingBox();
          assert.ok(
            box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width && box.y + box.height <= viewport.height,
            `${look.name} ${kind} menu inside the window: ${JSON.stringify(box)}`,
          );
        }
        await page.screenshot({ path: `${shots}/refs-menu-${kind}-${look.name}.png` });
        await page.keyboard.press('Escape');
        await menu.waitFor({ state: 'detached' });
      }
    }
  });
});
