// A merge conflict as a person meets it on the real core (through the relay), in the built page:
// the merge started from the branch menu, the three-way lens opened from the recovery dialog,
// conflicting lines longer than a pane read whole, a manual result applied, and the merge
// continued. git on a twin repository with the same conflict is the oracle for the prepared
// message and for the commit that records the merge.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, settled } from './browser.mjs';
import { inspectView } from './layoutChecks.mjs';
import { closeDialogs, commitAll, eventually, harnessSkip, makeRepo, openBuiltPage, openThroughPicker, reopenBuiltPage, useStack } from './relayPage.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);
const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/conflict-lens', import.meta.url));

let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);
const git = (repo, ...args) => relay.git(repo, args);

// Line 6 of the file is where the two branches disagree, each with a line far wider than a pane.
const CURRENT_LINE = 'export const retryPolicy = { attempts: 5, backoffMs: 250, jitter: true, reason: "main keeps five attempts for the flaky mirror" };';
const INCOMING_LINE = 'export const retryPolicy = { attempts: 3, backoffMs: 1000, jitter: false, reason: "topic backs off longer so the mirror can recover" };';
const configText = (line6) =>
  ['// retry settings', 'import { mirror } from "./mirror";', '', 'const base = 1;', '', line6, '', 'export default mirror;'].join('\n') + '\n';
const MANUAL_RESULT = configText('export const retryPolicy = { attempts: 5, backoffMs: 1000, jitter: true, reason: "both: five attempts, longer back-off" };');

/** main and topic change line 6 of src/retry.ts and notes.txt differently; HEAD on main. */
function conflictingRepo(name) {
  const repo = makeRepo(relay, name, { 'src/retry.ts': configText('export const retryPolicy = { attempts: 1 };'), 'notes.txt': 'shared\n' });
  git(repo, 'checkout', '-q', '-b', 'topic');
  commitAll(relay, repo, { 'src/retry.ts': configText(INCOMING_LINE), 'notes.txt': 'topic notes\n' }, 'topic: back off longer');
  git(repo, 'checkout', '-q', 'main');
  commitAll(relay, repo, { 'src/retry.ts': configText(CURRENT_LINE), 'notes.txt': 'main notes\n' }, 'main: five attempts');
  return repo;
}

/** A clone of `repo` with its own `topic`, merged by git itself: the oracle's repository. */
function twinMerged(repo, name) {
  const twin = relay.tempDir(name);
  git(twin, 'clone', '-q', repo, '.');
  git(twin, 'branch', '-q', 'topic', 'origin/topic');
  assert.notEqual(relay.git(twin, ['merge', 'topic'], { allowFailure: true }).status, 0, 'git stops on the conflicts');
  return twin;
}

const openApp = (options) => openBuiltPage(stack, options);

async function openThroughPickerPastHygiene(page, repo) {
  await openThroughPicker(page, repo, relay);
  // The hygiene dialog of a first open, when it comes.
  await page
    .getByTestId('hygiene-dialog')
    .waitFor({ timeout: 10_000 })
    .catch(() => undefined);
  await closeDialogs(page);
}

/**
 * How each pane shows its conflicting lines: for every line of the pane's block, its text, the
 * rows it takes, and whether any of it lies outside what the pane shows (cut off, or reachable
 * only by scrolling sideways).
 */
function blockLines(page) {
  return page.evaluate(() =>
    ['left', 'center', 'right'].map((side) => {
      const scroller = document.querySelector(`[data-testid="lens-scroll-${side}"]`);
      const view = scroller.getBoundingClientRect();
      const rows = [...document.querySelectorAll(`[data-testid="lens-block-${side}"] [data-line]`)];
      return {
        side,
        paneWidth: Math.round(document.querySelector(`[data-testid="lens-pane-${side}"]`).getBoundingClientRect().width),
        lines: rows.map((row) => {
          const text = row.querySelector('span[dir="ltr"]');
          const box = text.getBoundingClientRect();
          return {
            line: Number(row.dataset.line),
            text: text.textContent,
            rows: Math.round(box.height / 20),
            hidden: text.scrollWidth > text.clientWidth + 1 || box.right > view.left + scroller.clientWidth + 1 || box.left < view.left - 1,
          };
        }),
      };
    }),
  );
}

