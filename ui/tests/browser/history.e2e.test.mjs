// The history panel's commit menu, dialogs and safety timeline on the real core (through the
// relay), with git on the same repository as the oracle.
import assert from 'node:assert/strict';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS } from './browser.mjs';
import { commitFile, eventually, forkBranch, harnessSkip, importCommits, makeRepo, openStoresPanel, useStack, writeFiles } from './relayPage.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);
const shots = fileURLToPath(new URL('../../build/screenshots/history-e2e', import.meta.url));

let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);

/** The stores page with the history panel mounted, the repository open and its rows listed. */
async function openPanel(repo, rowCount) {
  const { page } = await openStoresPanel(stack, 'history', { repo });
  await page.evaluate(() => window.stores.history.getState().setRevision('ALL'));
  const rows = page.locator('[data-commit-id]:not([data-commit-id="WIP_NODE"])');
  await eventually(
    () => rows.count(),
    (count) => count >= rowCount,
  );
  return { page, rows };
}

const subjects = (repo, ...range) =>
  relay
    .git(repo, ['log', '--format=%s', ...range])
    .trim()
    .split('\n');
const headCommit = (repo) => relay.git(repo, ['rev-parse', 'HEAD']).trim();
const now = () => Math.floor(Date.now() / 1000);

/** `main` with one commit, `topic` with `count` commits on top, one second apart, HEAD on main. */
function pickRepo(name, count) {
  const repo = makeRepo(relay, name);
  importCommits(relay, repo, count, { branch: 'topic', from: 'refs/heads/main', prefix: 't', start: now() + 10 });
  return repo;
}

async function confirmDialog(page, name) {
  // The confirmation itself: a follow-up dialog may open once it closes.
  const dialog = page.getByRole('dialog').filter({ has: page.getByRole('button', { name, exact: true }) });
  await dialog.waitFor();
  // Held by element: the button's label changes while the action runs.
  const shown = await dialog.elementHandle();
  await dialog.getByRole('button', { name, exact: true }).click();
  await shown.waitForElementState('hidden', { timeout: 60_000 });
}

describe('history actions on the real core', { skip }, () => {
  useStack({ shots }, started);

  it('rows 2, 5 and 9 cherry-picked from the menu land oldest first', async () => {
    const repo = pickRepo('batch-pick', 10);
    const { page, rows } = await openPanel(repo, 11);
    const ids = await Promise.all([2, 5, 9].map((index) => rows.nth(index).getAttribute('data-commit-id')));
    const wanted = ids.map((id) => relay.git(repo, ['log', '-1', '--format=%s', id]).trim());
    await rows.nth(2).click();
    await rows.nth(5).click({ modifiers: ['Control'] });
    await rows.nth(9).click({ modifiers: ['Control'] });
    await rows.nth(5).click({ button: 'right' });
    await page.locator('[data-testid="menu-batch-cherry-pick"]').click();
    const listed = await page.locator('[data-testid="batch-commits"] li').evaluateAll((items) => items.map((item) => item.dataset.commitId));
    assert.deepEqual(listed, [ids[2], ids[1], ids[0]], 'apply order is row 9, 5, 2');
    await page.screenshot({ path: `${shots}/history-e2e-batch-cherry-pick.png` });
    await confirmDialog(page, 'Cherry-pick 3 commits');
    assert.deepEqual(subjects(repo, '-4', 'main'), [wanted[0], wanted[1], wanted[2], 'initial']);
    assert.equal(relay.git(repo, ['symbolic-ref', 'HEAD']).trim(), 'refs/heads/main');
  });

  it('a merge commit cherry-picked against parent 2, and a revert, as git records them', async () => {
    const repo = makeRepo(relay, 'mainline');
    forkBranch(relay, repo, 'side', ['side.txt', 'side\n', 'side work'], ['main.txt', 'main\n', 'main work']);
    relay.git(repo, ['checkout', '-q', '-b', 'integration']);
    relay.git(repo, ['merge', '-q', '--no-ff', '-m', 'merge side', 'side']);
    const merge = headCommit(repo);
    relay.git(repo, ['checkout', '-q', 'main']);
    relay.git(repo, ['reset', '-q', '--hard', 'HEAD~1']);
    // main is back at "initial": picking the merge against parent 2 ("side work") brings main.txt, not side.txt.
    const { page } = await openPanel(repo, 4);
    await page.locator(`[data-commit-id="${merge}"]`).click({ button: 'right' });
    await page.locator('[data-testid="menu-cherry-pick"]').click();
    const choice = page.locator('[data-testid="mainline-choice"]');
    await choice.waitFor();
    assert.equal(await choice.locator('input[type="radio"]').count(), 2);
    await choice.locator('input[value="2"]').check();
    await page.screenshot({ path: `${shots}/history-e2e-mainline.png` });
    const mainBefore = headCommit(repo);
    await confirmDialog(page, 'Cherry-pick commit');
    assert.deepEqual(relay.git(repo, ['show', '--name-only', '--format=', 'HEAD']).trim().split('\n'), ['main.txt']);
    // The follow-up: before is where main was, after the commit git made, target the merge.
    const summary = page.locator('[data-testid="history-action-summary"]');
    await summary.waitFor();
    assert.equal(await summary.getAttribute('data-summary-kind'), 'cherry-pick');
    assert.match(await summary.locator('[data-testid="summary-before"]').textContent(), new RegExp(`^${mainBefore.slice(0, 7)}`));
    assert.match(await summary.locator('[data-testid="summary-after"]').textContent(), new RegExp(`^${headCommit(repo).slice(0, 7)}`));
    assert.match(await summary.locator('[data-testid="summary-target"]').textContent(), new RegExp(`^${merge.slice(0, 7)} merge side`));
    await page.screenshot({ path: `${shots}/history-e2e-pick-summary.png` });
    await page.locator('[data-testid="summary-compare"]').click();
    await summary.waitFor({ state: 'detached' });
    assert.equal(await page.locator('[data-history-compare-base="true"]').getAttribute('data-commit-id'), mainBefore);
    assert.equal(relay.git(repo, ['log', '-1', '--format=%P']).trim().split(' ').length, 1);

    const picked = headCommit(repo);
    await eventually(
      () => page.locator(`[data-commit-id="${picked}"]`).count(),
      (count) => count === 1,
    );
    await page.locator(`[data-commit-id="${picked}"]`).click({ button: 'right' });
    await page.locator('[data-testid="menu-revert"]').click();
    assert.equal(await page.locator('[data-testid="mainline-choice"]').count(), 0, 'no mainline for an ordinary commit');
    await confirmDialog(page, 'Revert commit');
    assert.match(subjects(repo, '-1')[0], /^Revert "merge side"/);
    await page.locator('[data-testid="history-action-summary"][data-summary-kind="revert"]').waitFor();
    assert.equal(relay.git(repo, ['status', '--porcelain']).trim(), '');
  });

  it("a hard reset with Shift keeps local changes in a safety stash; the safety timeline lists git's reflog", async () => {
    const repo = makeRepo(relay, 'hard-reset');
    importCommits(relay, repo, 3, { branch: 'main', from: headCommit(repo), prefix: 'h', start: now() + 10 });
    relay.git(repo, ['reset', '-q', '--hard']);
    relay.git(repo, ['checkout', '-q', '-b', 'scratch']);
    relay.git(repo, ['checkout', '-q', 'main']);
    writeFiles(repo, { 'README.md': 'local edit\n' });
    const target = relay.git(repo, ['rev-parse', 'HEAD~2']).trim();
    const { page } = await openPanel(repo, 4);
    await eventually(
      () => page.evaluate(() => window.stores.status.getState().changeCount),
      (count) => count > 0,
    );
    await page.locator(`[data-commit-id="${target}"]`).click({ button: 'right' });
    await page.keyboard.down('Shift');
    await page.locator('[data-testid="menu-footer"]', { hasText: 'Advanced options enabled' }).waitFor();
    await page.locator('[data-testid="menu-reset-hard"]').click();
    await page.keyboard.up('Shift');
    const stash = page.locator('[data-testid="safety-stash"]');
    await stash.waitFor();
    assert.equal(await stash.isChecked(), true, 'ticked by default');
    await page.screenshot({ path: `${shots}/history-e2e-hard-reset.png` });
    const resetFrom = headCommit(repo);
    await confirmDialog(page, 'Hard reset');
    assert.equal(headCommit(repo), target);
    const summary = page.locator('[data-testid="history-action-summary"][data-summary-kind="reset-hard"]');
    await summary.waitFor();
    assert.match(await summary.locator('[data-testid="summary-before"]').textContent(), new RegExp(`^${resetFrom.slice(0, 7)}`));
    assert.match(await summary.locator('[data-testid="summary-after"]').textContent(), new RegExp(`^${target.slice(0, 7)}`));
    await page.screenshot({ path: `${shots}/history-e2e-reset-summary.png` });
    await page.getByRole('dialog').filter({ has: summary }).getByRole('button', { name: 'Close', exact: true }).last().click();
    await summary.waitFor({ state: 'detached' });
    assert.deepEqual(subjects(repo), ['h 1', 'initial']);
    assert.match(relay.git(repo, ['stash', 'list']), /Ostrel safety stash before hard reset/);
    assert.equal(relay.git(repo, ['status', '--porcelain']).trim(), '');

    await page.evaluate(() => window.stores.layout.getState().actions.setHistorySafetyTimelineOpen(true));
    const events = page.locator('[data-testid="safety-event"][data-event-id^="reflog:"]');
    const reflog = relay.git(repo, ['reflog', '-n', '12', '--format=%H %gs']).trim().split('\n');
    await eventually(
      () => events.count(),
      (count) => count === reflog.length,
    );
    const shown = await events.evaluateAll((items) => items.map((item) => item.dataset.eventId));
    assert.deepEqual(
      shown.map((id) => id.split(':')[3]),
      reflog.map((line) => line.split(' ')[0]),
      'newest first, the commits git moved HEAD to',
    );
    assert.equal(await events.first().getAttribute('data-severity'), 'warning', 'the reset needs care');
    await page.screenshot({ path: `${shots}/history-e2e-safety-timeline.png` });

    // Rescue the "before" side of the newest movement: the commit the reset left.
    const before = relay.git(repo, ['rev-parse', 'HEAD@{1}']).trim();
    const index = shown[0].split(':')[2];
    await events.first().locator('[data-testid="safety-rescue-before"]').click();
    const name = `recovery/head-before-${index}-${before.slice(0, 7)}`;
    await eventually(
      () => relay.git(repo, ['branch', '--list', name]).trim(),
      (text) => text !== '',
    );
    assert.equal(relay.git(repo, ['rev-parse', name]).trim(), before);
  });

  it('the three tag kinds from the tag dialog are what git stores', async () => {
    const repo = makeRepo(relay, 'tags');
    const head = headCommit(repo);
    const { page } = await openPanel(repo, 1);
    for (const [name, message, button] of [
      ['v-light', '', 'Create lightweight tag'],
      ['v-annotated', 'Release notes', 'Create annotated tag'],
    ]) {
      await page.locator(`[data-commit-id="${head}"]`).click({ button: 'right' });
      await page.locator('[data-testid="menu-create-tag"]').click();
      const dialog = page.locator('[data-testid="create-tag"]');
      await dialog.getByLabel('Tag name').fill(name);
      if (message) await dialog.getByLabel('Annotation message').fill(message);
      await dialog.getByRole('button', { name: button }).click();
      await dialog.waitFor({ state: 'detached' });
    }
    assert.equal(relay.git(repo, ['cat-file', '-t', 'v-light']).trim(), 'commit');
    assert.equal(relay.git(repo, ['cat-file', '-t', 'v-annotated']).trim(), 'tag');
    assert.equal(relay.git(repo, ['rev-parse', 'v-annotated^{commit}']).trim(), head);
  });

  it('an interactive rebase plan (reorder, reword, squash, fixup, drop) lands as git records it, and its restore point undoes it', async () => {
    const repo = makeRepo(relay, 'interactive');
    const ids = ['one', 'two', 'three', 'four', 'five'].map((word) => commitFile(relay, repo, `${word}.txt`, `${word}\n`, word));
    const before = headCommit(repo);
    const { page } = await openPanel(repo, 6);
    await page.locator(`[data-commit-id="${ids[0]}"]`).click({ button: 'right' });
    await page.locator('[data-testid="menu-interactive-rebase"]').click();
    const dialog = page.locator('[data-testid="interactive-rebase"]');
    await dialog.locator('[data-step-commit]').first().waitFor();
    const planned = await dialog.locator('[data-step-commit]').evaluateAll((items) => items.map((item) => item.dataset.stepCommit));
    assert.deepEqual(
      planned,
      relay
        .git(repo, ['rev-list', '--reverse', `${ids[0]}~1..HEAD`])
        .trim()
        .split('\n'),
      'oldest first, as git would replay them',
    );
    assert.equal(await dialog.locator('[data-testid="rebase-base"]').textContent(), relay.git(repo, ['rev-parse', '--short=7', `${ids[0]}~1`]).trim());

    const sha = (index) => ids[index].slice(0, 7);
    const action = (index, value) => dialog.getByRole('combobox', { name: `Action for ${sha(index)}` }).selectOption(value);
    // Squash first: refused before any command.
    await action(0, 'squash');
    await page.locator('[data-testid="rebase-start"]').click();
    await dialog.getByText('The first remaining commit must stay as Pick or Reword.').waitFor();
    await action(0, 'reword');
    await dialog.getByRole('textbox', { name: `New message for ${sha(0)}` }).fill('one, reworded');
    await dialog.getByRole('button', { name: `Move ${sha(2)} up` }).click();
    await action(1, 'fixup');
    await action(3, 'drop');
    await action(4, 'squash');
    await page.screenshot({ path: `${shots}/history-e2e-interactive-rebase.png` });
    await page.locator('[data-testid="rebase-start"]').click();
    await dialog.waitFor({ state: 'detached' });

    assert.deepEqual(subjects(repo), ['three', 'one, reworded', 'initial']);
    assert.equal(relay.git(repo, ['log', '-1', '--format=%B']).trim(), 'three\n\nfive', 'squash keeps both messages, fixup only the one above');
    assert.deepEqual(relay.git(repo, ['ls-tree', '--name-only', 'HEAD']).trim().split('\n'), ['README.md', 'five.txt', 'one.txt', 'three.txt', 'two.txt']);
    assert.equal(relay.git(repo, ['symbolic-ref', 'HEAD']).trim(), 'refs/heads/main');
    assert.equal(relay.git(repo, ['status', '--porcelain']).trim(), '');
    const rewritten = headCommit(repo);
    await eventually(
      () => page.locator(`[data-commit-id="${rewritten}"]`).count(),
      (count) => count === 1,
    );

    // The rebase reported its restore point: undo puts main back where it was.
    const restore = page.locator('[data-testid="restore-point-dialog"]');
    await restore.waitFor();
    await page.locator('[data-testid="restore-undo"]').click();
    await eventually(
      () => headCommit(repo),
      (head) => head === before,
    );
    assert.deepEqual(subjects(repo), ['five', 'four', 'three', 'two', 'one', 'initial']);
  });

  it('an interactive rebase stopped by a conflict leaves the branch, index and files as they were', async () => {
    const repo = makeRepo(relay, 'interactive-conflict', { 'shared.txt': 'base\n' });
    const first = commitFile(relay, repo, 'shared.txt', 'first\n', 'first');
    const second = commitFile(relay, repo, 'shared.txt', 'second\n', 'second');
    const { page } = await openPanel(repo, 3);
    await page.locator(`[data-commit-id="${first}"]`).click({ button: 'right' });
    await page.locator('[data-testid="menu-interactive-rebase"]').click();
    const dialog = page.locator('[data-testid="interactive-rebase"]');
    await dialog.locator('[data-step-commit]').first().waitFor();
    // "second" before "first": its change cannot apply on "base".
    await dialog.getByRole('button', { name: `Move ${second.slice(0, 7)} up` }).click();
    await page.locator('[data-testid="rebase-start"]').click();
    await eventually(
      () => page.locator('[data-testid="rebase-start"]', { hasText: 'Applying...' }).count(),
      (count) => count === 0,
    );
    // The application put the branch back itself, so the message says so inside the plan's dialog
    // instead of sending the user to resolve conflicts that are gone.
    await dialog.getByRole('alert').filter({ hasText: 'The rebase stopped at a conflict and was rolled back' }).waitFor();
    assert.equal(await page.getByRole('dialog').count(), 1, 'no conflict recovery on top');
    await page.screenshot({ path: `${shots}/history-e2e-interactive-conflict.png` });
    assert.equal(headCommit(repo), second, 'the branch did not move');
    assert.equal(relay.git(repo, ['symbolic-ref', 'HEAD']).trim(), 'refs/heads/main');
    assert.equal(relay.git(repo, ['status', '--porcelain']).trim(), '');
    assert.equal(relay.git(repo, ['ls-files', '-u']).trim(), '');
    assert.deepEqual(relay.git(repo, ['branch', '--format=%(refname:short)']).trim().split('\n'), ['main'], 'no rewrite branch left behind');
  });

  it('the filter is a literal, case-blind match over all branches, row for row what git finds', async () => {
    const repo = makeRepo(relay, 'filter');
    commitFile(relay, repo, 'a.txt', 'a\n', 'Fix [parser]* edge');
    commitFile(relay, repo, 'b.txt', 'b\n', 'fix parser without brackets');
    relay.git(repo, ['checkout', '-q', '-b', 'side']);
    commitFile(relay, repo, 'c.txt', 'c\n', 'side: [PARSER]* upper case');
    commitFile(relay, repo, 'd.txt', 'd\n', 'side: unrelated');
    relay.git(repo, ['checkout', '-q', 'main']);
    const { page } = await openPanel(repo, 5);
    const needle = '[Parser]*';
    await page.locator('[data-testid="history-filter"]').fill(needle);
    const oracle = relay
      .git(repo, ['log', '--all', '-i', '-F', `--grep=${needle}`, '--format=%H'])
      .trim()
      .split('\n');
    assert.equal(oracle.length, 2);
    const rows = page.locator('[data-commit-id]:not([data-commit-id="WIP_NODE"])');
    await eventually(
      () => rows.count(),
      (count) => count === oracle.length,
    );
    const shown = await rows.evaluateAll((items) => items.map((item) => item.getAttribute('data-commit-id')));
    assert.deepEqual([...shown].sort(), [...oracle].sort());
  });

  it('each row wears the references git has at its commit; a branch badge checks that branch out', async () => {
    const repo = makeRepo(relay, 'badges');
    const { tip: topic, main } = forkBranch(relay, repo, 'topic', ['topic.txt', 'topic\n', 'topic work'], ['main.txt', 'main\n', 'main work']);
    relay.git(repo, ['tag', 'v1.0', 'HEAD~1']);
    relay.git(repo, ['tag', '-a', '-m', 'topic release', 'v2.0-rc', topic]);
    const bare = relay.tempDir('badges-remote');
    relay.git(bare, ['init', '-q', '--bare', '-b', 'main']);
    relay.git(repo, ['remote', 'add', 'origin', `file://${bare}`]);
    relay.git(repo, ['push', '-q', 'origin', 'main', 'topic']);
    const { page } = await openPanel(repo, 3);
    const commits = relay.git(repo, ['log', '--all', '--date-order', '--format=%H']).trim().split('\n');
    const badgesAt = (id) =>
      page.locator(`[data-commit-id="${id}"] [data-ref]`).evaluateAll((items) =>
        items
          .map((item) => item.dataset.ref)
          .filter((ref) => ref !== 'HEAD')
          .sort(),
      );
    const gitRefsAt = (id) => relay.git(repo, ['for-each-ref', '--points-at', id, '--format=%(refname)']).trim().split('\n').filter(Boolean).sort();
    for (const id of commits)
      await eventually(
        () => badgesAt(id),
        (shown) => JSON.stringify(shown) === JSON.stringify(gitRefsAt(id)),
      );
    assert.deepEqual(gitRefsAt(topic), ['refs/heads/topic', 'refs/remotes/origin/topic', 'refs/tags/v2.0-rc']);
    const headRow = () => page.locator('[data-history-current-checkout="true"]').getAttribute('data-commit-id');
    assert.equal(await headRow(), main);
    await page.screenshot({ path: `${shots}/history-e2e-badges.png` });

    await page.locator(`[data-commit-id="${topic}"] [data-ref="refs/heads/topic"]`).click();
    await eventually(
      () => relay.git(repo, ['symbolic-ref', 'HEAD']).trim(),
      (ref) => ref === 'refs/heads/topic',
    );
    assert.equal(relay.git(repo, ['rev-parse', 'HEAD']).trim(), topic);
    await eventually(headRow, (id) => id === topic);
  });

  it("a double click on the time minimap, and on the time strip's axis, lands the list on the commit of that moment", async () => {
    // One commit a day for 40 days, the newest yesterday.
    const repo = relay.tempDir('time-jump');
    relay.git(repo, ['init', '-q', '-b', 'main']);
    const first = now() - 40 * 86_400;
    let stream = '';
    for (let day = 1; day <= 40; day += 1) {
      const message = `day ${day}\n`;
      stream += `commit refs/heads/main\nmark :${day}\ncommitter Relay Tester <relay@example.com> ${first + day * 86_400 - 86_400} +0000\ndata ${message.length}\n${message}`;
      if (day > 1) stream += `from :${day - 1}\n`;
    }
    relay.git(repo, ['fast-import', '--quiet'], { input: stream });
    relay.git(repo, ['reset', '-q', '--hard']);
    const { page, rows } = await openPanel(repo, 40);
    const rowIds = () => rows.evaluateAll((items) => items.map((item) => item.getAttribute('data-commit-id')));
    // The moment each double click asks for, as the store receives it.
    await page.evaluate(() => {
      const history = window.stores.history;
      const jump = history.getState().jumpToDate;
      window.dateJumps = [];
      history.setState({ jumpToDate: (time) => (window.dateJumps.push(Number(time)), jump(time)) });
    });
    const jumps = () => page.evaluate(() => window.dateJumps);
    const listing = relay.git(repo, ['log', '--format=%H']).trim().split('\n');

    for (const surface of ['minimap', 'axis']) {
      const before = (await jumps()).length;
      if (surface === 'axis') {
        await page.evaluate(() => window.stores.layout.getState().actions.applyLayoutPreset('time-strip'));
        await page.locator('[data-testid="time-axis"]').waitFor();
      }
      const target = page.locator(surface === 'minimap' ? '[data-testid="time-minimap"]' : '[data-testid="time-axis"]');
      const box = await target.boundingBox();
      await target.dblclick({ position: surface === 'minimap' ? { x: box.width / 2, y: box.height / 2 } : { x: box.width / 2, y: box.height - 8 } });
      await eventually(
        async () => (await jumps()).length,
        (count) => count > before,
      );
      const since = (await jumps()).at(-1);
      assert.ok(Number.isInteger(since) && since > first && since < now(), `${surface}: a whole second inside the history (${since})`);
      const newer = relay
        .git(repo, ['log', `--since=@${since}`, '--format=%H'])
        .trim()
        .split('\n')
        .filter(Boolean);
      assert.ok(newer.length > 0 && newer.length < 40, `${surface}: a moment inside the history (${newer.length} commits after it)`);
      // The list lands on the newest commit made by then, the first that git logs until that moment.
      const landed = relay.git(repo, ['log', '-1', `--until=@${since}`, '--format=%H']).trim();
      assert.equal(landed, listing[newer.length]);
      await eventually(
        () => page.evaluate(() => window.stores.history.getState().selectedCommitId),
        (id) => id === landed,
      );
      const row = page.locator(`[data-commit-id="${landed}"]`).first();
      await row.waitFor();
      const inView = await eventually(
        async () => {
          const [at, list] = await Promise.all([row.boundingBox(), page.locator('[data-testid="history-panel"]').boundingBox()]);
          return at && list && at.y >= list.y && at.y + at.height <= list.y + list.height;
        },
        (shown) => shown,
      );
      assert.ok(inView, `${surface}: the landed row is inside the list`);
      // The rows drawn are git's listing in its order, row for row, which the graph's nodes follow
      // too: the whole of it beside the minimap; the time strip's shorter list draws a run of it
      // around the landed commit.
      const inOrder = (ids) => {
        const at = listing.indexOf(ids[0]);
        return at >= 0 && ids.includes(landed) && JSON.stringify(ids) === JSON.stringify(listing.slice(at, at + ids.length));
      };
      const drawn = await eventually(rowIds, (ids) => (surface === 'minimap' ? JSON.stringify(ids) === JSON.stringify(listing) : inOrder(ids)));
      if (surface === 'minimap') assert.deepEqual(drawn, listing);
      else assert.ok(inOrder(drawn), `axis: the rows drawn are a run of git's listing around ${landed}: ${drawn.join(' ')}`);
      await page.screenshot({ path: `${shots}/history-e2e-jump-${surface}.png` });
    }
  });

  it('a diverged branch: stack insight counts as git does, and focus keeps the stack down to its base', async () => {
    const repo = makeRepo(relay, 'diverged');
    const bare = relay.tempDir('diverged-remote');
    relay.git(bare, ['init', '-q', '--bare', '-b', 'main']);
    relay.git(repo, ['remote', 'add', 'origin', `file://${bare}`]);
    relay.git(repo, ['push', '-q', '-u', 'origin', 'main']);
    relay.git(repo, ['checkout', '-q', '-b', 'feature']);
    commitFile(relay, repo, 'f1.txt', 'f1\n', 'feature 1');
    relay.git(repo, ['push', '-q', '-u', 'origin', 'feature']);
    // Someone else's commit on the remote branch, then two of ours: 2 ahead, 1 behind.
    relay.git(repo, ['checkout', '-q', '-b', 'elsewhere']);
    commitFile(relay, repo, 'r1.txt', 'r1\n', 'remote 1');
    relay.git(repo, ['push', '-q', 'origin', 'elsewhere:feature']);
    relay.git(repo, ['checkout', '-q', 'feature']);
    relay.git(repo, ['branch', '-q', '-D', 'elsewhere']);
    relay.git(repo, ['fetch', '-q', 'origin']);
    commitFile(relay, repo, 'f2.txt', 'f2\n', 'feature 2');
    commitFile(relay, repo, 'f3.txt', 'f3\n', 'feature 3');
    const [ahead, behind] = relay.git(repo, ['rev-list', '--left-right', '--count', 'feature...origin/feature']).trim().split(/\s+/).map(Number);
    assert.deepEqual([ahead, behind], [2, 1]);
    const { page, rows } = await openPanel(repo, 5);

    await page.locator('[data-testid="stack-button"]').click();
    const insight = page.locator('[data-testid="stack-insight"]');
    await insight.waitFor();
    await eventually(
      () => insight.locator('li', { hasText: 'feature' }).first().innerText(),
      (text) => text.includes(`+${ahead}`) && text.includes(`-${behind}`),
    );
    assert.match(await insight.locator('[data-testid="stack-risk"]').innerText(), /high/i);
    await page.screenshot({ path: `${shots}/history-e2e-stack-insight.png` });

    // Focus: the stack's commits, down to and including the base's tip, where feature left main.
    await insight.getByRole('button', { name: 'Focus', exact: true }).click();
    const base = relay.git(repo, ['merge-base', 'feature', 'main']).trim();
    const stack = relay.git(repo, ['rev-list', 'feature', 'origin/feature', '^main']).trim().split('\n');
    const wanted = [...stack, base].sort();
    await eventually(
      () => rows.evaluateAll((items) => items.map((item) => item.getAttribute('data-commit-id')).sort()),
      (ids) => JSON.stringify(ids) === JSON.stringify(wanted),
    );
  });

  it('a merge from the commit menu makes the merge commit git shows and offers the restore point it left', async () => {
    const repo = makeRepo(relay, 'menu-merge');
    const { tip: topic, main } = forkBranch(relay, repo, 'topic', ['topic.txt', 'topic\n', 'topic work'], ['main.txt', 'main\n', 'main work']);
    const { page } = await openPanel(repo, 3);
    await page.locator(`[data-commit-id="${topic}"]`).click({ button: 'right' });
    await page.locator('[data-testid="menu-merge"]').click();
    await confirmDialog(page, 'Merge into current branch');
    assert.deepEqual(relay.git(repo, ['log', '-1', '--format=%P']).trim().split(' '), [main, topic]);
    const restore = page.locator('[data-testid="restore-point-dialog"]');
    await restore.waitFor();
    const [branch, operation, before, after] = (await restore.getAttribute('data-restore-key')).split('\0');
    assert.deepEqual([branch, operation, before, after], ['refs/heads/main', 'merge', main, headCommit(repo)]);
  });

  it("load more in the all-branches scope lists every commit of every branch once, in git's order", async () => {
    // main and eight branches forked from it along the way, half merged back, the others left
    // open; some branches' clocks run behind main's, so git interleaves the lines.
    const repo = relay.tempDir('paging-branches');
    relay.git(repo, ['init', '-q', '-b', 'main']);
    let stream = '';
    let mark = 0;
    const tip = {};
    const commit = (branch, parents, when) => {
      mark += 1;
      const message = `${branch} ${mark}\n`;
      stream += `commit refs/heads/${branch}\nmark :${mark}\ncommitter Relay Tester <relay@example.com> ${when} +0000\ndata ${message.length}\n${message}`;
      if (parents.length > 0) stream += `from :${parents[0]}\n`;
      for (const parent of parents.slice(1)) stream += `merge :${parent}\n`;
      tip[branch] = mark;
    };
    let t = now() - 200_000;
    commit('main', [], t);
    for (let round = 0; round < 8; round += 1) {
      const side = `side-${round}`;
      commit(side, [tip.main], (t += 10));
      for (let i = 0; i < 20; i += 1) {
        commit('main', [tip.main], (t += 7));
        commit(side, [tip[side]], round % 2 === 0 ? t + 3 : t - 5_000);
      }
      if (round % 2 === 0) commit('main', [tip.main, tip[side]], (t += 11));
    }
    relay.git(repo, ['fast-import', '--quiet'], { input: stream });
    relay.git(repo, ['reset', '-q', '--hard']);
    const oracle = relay.git(repo, ['log', '--all', '--date-order', '--format=%H']).trim().split('\n');
    assert.ok(oracle.length > 300, `several pages (${oracle.length})`);

    const { page } = await openPanel(repo, 20);
    const listing = () =>
      page.evaluate(() => {
        const state = window.stores.history.getState();
        return { ids: state.entries.filter((entry) => !entry.isWip).map((entry) => entry.id), hasMore: state.hasMore, loadingMore: state.loadingMore };
      });
    await eventually(listing, (state) => state.ids.length >= 100);
    // The list also loads by itself when its end scrolls into view, so the button comes and goes:
    // it is pressed where it stands (a scroll to it would start a load and detach it).
    const pressLoadMore = () =>
      page.evaluate(() => {
        const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Load more');
        button?.click();
      });
    for (let round = 0; round < 40; round += 1) {
      const before = await listing();
      if (!before.hasMore) break;
      if (!before.loadingMore) await pressLoadMore();
      await eventually(listing, (state) => !state.loadingMore && (state.ids.length > before.ids.length || !state.hasMore));
    }
    const shown = await listing();
    assert.equal(shown.hasMore, false);
    assert.equal(shown.ids.length, oracle.length, 'nothing missing, nothing twice');
    assert.deepEqual(shown.ids, oracle);
    const repoId = await page.evaluate(() => window.stores.history.getState().repoId);
    // Pages only: the one entry read at the listing's end tells its size, for the scroll extent.
    const tokens = relay.calls
      .filter((call) => call.name === 'rpc_history_fetch_page' && call.args?.repoId === repoId && call.args?.pageToken != null && call.args?.limit !== 1)
      .map((call) => String(call.args.pageToken));
    assert.ok(tokens.length >= 3 && tokens.every((token) => token.startsWith('walk:')), tokens.join(' '));
    await page.screenshot({ path: `${shots}/history-e2e-load-more-all.png` });

    // A commit made outside between two pages: the listing is listed again (the fingerprint poll),
    // and what is shown ends equal to git's listing with the new commit, nothing twice.
    relay.git(repo, ['commit', '-q', '--allow-empty', '-m', 'outside between pages']);
    const after = relay.git(repo, ['log', '--all', '--date-order', '--format=%H']).trim().split('\n');
    assert.equal(after.length, oracle.length + 1);
    await eventually(listing, (state) => !state.loadingMore && state.ids[0] === after[0]);
    for (let round = 0; round < 10; round += 1) {
      const before = await listing();
      if (!before.hasMore) break;
      if (!before.loadingMore) await pressLoadMore();
      await eventually(listing, (state) => !state.loadingMore && (state.ids.length > before.ids.length || !state.hasMore));
    }
    assert.deepEqual((await listing()).ids, after);
  });

  it("a scroll shows the viewport's rows in its own frame and the rows around it soon after, in git's order", async () => {
    const repo = relay.tempDir('scroll-window');
    relay.git(repo, ['init', '-q', '-b', 'main']);
    importCommits(relay, repo, 1500);
    relay.git(repo, ['reset', '-q', '--hard']);
    const oracle = relay.git(repo, ['log', '--format=%H']).trim().split('\n');
    const { page } = await openPanel(repo, 20);
    // The list loads its next pages by itself while its window is near the end.
    const loaded = await eventually(
      () => page.evaluate(() => window.stores.history.getState().entries.filter((entry) => !entry.isWip).length),
      (count) => count >= 500,
    );
    assert.ok(loaded >= 500, `rows loaded: ${loaded}`);
    const list = page.getByTestId('history-list');
    // Down a screenful, further down, a jump far down and back up to the top.
    for (const top of [600, 1800, 26 * 420, 26 * 40, 0]) {
      const seen = await list.evaluate(async (element, to) => {
        const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
        const rows = () =>
          [...element.querySelectorAll('[role="row"][data-commit-id]')].map((row) => ({
            id: row.dataset.commitId,
            top: row.getBoundingClientRect().top - element.getBoundingClientRect().top + element.scrollTop,
            height: row.getBoundingClientRect().height,
          }));
        element.scrollTop = to;
        // The scroll's event comes before the frame's animation callbacks, this one first among them.
        await frame();
        const inFrame = rows();
        for (let count = 0; count < 30; count += 1) await frame();
        return { inFrame, later: rows(), scrollTop: element.scrollTop, height: element.clientHeight };
      }, top);
      const rowHeight = seen.inFrame[0].height;
      const indexed = (rows) => new Map(rows.map((row) => [Math.round(row.top / rowHeight), row.id]));
      const first = Math.floor(seen.scrollTop / rowHeight);
      const last = Math.ceil((seen.scrollTop + seen.height) / rowHeight) - 1;
      const inFrame = indexed(seen.inFrame);
      const later = indexed(seen.later);
      for (let index = first; index <= last; index += 1) assert.equal(inFrame.get(index), oracle[index], `row ${index} in the frame of the scroll to ${top}`);
      // Later, ten rows beyond each edge of the viewport are there too (fewer at the top).
      for (let index = Math.max(0, first - 10); index <= last + 10; index += 1)
        assert.equal(later.get(index), oracle[index], `row ${index} after the scroll to ${top}`);
      assert.equal(new Set(seen.later.map((row) => row.id)).size, seen.later.length, 'each row once');
    }
  });
});