describe('a merge conflict in the three-way lens on the real core', { skip }, () => {
  useStack({ shots, root: dist }, started);

  it('a merge from the branch menu stops on the conflicts; the lens shows the long conflicting lines whole; a manual result shows what was written; the merge is recorded as git records it', async () => {
    const repo = conflictingRepo('lens-flow');
    const twin = twinMerged(repo, 'lens-flow-twin');
    const page = await openApp({ viewport: { width: 1440, height: 900 } });
    await openThroughPickerPastHygiene(page, repo);

    // The branch menu names the branch by its full reference; git is asked as a person would ask it.
    const row = page.locator('[data-row="refs/heads/topic"]');
    await row.waitFor({ timeout: 60_000 });
    await row.click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Merge into current branch...', exact: true }).click();
    const dialog = page.getByRole('dialog');
    await dialog.locator('[data-testid="merge-preflight"][data-tone="danger"]').waitFor({ timeout: 60_000 });
    await dialog.getByRole('button', { name: 'Merge into current branch', exact: true }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Open Tressel lens', exact: true }).click({ timeout: 60_000 });
    await page.getByTestId('semantic-merge').waitFor({ timeout: 60_000 });
    assert.equal(git(repo, 'rev-parse', 'MERGE_HEAD').trim(), git(repo, 'rev-parse', 'topic').trim());
    // The message git prepared is the one `git merge topic` prepares, "# Conflicts:" list and all.
    const prepared = readFileSync(join(twin, '.git', 'MERGE_MSG'), 'utf8');
    assert.equal(prepared, "Merge branch 'topic'\n\n# Conflicts:\n#\tnotes.txt\n#\tsrc/retry.ts\n");
    assert.equal(readFileSync(join(repo, '.git', 'MERGE_MSG'), 'utf8'), prepared);

    // notes.txt by the current side; then src/retry.ts, whose line 6 is wider than any pane.
    await page.locator('[data-testid="conflict-row"][data-path="notes.txt"]').click();
    await page.getByTestId('semantic-merge').getByText('notes.txt').first().waitFor();
    await page.getByRole('button', { name: /Use current version/ }).click();
    await eventually(
      () => git(repo, 'ls-files', '-u', '--', 'notes.txt'),
      (text) => text === '',
    );
    await page.locator('[data-testid="conflict-row"][data-path="src/retry.ts"]').click();
    await page.getByTestId('semantic-merge').getByText('src/retry.ts').first().waitFor();
    await settled(page);
    const panes = await blockLines(page);
    await page.screenshot({ path: `${shots}/flow-lens-1440x900.png` });
    const shown = Object.fromEntries(panes.map(({ side, lines }) => [side, lines]));
    assert.deepEqual(
      shown.center.map(({ line, text }) => [line, text]),
      [[6, CURRENT_LINE]],
    );
    assert.deepEqual(
      shown.right.map(({ line, text }) => [line, text]),
      [[6, INCOMING_LINE]],
    );
    for (const { side, paneWidth, lines } of panes) {
      for (const line of lines) {
        assert.equal(line.hidden, false, `${side} line ${line.line} is cut off in a pane ${paneWidth} px wide`);
        if (line.text.length > 100) assert.ok(line.rows > 1, `${side} line ${line.line} is longer than its pane (${paneWidth} px) and wraps`);
      }
    }

    // A manual result, applied: the editor then holds what the file holds, with no marker warning.
    await page.getByRole('button', { name: 'Use incoming block' }).click();
    await page.getByTestId('lens-draft').fill(MANUAL_RESULT);
    await page.getByRole('button', { name: 'Apply manual result' }).click();
    await eventually(
      () => git(repo, 'ls-files', '-u'),
      (text) => text === '',
    );
    assert.equal(readFileSync(join(repo, 'src/retry.ts'), 'utf8'), MANUAL_RESULT);
    assert.equal(git(repo, 'show', ':0:src/retry.ts'), MANUAL_RESULT);
    await page.getByText('2 / 2 Resolved').waitFor();
    await settled(page);
    const editor = page.getByTestId('lens-editor');
    assert.equal(await page.getByTestId('lens-draft').inputValue(), MANUAL_RESULT);
    assert.equal(await editor.getByText('marker before staging the manual result.').count(), 0);
    await page.screenshot({ path: `${shots}/flow-applied-1440x900.png` });
    // Away to the other file and back: still what was written, still no warning.
    await page.locator('[data-testid="conflict-row"][data-path="notes.txt"]').click();
    await page.getByTestId('semantic-merge').getByText('notes.txt').first().waitFor();
    await page.locator('[data-testid="conflict-row"][data-path="src/retry.ts"]').click();
    await page.getByTestId('semantic-merge').getByText('src/retry.ts').first().waitFor();
    await settled(page);
    if ((await editor.count()) > 0) {
      assert.equal(await page.getByTestId('lens-draft').inputValue(), MANUAL_RESULT);
      assert.equal(await editor.getByText('marker before staging the manual result.').count(), 0);
    }
    // The simple resolver shows the same file the same way.
    await page.getByRole('button', { name: 'Back to conflict flow' }).click();
    await page.getByTestId('merge-flow').waitFor();
    await settled(page);
    assert.equal(await page.getByTestId('merge-flow').getByText('This draft still contains Git conflict markers', { exact: false }).count(), 0);

    await page.getByTestId('conflict-continue').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Continue Merge' }).click();
    await eventually(
      () => relay.git(repo, ['rev-parse', '-q', '--verify', 'MERGE_HEAD'], { allowFailure: true }).status,
      (status) => status !== 0,
    );
    await page.getByTestId('ops-conflict-workspace').waitFor({ state: 'detached', timeout: 60_000 });

    // The twin resolved alike and committed as a plain `git commit` does: the "# Conflicts:"
    // lines are comments and go.
    git(twin, 'checkout', '--ours', '--', 'notes.txt');
    writeFileSync(join(twin, 'src/retry.ts'), MANUAL_RESULT);
    git(twin, 'add', 'notes.txt', 'src/retry.ts');
    git(twin, '-c', 'core.editor=true', 'commit', '-q');
    const recorded = git(repo, 'log', '-1', '--format=%B');
    assert.equal(recorded, git(twin, 'log', '-1', '--format=%B'));
    assert.equal(recorded, "Merge branch 'topic'\n\n");
    assert.equal(git(repo, 'rev-parse', 'HEAD^{tree}'), git(twin, 'rev-parse', 'HEAD^{tree}'));
    assert.deepEqual(git(repo, 'rev-list', '--parents', '-n', '1', 'HEAD').trim().split(' ').slice(1), [
      git(repo, 'rev-parse', 'HEAD~1').trim(),
      git(repo, 'rev-parse', 'topic').trim(),
    ]);
  });

  it('a tag merged from its menu stops on the conflicts and is recorded as `git merge <tag>` records it', async () => {
    const repo = conflictingRepo('tag-merge');
    git(repo, 'tag', '-a', 'release-1', '-m', 'Release one', 'topic');
    const twin = relay.tempDir('tag-merge-twin');
    git(twin, 'clone', '-q', repo, '.');
    assert.notEqual(relay.git(twin, ['merge', 'release-1'], { allowFailure: true }).status, 0, 'git stops on the conflicts');
    const page = await openApp({ viewport: { width: 1440, height: 900 } });
    await openThroughPickerPastHygiene(page, repo);

    const row = page.locator('[data-row="refs/tags/release-1"]');
    await row.waitFor({ timeout: 60_000 });
    await row.click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Merge into current branch...', exact: true }).click();
    const dialog = page.getByRole('dialog');
    await dialog.locator('[data-testid="merge-preflight"][data-tone="danger"]').waitFor({ timeout: 60_000 });
    await dialog.getByRole('button', { name: 'Merge into current branch', exact: true }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Open conflict panel', exact: true }).click({ timeout: 60_000 });
    await page.getByTestId('merge-flow').waitFor({ timeout: 60_000 });
    // The tag's name and its note, then git's list of the conflicted files, as `git merge release-1` writes them.
    const prepared = readFileSync(join(twin, '.git', 'MERGE_MSG'), 'utf8');
    assert.equal(prepared, "Merge tag 'release-1'\n\nRelease one\n\n# Conflicts:\n#\tnotes.txt\n#\tsrc/retry.ts\n");
    assert.equal(readFileSync(join(repo, '.git', 'MERGE_MSG'), 'utf8'), prepared);
    assert.equal(readFileSync(join(repo, 'notes.txt'), 'utf8'), readFileSync(join(twin, 'notes.txt'), 'utf8'), 'the markers name the tag as git names it');

    for (const path of ['notes.txt', 'src/retry.ts']) {
      await page.locator(`[data-testid="conflict-row"][data-path="${path}"]`).click();
      await page.getByTestId('side-ours').click();
      await eventually(
        () => git(repo, 'ls-files', '-u', '--', path),
        (text) => text === '',
      );
    }
    await page.getByTestId('conflict-continue').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Continue Merge' }).click();
    await eventually(
      () => relay.git(repo, ['rev-parse', '-q', '--verify', 'MERGE_HEAD'], { allowFailure: true }).status,
      (status) => status !== 0,
    );

    git(twin, 'checkout', '--ours', '--', 'notes.txt', 'src/retry.ts');
    git(twin, 'add', 'notes.txt', 'src/retry.ts');
    git(twin, '-c', 'core.editor=true', 'commit', '-q');
    const recorded = git(repo, 'log', '-1', '--format=%B');
    assert.equal(recorded, git(twin, 'log', '-1', '--format=%B'));
    assert.equal(recorded, "Merge tag 'release-1'\n\nRelease one\n\n");
    assert.equal(git(repo, 'rev-parse', 'HEAD^{tree}'), git(twin, 'rev-parse', 'HEAD^{tree}'));
    assert.equal(git(repo, 'rev-parse', 'HEAD^2').trim(), git(repo, 'rev-parse', 'release-1^{commit}').trim());
  });

  it('the conflicting lines read whole in the merge tools and the operations stage at 1440×900 and 1024×700, light, dark and Arabic', async () => {
    const problems = [];
    // One page for every look, started afresh for each.
    let page;
    for (const viewport of [
      { width: 1440, height: 900 },
      { width: 1024, height: 700 },
    ]) {
      for (const [colorScheme, locale] of [
        ['light', 'en'],
        ['dark', 'en'],
        ['light', 'ar'],
      ]) {
        const tag = `${viewport.width}x${viewport.height}-${colorScheme}-${locale}`;
        const repo = conflictingRepo(`lens-${tag}`);
        assert.notEqual(relay.git(repo, ['merge', 'topic'], { allowFailure: true }).status, 0);
        page = page ? await reopenBuiltPage(stack, page, { viewport, colorScheme, locale }) : await openApp({ viewport, colorScheme, locale });
        await openThroughPickerPastHygiene(page, repo);
        const look = async (where) => {
          if ((await page.getByTestId('semantic-merge').count()) === 0) await page.getByTestId('conflict-open-lens').click();
          await page.getByTestId('semantic-merge').waitFor({ timeout: 60_000 });
          await page.locator('[data-testid="conflict-row"][data-path="src/retry.ts"]').click();
          await page.getByTestId('lens-block-center').getByText(CURRENT_LINE).waitFor({ timeout: 60_000 });
          await settled(page);
          for (const { side, paneWidth, lines } of await blockLines(page)) {
            // Room to read: a pane keeps at least 12rem, the lens scrolling sideways when narrower.
            if (paneWidth < 191) problems.push(`${tag} ${where}: the ${side} pane is ${paneWidth} px wide`);
            for (const line of lines) if (line.hidden) problems.push(`${tag} ${where}: ${side} line ${line.line} cut off in a pane ${paneWidth} px wide`);
          }
          const drawn = await page.evaluate(inspectView);
          problems.push(...drawn.clipped.filter((entry) => entry.startsWith('lens-')).map((entry) => `${tag} ${where}: clipped ${entry}`));
          if (drawn.pageScroll) problems.push(`${tag} ${where}: the page scrolls sideways (${drawn.pageScroll})`);
          await page.getByTestId('lens-block-center').scrollIntoViewIfNeeded();
          await page.screenshot({ path: `${shots}/${tag}-${where}.png` });
        };
        // The merge tools over the code stage come up by themselves for a repository in conflict.
        await page.getByTestId('merge-tools').waitFor({ timeout: 60_000 });
        await look('merge-tools');
        // The operations stage, with its evidence rail beside the lens.
        await page.evaluate(() => document.querySelector('[data-mode="ops"]')?.click());
        await page.getByTestId('ops-conflict-workspace').waitFor({ timeout: 60_000 });
        await look('operations');
      }
    }
    assert.deepEqual(problems, []);
  });
});
