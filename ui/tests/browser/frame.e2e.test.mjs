// The window frame of ui/dist on the real core (through the relay), against git on the same
// repositories: the conflict banner, the signals of an inactive tab, the command palette and the
// repository hygiene dialog from a fresh repository to a published branch, and the push dialog.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, realpathSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { TEST_LIMIT_MS, settled } from './browser.mjs';
import { freePort, harnessProgram } from './relay.mjs';
import { caughtUp, commitAll, eventually, harnessSkip, makeRepo, useStack, writeFiles } from './relayPage.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/frame-e2e', import.meta.url));
mkdirSync(shots, { recursive: true });

let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);

// Both hygiene files present, so the real core proposes no follow-ups whose dialog would cover the page.
const TIDY = { '.gitignore': '*.tmp\n', '.gitattributes': '* text=auto\n' };
const tidyRepo = (name, files = { 'README.md': 'hello\n' }) => makeRepo(relay, name, { ...TIDY, ...files });

const lines = (text) =>
  text
    .split('\n')
    .map((line) => line.trim())
    .filter(Boolean);
const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** ui/dist on the relay, with the given repositories as recent ones. */
async function openApp(recents = []) {
  const storage = {
    'ostrel-recents': JSON.stringify({ repos: recents.map((path, index) => ({ id: path, path, name: basename(path), lastOpened: index + 1 })) }),
  };
  const session = await stack.openPage({ storage });
  await session.page.goto(`${stack.origin}/`);
  await session.page.getByTestId('top-bar').waitFor();
  return session.page;
}

const paletteField = (page) => page.getByPlaceholder('Type a command or search...');

/** Opens a recent repository through the palette and waits for its tab. */
async function openPalette(page) {
  await page.keyboard.press('Control+k');
  await paletteField(page)
    .waitFor({ timeout: 5000 })
    .catch(async (error) => {
      await page.screenshot({ path: `${shots}/debug-palette.png` });
      throw error;
    });
}

async function openRecent(page, repo) {
  await openPalette(page);
  await paletteField(page).fill(`recent ${basename(repo)}`);
  await page
    .getByRole('option', { name: new RegExp(escape(repo)) })
    .first()
    .click();
  // The palette closes once the repository is open.
  await paletteField(page).waitFor({ state: 'detached', timeout: 30_000 });
  await repoTab(page, repo).waitFor();
}

const repoTab = (page, repo) => page.getByRole('tab', { name: `Open repository tab ${basename(repo)}`, exact: true });
const badge = (page, repo, kind) => repoTab(page, repo).locator(`[data-signal="${kind}"]`);

// The official MCP client, from the sidecar's own test packages; the agent scenarios need it.
const sdkRoot = fileURLToPath(new URL('../../../core/mcp-sidecar/tests/sdk/node_modules/@modelcontextprotocol/sdk/dist/esm/', import.meta.url));
const sidecarProgram = () => {
  const harness = harnessProgram();
  const beside = harness && join(dirname(realpathSync(harness)), 'ostrel-mcp-sidecar');
  return beside && existsSync(beside) ? beside : null;
};
const agentSkip =
  skip ||
  (!existsSync(sdkRoot) && 'the MCP SDK client is not installed (core/mcp-sidecar/tests/sdk)') ||
  (!sidecarProgram() && 'ostrel-mcp-sidecar is not built');

/** An agent: the MCP SDK client driving ostrel-mcp-sidecar, which posts to the gateway's bridge. */
async function startAgent() {
  const { Client } = await import(pathToFileURL(join(sdkRoot, 'client/index.js')).href);
  const { StdioClientTransport } = await import(pathToFileURL(join(sdkRoot, 'client/stdio.js')).href);
  const transport = new StdioClientTransport({
    command: sidecarProgram(),
    env: {
      PATH: process.env.PATH,
      HOME: relay.env.HOME,
      OSTREL_RUN_DIR: relay.env.OSTREL_RUN_DIR,
      OSTREL_MCP_HANDSHAKE_ADDR: `http://${relay.env.OSTREL_MCP_HANDSHAKE_ADDR}/`,
    },
    stderr: 'pipe',
  });
  const client = new Client({ name: 'ostrel-frame-test-agent', version: '1.0.0' });
  await client.connect(transport);
  return {
    /** Starts a preview tool call; resolves with the answer the agent reads once the user decided. */
    propose(kind, args) {
      return client.callTool({ name: `operation.preview.${kind}`, arguments: args }, undefined, { timeout: 120_000 }).then((result) => ({
        isError: result.isError === true,
        ...JSON.parse(result.content[0].text),
      }));
    },
    /** One read-only tool call, which the sidecar writes to its audit log. */
    async readStatus(repoPath) {
      const result = await client.callTool({ name: 'repo.status', arguments: { repoPath } });
      assert.equal(result.isError === true, false, JSON.stringify(result));
    },
    close: () => client.close(),
  };
}

describe('window frame on the real core', { skip }, () => {
  // The gateway's proposal bridge on a port of this file's own.
  const env = async () => ({ OSTREL_MCP_HANDSHAKE_ADDR: `127.0.0.1:${await freePort()}` });
  useStack({ root: dist, env }, started);

  it("frame: side panel widths, window drags only from empty bar space, the shell's window operations, menus and the six modes", async () => {
    const repo = tidyRepo('frame');
    const page = await openApp([repo]);
    await openRecent(page, repo);
    const shellNames = (from) => relay.shellCalls.slice(from).map((call) => call.name);
    // The shell calls a press sent, read once a round trip on the same socket has come back after them.
    const shellNamesSent = async (from) => {
      await page.evaluate(() => window.__OSTREL_BRIDGE__.invoke('shell:app_info'));
      return shellNames(from).filter((name) => name !== 'shell:app_info');
    };

    // The side panel: 300 + 500 stops at 600, far left stops at 200, and the preset reads "Custom".
    const width = () => page.getByTestId('side-panel').evaluate((panel) => Math.round(panel.getBoundingClientRect().width));
    assert.equal(await width(), 300);
    const dragHandle = async (toX) => {
      const handle = await page.getByTestId('side-panel-resize').boundingBox();
      const y = handle.y + 200;
      await page.mouse.move(handle.x + 2, y);
      await page.mouse.down();
      await page.mouse.move(toX(handle.x + 2), y, { steps: 5 });
      await page.mouse.up();
    };
    await dragHandle((x) => x + 500);
    await eventually(width, (value) => value === 600, 5000);
    assert.equal(await width(), 600);
    await dragHandle(() => 0);
    await eventually(width, (value) => value === 200, 5000);
    assert.equal(await width(), 200);
    assert.equal(await page.getByTestId('layout-preset').innerText(), 'Custom');

    // Presses: empty bar space drags the window; a tab, a button and the search field do not.
    const bar = await page.getByTestId('top-bar').boundingBox();
    let from = relay.shellCalls.length;
    await page.mouse.click(bar.x + bar.width * 0.55, bar.y + 10);
    assert.deepEqual(await shellNamesSent(from), ['shell:start_dragging']);
    for (const target of [repoTab(page, repo), page.getByTestId('layout-button'), page.getByTestId('palette-button')]) {
      from = relay.shellCalls.length;
      await target.click();
      await page.keyboard.press('Escape');
      assert.deepEqual(
        (await shellNamesSent(from)).filter((name) => name === 'shell:start_dragging'),
        [],
        'no drag from a control',
      );
    }

    // The webview's own menu only over a text field.
    await openPalette(page);
    const menuPrevented = (locator) =>
      locator.evaluate((element) => {
        const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
        element.dispatchEvent(event);
        return event.defaultPrevented;
      });
    assert.equal(await menuPrevented(paletteField(page)), false, 'field keeps the menu');
    assert.equal(await menuPrevented(page.getByTestId('top-bar').getByText('Ostrel', { exact: true })), true, 'text gets none');
    await page.keyboard.press('Escape');

    // The window buttons reach the shell by name; a refused close changes nothing.
    relay.answerShell('shell:close', { reject: 'Shell operation shell:close is not allowed' });
    from = relay.shellCalls.length;
    await page.getByRole('button', { name: 'Minimize window' }).click();
    await page.getByRole('button', { name: 'Maximize or restore window' }).click();
    await page.getByRole('button', { name: 'Close window' }).click();
    await eventually(
      () => shellNames(from).length,
      (count) => count >= 3,
      5000,
    );
    assert.deepEqual(shellNames(from), ['shell:minimize', 'shell:toggle_maximize', 'shell:close']);
    assert.equal(await page.getByRole('button', { name: 'Close window' }).isEnabled(), true);
    await repoTab(page, repo).waitFor();

    // The six modes, in order, each showing its stage with the repository open.
    const modes = [
      ['Workspace', 'code'],
      ['Review', 'review'],
      ['Operations', 'operations'],
      ['Security', 'security'],
      ['Fleet Radar', 'fleet'],
      ['Settings', 'settings'],
    ];
    const order = await page.locator('button[data-mode]').evaluateAll((buttons) => buttons.map((button) => button.dataset.mode));
    assert.deepEqual(order, ['code', 'review', 'ops', 'security', 'fleet', 'settings']);
    for (const [label, stage] of modes) {
      await page.getByRole('button', { name: label, exact: true }).click();
      await page.locator(`[data-stage="${stage}"]`).waitFor({ state: 'attached' });
      assert.equal(await page.locator('[data-testid="side-panel"] h2').innerText(), label);
      await page.screenshot({ path: `${shots}/mode-${stage}.png` });
    }
  });

  it('a real merge conflict: the banner scans, then counts what git lists as unmerged', async () => {
    const repo = tidyRepo('conflict', { 'a.txt': 'base\n', 'b.txt': 'base\n', 'c.txt': 'base\n' });
    relay.git(repo, ['checkout', '-q', '-b', 'side']);
    writeFiles(repo, { 'a.txt': 'side\n', 'b.txt': 'side\n' });
    relay.git(repo, ['commit', '-qam', 'side']);
    relay.git(repo, ['checkout', '-q', 'main']);
    writeFiles(repo, { 'a.txt': 'main\n', 'b.txt': 'main\n' });
    relay.git(repo, ['commit', '-qam', 'main']);
    relay.git(repo, ['merge', 'side'], { allowFailure: true });
    const unmerged = lines(relay.git(repo, ['diff', '--name-only', '--diff-filter=U']));
    assert.equal(unmerged.length, 2);

    const page = await openApp([repo]);
    // Every text the count ever shows, from the first frame on.
    await page.evaluate(() => {
      window.__counts = [];
      const record = () => {
        const text = document.querySelector('[data-testid="conflict-count"]')?.textContent;
        if (text && window.__counts.at(-1) !== text) window.__counts.push(text);
      };
      new MutationObserver(record).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await openRecent(page, repo);
    const count = page.getByTestId('conflict-count');
    await eventually(
      () => count.textContent().catch(() => ''),
      (text) => text === String(unmerged.length),
    );
    assert.equal(await count.textContent(), String(unmerged.length));
    const seen = await page.evaluate(() => window.__counts);
    assert.ok(
      seen.every((text) => text === 'scan' || text === String(unmerged.length)),
      `counts shown: ${seen.join(', ')}`,
    );
    assert.match((await badge(page, repo, 'local').textContent()) ?? '', /conflict/);
    await page.screenshot({ path: `${shots}/conflict-banner.png` });

    // Resolved and committed outside: the banner goes.
    relay.git(repo, ['add', '-A']);
    relay.git(repo, ['commit', '-q', '--no-edit']);
    const banners = await eventually(
      () => page.getByTestId('conflict-banner').count(),
      (n) => n === 0,
      30_000,
    );
    assert.equal(banners, 0);
  });

  it('an inactive tab follows outside edits, commits, divergence, a local branch and a dirty submodule', async () => {
    const bare = relay.tempDir('tabs-remote');
    relay.git(bare, ['init', '-q', '--bare', '-b', 'main']);
    const lib = tidyRepo('tabs-lib', { 'lib.txt': 'lib\n' });
    const other = tidyRepo('tabs-active');
    const repo = tidyRepo('tabs-watched', { 'a.txt': 'a\n' });
    relay.git(repo, ['-c', 'protocol.file.allow=always', 'submodule', 'add', '-q', `file://${lib}`, 'lib']);
    relay.git(repo, ['commit', '-qm', 'add lib']);
    relay.git(repo, ['remote', 'add', 'origin', `file://${bare}`]);
    relay.git(repo, ['push', '-q', '-u', 'origin', 'main']);

    const page = await openApp([repo, other]);
    await openRecent(page, repo);
    await openRecent(page, other);
    await repoTab(page, other).and(page.locator('[aria-selected="true"]')).waitFor();
    const local = badge(page, repo, 'local');
    const remote = badge(page, repo, 'remote');
    const shows = async (locator, text) => {
      const shown = await eventually(
        () => locator.textContent(),
        (value) => value === text,
        30_000,
      );
      assert.equal(shown, text);
    };

    // An outside edit: the change count is git's.
    writeFiles(repo, { 'a.txt': 'edited\n', 'n.txt': 'new\n' });
    const changed = lines(relay.git(repo, ['status', '--porcelain'])).length;
    await shows(local, `${changed} chg`);

    // A commit: ahead of the upstream, and "new" once the tree is clean again.
    relay.git(repo, ['add', '-A']);
    relay.git(repo, ['commit', '-qm', 'outside commit']);
    const [ahead, behind] = relay.git(repo, ['rev-list', '--left-right', '--count', 'main...origin/main']).trim().split(/\s+/);
    await shows(remote, `+${ahead}/-${behind}`);
    await shows(local, 'new');
    await page.screenshot({ path: `${shots}/tab-signals.png` });

    // A dirty submodule: an uncommitted edit inside it. The submodule is also a changed path of the
    // parent, so the badge shows the count and the tooltip names both.
    writeFiles(join(repo, 'lib'), { 'lib.txt': 'edited inside\n' });
    const porcelain = lines(relay.git(repo, ['status', '--porcelain=v2']));
    const dirtySubmodules = porcelain.filter((line) => /^1 \S+ S.M/.test(line)).length;
    assert.equal(dirtySubmodules, 1);
    await shows(local, '1 chg');
    const title = await eventually(
      () => local.getAttribute('title'),
      (text) => text.includes('dirty submodule'),
      30_000,
    );
    assert.equal(title, `${basename(repo)}: 1 local change | ${dirtySubmodules} dirty submodule`);

    // A branch with no upstream.
    relay.git(repo, ['checkout', '-q', '-b', 'topic']);
    assert.notEqual(relay.git(repo, ['rev-parse', '--abbrev-ref', '@{u}'], { allowFailure: true }).status, 0, 'git sees no upstream');
    await shows(remote, 'pub');

    // Activation clears "new" and the strip moves by keyboard.
    relay.git(join(repo, 'lib'), ['checkout', '-q', '--', 'lib.txt']);
    await repoTab(page, repo).click();
    await repoTab(page, repo).and(page.locator('[aria-selected="true"]')).waitFor();
    const seen = await eventually(
      () => local.textContent({ timeout: 2000 }).catch(() => null),
      (text) => text !== null && text !== 'new',
      30_000,
    );
    assert.notEqual(seen, 'new');
    // Focus is read from the document itself: what a key press reaches. A failure says where it is,
    // or the error the page fell to.
    const focusedTab = () =>
      page.evaluate(() => {
        const fallen = document.querySelector('#root > [role="alert"]');
        if (fallen) return { fallen: fallen.textContent };
        return { label: document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.tagName ?? null };
      });
    const expectFocus = async (target) => {
      const name = `Open repository tab ${basename(target)}`;
      const focused = await eventually(focusedTab, (seen) => seen.fallen !== undefined || seen.label === name);
      if (focused.label !== name) await page.screenshot({ path: `${shots}/debug-tab-focus.png` });
      assert.equal(focused.fallen, undefined, 'the page fell to its error page');
      assert.equal(focused.label, name, 'the focused element');
      await repoTab(page, target).and(page.locator('[aria-selected="true"]')).waitFor();
    };
    await repoTab(page, repo).focus();
    await page.keyboard.press('End');
    await expectFocus(other);
    await page.keyboard.press('Home');
    await expectFocus(repo);
    // A held arrow key: the strip moves on before each repository's lists have come.
    for (let press = 0; press < 30; press += 1) {
      await page.keyboard.press('ArrowRight');
      await new Promise((resolve) => setTimeout(resolve, [0, 20, 80][press % 3]));
    }
    await expectFocus(repo);
  });

  it('the palette checks out "feat" branches as git lists them, finds a tracked file and opens a recent repository', async () => {
    const repo = tidyRepo('palette', { 'src/alpha-widget.ts': 'export {};\n', 'README.md': 'r\n' });
    for (const name of ['feature/login', 'Feat-2', 'fix']) relay.git(repo, ['branch', name]);
    const page = await openApp([repo]);
    await openRecent(page, repo);

    await openPalette(page);
    await paletteField(page).fill('checkout feat');
    const expected = lines(relay.git(repo, ['branch', '--list', '--format=%(refname:short)'])).filter((name) => name.toLowerCase().includes('feat'));
    await page.getByRole('option', { name: /feature\/login/ }).waitFor();
    const listed = (await page.locator('[cmdk-group]').first().locator('[cmdk-item]').allInnerTexts()).map((text) => text.split('\n')[0]);
    assert.deepEqual([...listed].sort(), [...expected].sort());
    await page.screenshot({ path: `${shots}/palette-checkout.png` });
    await page.getByRole('option', { name: /feature\/login/ }).click({ force: true });
    const head = await eventually(
      () => relay.git(repo, ['rev-parse', '--abbrev-ref', 'HEAD']).trim(),
      (name) => name === 'feature/login',
      30_000,
    );
    assert.equal(head, 'feature/login');

    // A tracked file through the search service.
    assert.ok(lines(relay.git(repo, ['ls-files'])).includes('src/alpha-widget.ts'));
    await paletteField(page).waitFor({ state: 'detached' });
    await openPalette(page);
    await paletteField(page).fill('alpha-widget');
    await page
      .getByRole('option', { name: /alpha-widget\.ts/ })
      .first()
      .waitFor({ timeout: 30_000 });
    await page.screenshot({ path: `${shots}/palette-file.png` });
    await page.keyboard.press('Escape');
    await paletteField(page).waitFor({ state: 'detached' });

    // In the commit message "/" is text, while Ctrl+K opens the palette from the field all the same.
    const summary = page.getByPlaceholder('Summary (required)');
    await summary.click();
    await page.keyboard.type('docs/readme: fix');
    assert.equal(await summary.inputValue(), 'docs/readme: fix');
    assert.equal(await paletteField(page).count(), 0, 'no palette from a typed "/"');
    await summary.press('Control+k');
    await paletteField(page).waitFor();
    await page.keyboard.press('Escape');
    await paletteField(page).waitFor({ state: 'detached' });
    assert.equal(await summary.inputValue(), 'docs/readme: fix');
  });

  it('hygiene: a fresh repository needs a remote; saved files are what git applies; publishing sets the upstream', async () => {
    const bare = relay.tempDir('hygiene-remote');
    relay.git(bare, ['init', '-q', '--bare', '-b', 'main']);
    const repo = tidyRepo('hygiene');
    const page = await openApp();

    await page.getByRole('button', { name: 'Add workspace tab' }).click();
    await page.getByTestId('picker-path').fill(repo);
    await page.getByTestId('picker-path').press('Enter');
    const dialog = page.getByTestId('hygiene-dialog');
    await dialog.waitFor({ timeout: 30_000 });
    await dialog.getByText('Remote needed', { exact: true }).waitFor();
    await dialog.getByText('Publish pending', { exact: true }).waitFor();
    await page.getByRole('button', { name: 'Skip for now' }).waitFor();
    await page.screenshot({ path: `${shots}/hygiene-fresh.png`, fullPage: true });

    // Edit, then save through "continue to Remotes & Accounts".
    const ignore = page.getByRole('textbox', { name: '.gitignore Editable contents' });
    await ignore.fill('build/\n*.log\n');
    await page.getByRole('button', { name: 'Save and continue to Remotes & Accounts' }).click();
    await page.getByTestId('remote-manager').waitFor();
    assert.equal(readFileSync(join(repo, '.gitignore'), 'utf8'), 'build/\n*.log\n');
    assert.match(relay.git(repo, ['check-ignore', '-v', 'build/out.o']), /^\.gitignore:1:build\/\tbuild\/out\.o/);

    // The first remote through the remote manager.
    await page.screenshot({ path: `${shots}/hygiene-remote-manager.png` });
    await page.getByRole('button', { name: 'Add first remote', exact: true }).click({ force: true });
    // The dialog clears its fields as it opens: they are filled once it stands.
    await page.getByTestId('add-remote-dialog').waitFor();
    await settled(page);
    await page.getByLabel('Name', { exact: true }).fill('origin');
    await page.getByLabel('URL', { exact: true }).fill(`file://${bare}`);
    await page.getByTestId('add-remote-submit').click();
    await eventually(
      () => relay.git(repo, ['remote']).trim(),
      (names) => names === 'origin',
    );
    await page.getByTestId('add-remote-dialog').waitFor({ state: 'detached' });
    await page.locator('[data-modal-layer]').last().getByRole('button', { name: 'Close dialog', exact: true }).click();
    await page.getByTestId('remote-manager').waitFor({ state: 'detached' });

    await dialog.getByText('Remote ready', { exact: true }).waitFor();
    await dialog.getByText('Publish ready', { exact: true }).waitFor();
    await page.getByRole('button', { name: 'Save and publish current branch' }).click();
    const upstreamBox = page.getByTestId('push-set-upstream');
    await page.getByTestId('push-confirm').waitFor();
    assert.equal(await upstreamBox.isChecked(), true, 'set upstream preselected');
    await page.screenshot({ path: `${shots}/hygiene-publish.png` });
    await page.getByTestId('push-confirm').click();
    await page.getByText(`Published main.`).waitFor({ timeout: 30_000 });
    assert.equal(relay.git(repo, ['rev-parse', '--abbrev-ref', '@{u}']).trim(), 'origin/main');
    assert.equal(relay.git(repo, ['ls-remote', 'origin', 'refs/heads/main']).split('\t')[0], relay.git(repo, ['rev-parse', 'HEAD']).trim());
  });
  it("guidance from the repository's hook rules: opens by itself, runs once as shown, shows the output, and stays hidden once dismissed", async () => {
    const marker = join(relay.tempDir('guidance-marker'), 'ran.cfg');
    const run = `git config --file ${marker} --add ran.count yes`;
    const rules = { hooks: [{ name: 'Refresh <b>deps</b>\u202e', triggers: ['package.json'], run }] };
    const repo = tidyRepo('guidance', { 'package.json': '{"v":1}\n', '.zazuvuro/hooks.json': `${JSON.stringify(rules)}\n` });
    relay.git(repo, ['checkout', '-q', '-b', 'bump']);
    writeFiles(repo, { 'package.json': '{"v":2}\n' });
    relay.git(repo, ['commit', '-qam', 'bump']);
    relay.git(repo, ['checkout', '-q', 'main']);
    const runs = () => lines(relay.git(repo, ['config', '--file', marker, '--get-all', 'ran.count'], { allowFailure: true }).stdout ?? '').length;

    const page = await openApp([repo]);
    await openRecent(page, repo);
    const heading = page.getByRole('heading', { name: 'Environment Changes Detected' });
    const checkout = async (branch) => {
      await openPalette(page);
      await paletteField(page).fill(`checkout ${branch}`);
      await page
        .getByRole('option', { name: new RegExp(`^${branch}`) })
        .first()
        .click({ force: true });
      await eventually(
        () => relay.git(repo, ['rev-parse', '--abbrev-ref', 'HEAD']).trim(),
        (name) => name === branch,
        30_000,
      );
    };

    // HEAD moves over a change to package.json: the rule is proposed and the dialog opens by itself.
    await checkout('bump');
    await heading.waitFor({ timeout: 30_000 });
    const row = page.getByTestId('guidance-action');
    assert.equal(await row.locator('span').first().textContent(), 'Refresh <b>deps</b>\u202e');
    assert.equal(await row.locator('pre').textContent(), run);
    await page.screenshot({ path: `${shots}/guidance.png` });
    assert.equal(runs(), 0, 'nothing runs before the user says so');
    await row.getByRole('button', { name: 'Run' }).click();
    await page.getByText('The command finished successfully. Review the output below if you need details.').waitFor({ timeout: 30_000 });
    assert.equal(runs(), 1);
    await page.screenshot({ path: `${shots}/guidance-output.png` });
    await page.getByRole('button', { name: 'Close', exact: true }).click();

    // Back again: proposed anew; dismissed; proposed once more, and it stays hidden.
    await checkout('main');
    await heading.waitFor({ timeout: 30_000 });
    await page.getByRole('button', { name: 'Dismiss', exact: true }).click();
    await heading.waitFor({ state: 'detached' });
    const sent = relay.events.filter((event) => event.event === 'proposed_actions:update').length;
    await checkout('bump');
    await eventually(
      () => relay.events.filter((event) => event.event === 'proposed_actions:update').length,
      (count) => count > sent,
      30_000,
    );
    await caughtUp(page);
    assert.equal(await heading.count(), 0, 'a dismissed follow-up stays hidden');
    assert.equal(runs(), 1, 'the command ran once');
  });

  nodeIt(
    'agent cards: merge, a hard reset behind its box, a destructive plan, an interactive rebase and another repository',
    { skip: agentSkip, timeout: TEST_LIMIT_MS },
    async () => {
      const repo = tidyRepo('cards', { 'a.txt': 'a\n', 'b.txt': 'b\n' });
      relay.git(repo, ['checkout', '-q', '-b', 'feature']);
      writeFiles(repo, { 'f.txt': 'feature\n' });
      relay.git(repo, ['add', '--', 'f.txt']);
      relay.git(repo, ['commit', '-qm', 'feature work']);
      relay.git(repo, ['checkout', '-q', 'main']);
      writeFiles(repo, { 'b.txt': 'main\n' });
      relay.git(repo, ['commit', '-qam', 'main work']);
      const other = tidyRepo('cards-other');
      const rev = (name) => relay.git(repo, ['rev-parse', name]).trim();

      const page = await openApp([repo]);
      await openRecent(page, repo);
      const agent = await startAgent();
      const card = page.getByTestId('agent-proposal-card');
      const approve = page.getByTestId('agent-approve');
      const cardFor = (operation) => card.and(page.locator(`[data-operation="${operation}"]`));
      try {
        // Merge: the preflight agrees with git, approval merges, the agent hears it completed.
        const mainBefore = rev('main');
        let answer = agent.propose('merge', { repoPath: repo, sourceRef: 'feature', targetRef: 'main', reason: 'Merge the feature.\nTests pass.' });
        await cardFor('merge').waitFor({ timeout: 30_000 });
        assert.equal(await page.getByTestId('agent-reason').innerText(), 'Merge the feature.\nTests pass.');
        assert.equal(
          relay.git(repo, ['merge-tree', '--write-tree', '--name-only', 'main', 'feature'], { allowFailure: true }).status,
          0,
          'git sees no conflict',
        );
        await card.getByText('No conflicting files were detected by the read-only preflight.').waitFor({ timeout: 30_000 });
        await page.screenshot({ path: `${shots}/card-merge.png` });
        await approve.click();
        const merged = await answer;
        assert.equal(merged.status, 'completed', JSON.stringify(merged));
        assert.deepEqual(relay.git(repo, ['rev-list', '--parents', '-n', '1', 'HEAD']).trim().split(' ').slice(1), [mainBefore, rev('feature')]);
        await card.waitFor({ state: 'detached', timeout: 30_000 });

        // Hard reset: approval waits for the box; then HEAD is where the agent asked and the edit is gone.
        writeFiles(repo, { 'a.txt': 'uncommitted\n' });
        const target = rev('HEAD~1');
        answer = agent.propose('reset', { repoPath: repo, targetRef: 'HEAD~1', mode: 'hard', reason: '<b>drop</b> the merge' });
        await cardFor('reset').waitFor({ timeout: 30_000 });
        assert.equal(await page.getByTestId('agent-reason').innerText(), '<b>drop</b> the merge');
        assert.equal(await approve.isEnabled(), false);
        await page.getByTestId('agent-acknowledge').check();
        assert.equal(await approve.isEnabled(), true);
        await page.screenshot({ path: `${shots}/card-hard-reset.png` });
        await approve.click();
        assert.equal((await answer).status, 'completed');
        assert.equal(rev('HEAD'), target);
        assert.equal(relay.git(repo, ['status', '--porcelain']), '');
        await card.waitFor({ state: 'detached', timeout: 30_000 });

        // A plan with a discard and a hard reset: a box of its own (not the last card's); rejected.
        answer = agent.propose('plan', {
          repoPath: repo,
          reason: 'Clean up.',
          steps: [
            { operationType: 'discard', paths: ['a.txt'] },
            { operationType: 'reset', targetRef: 'HEAD', mode: 'hard' },
          ],
        });
        await cardFor('plan').waitFor({ timeout: 30_000 });
        await card.getByText('This plan contains destructive steps (discard, hard reset).', { exact: false }).waitFor();
        assert.equal(await page.getByTestId('agent-acknowledge').isChecked(), false);
        assert.equal(await approve.isEnabled(), false);
        await page.screenshot({ path: `${shots}/card-plan.png` });
        await card.getByRole('button', { name: 'Reject' }).click();
        let rejected = await answer;
        assert.equal(rejected.isError, true);
        assert.equal(rejected.error.message, 'User rejected the plan preview inside Ostrel.');
        assert.equal(rev('HEAD'), target);

        // An interactive rebase is never approved here.
        answer = agent.propose('rebase', { repoPath: repo, currentRef: 'main', ontoRef: 'feature', interactive: true, reason: 'Squash.' });
        await cardFor('rebase').waitFor({ timeout: 30_000 });
        assert.equal(await approve.isEnabled(), false);
        await page.screenshot({ path: `${shots}/card-interactive-rebase.png` });
        await card.getByRole('button', { name: 'Reject' }).click();
        assert.equal((await answer).error.message, 'User rejected the rebase preview inside Ostrel.');

        // Another repository: approval waits until that repository is the open one.
        answer = agent.propose('reset', { repoPath: other, targetRef: 'HEAD', mode: 'soft', reason: 'Undo in the other one.' });
        await cardFor('reset').waitFor({ timeout: 30_000 });
        await card.getByText(`This proposal is for ${other}, which is not the repository open in Ostrel.`, { exact: false }).waitFor();
        assert.equal(await approve.isEnabled(), false);
        await page.screenshot({ path: `${shots}/card-other-repository.png` });
        await card.getByRole('button', { name: 'Open requested repository' }).click();
        await repoTab(page, other).and(page.locator('[aria-selected="true"]')).waitFor({ timeout: 30_000 });
        await eventually(
          () => approve.isEnabled(),
          (enabled) => enabled,
          30_000,
        );
        await card.getByRole('button', { name: 'Reject' }).click();
        rejected = await answer;
        assert.equal(rejected.error.message, 'User rejected the reset preview inside Ostrel.');
      } finally {
        await agent.close();
      }
    },
  );

  nodeIt(
    'merge preflight on agent cards: clean, seven conflicting paths, fast-forward, up to date and unrelated, as git predicts',
    { skip: agentSkip, timeout: TEST_LIMIT_MS },
    async () => {
      const seven = Object.fromEntries(Array.from({ length: 7 }, (_, index) => [`c${index + 1}.txt`, 'base\n']));
      const repo = tidyRepo('preflight', seven);
      const branchWith = (name, files, from = 'main') => {
        relay.git(repo, ['checkout', '-q', '-b', name, from]);
        commitAll(relay, repo, files, name);
      };
      relay.git(repo, ['branch', 'behind']);
      branchWith('ahead', { 'ahead.txt': 'x\n' });
      branchWith('conflicting', Object.fromEntries(Object.keys(seven).map((name) => [name, 'theirs\n'])));
      branchWith('clean', { 'other.txt': 'x\n' });
      relay.git(repo, ['checkout', '-q', '--orphan', 'unrelated']);
      relay.git(repo, ['rm', '-rqf', '.']);
      commitAll(relay, repo, { 'solo.txt': 'solo\n' }, 'unrelated root');
      relay.git(repo, ['checkout', '-q', 'main']);
      commitAll(relay, repo, { ...Object.fromEntries(Object.keys(seven).map((name) => [name, 'ours\n'])), 'main.txt': 'm\n' }, 'main side');
      relay.git(repo, ['branch', '-f', 'behind', 'main~1']);
      relay.git(repo, ['branch', '-f', 'ahead-of-main', 'main']);
      relay.git(repo, ['checkout', '-q', 'ahead-of-main']);
      commitAll(relay, repo, { 'ff.txt': 'ff\n' }, 'fast-forward');
      relay.git(repo, ['checkout', '-q', 'main']);

      const mergeTree = (source) => {
        const result = relay.git(repo, ['merge-tree', '--write-tree', '--name-only', 'main', source], { allowFailure: true });
        return {
          status: result.status,
          paths: lines(result.stdout)
            .slice(1)
            .filter((line) => !/^(Auto-merging|CONFLICT)/.test(line)),
        };
      };
      const conflicted = mergeTree('conflicting');
      assert.equal(conflicted.status, 1);
      assert.deepEqual(conflicted.paths.sort(), Object.keys(seven).sort());
      assert.equal(mergeTree('clean').status, 0);
      assert.notEqual(relay.git(repo, ['merge-base', 'main', 'unrelated'], { allowFailure: true }).status, 0, 'no merge base');
      assert.equal(relay.git(repo, ['merge-base', '--is-ancestor', 'main', 'ahead-of-main'], { allowFailure: true }).status, 0);
      assert.equal(relay.git(repo, ['merge-base', '--is-ancestor', 'behind', 'main'], { allowFailure: true }).status, 0);

      const page = await openApp([repo]);
      await openRecent(page, repo);
      const agent = await startAgent();
      const card = page.getByTestId('agent-proposal-card');
      const head = relay.git(repo, ['rev-parse', 'HEAD']).trim();
      try {
        const cases = [
          ['clean', 'No conflicting files were detected by the read-only preflight.'],
          ['conflicting', '7 potential conflicts detected before running merge.'],
          ['ahead-of-main', 'This merge currently looks like a fast-forward.'],
          ['behind', 'The target is already reachable from the current ref.'],
          ['unrelated', 'These refs do not share a merge base. Ostrel will not treat this as an ordinary merge.'],
        ];
        for (const [source, summary] of cases) {
          const answer = agent.propose('merge', { repoPath: repo, sourceRef: source, targetRef: 'main', reason: `preflight ${source}` });
          await card.getByText(`preflight ${source}`, { exact: true }).waitFor({ timeout: 30_000 });
          await card.getByText(summary, { exact: true }).waitFor({ timeout: 30_000 });
          if (source === 'conflicting') {
            const shown = await card.locator('li').allInnerTexts();
            const listed = shown.map((text) => text.trim().replace(/^- /, '')).filter((text) => /^c\d\.txt$/.test(text));
            assert.equal(listed.length, 5);
            assert.ok(
              listed.every((path) => conflicted.paths.includes(path)),
              listed.join(', '),
            );
            await card.getByText('2 more files not shown.', { exact: true }).waitFor();
            await page.screenshot({ path: `${shots}/preflight-conflicts.png` });
          }
          await card.getByRole('button', { name: 'Reject' }).click();
          assert.equal((await answer).status, 'rejected');
          await card.waitFor({ state: 'detached', timeout: 30_000 });
        }
        assert.equal(relay.git(repo, ['rev-parse', 'HEAD']).trim(), head, 'the preflight changed nothing');
        assert.equal(relay.git(repo, ['status', '--porcelain']), '');
      } finally {
        await agent.close();
      }
    },
  );

  nodeIt(
    "MCP audit: a read by the agent shows in the top bar for five minutes of the page's clock, then goes",
    { skip: agentSkip, timeout: TEST_LIMIT_MS },
    async () => {
      const repo = tidyRepo('audit');
      // The page's clock runs from now, and the test moves it on.
      const storage = { 'ostrel-recents': JSON.stringify({ repos: [{ id: repo, path: repo, name: basename(repo), lastOpened: 1 }] }) };
      const { page } = await stack.openPage({ storage }, ({ page: opening }) => opening.clock.install());
      await page.goto(`${stack.origin}/`);
      await page.getByTestId('top-bar').waitFor();
      await openRecent(page, repo);

      const agent = await startAgent();
      try {
        await agent.readStatus(repo);
      } finally {
        await agent.close();
      }
      const runtime = await relay.call('rpc_agent_mcp_get_runtime', {});
      const read = runtime.auditEvents.find((event) => event.tool === 'repo.status' && event.sidecarReadOnly === true);
      assert.ok(read, JSON.stringify(runtime.auditEvents));

      // Agent Control reads the runtime; the indicator shows the audit style.
      await page.getByRole('button', { name: 'Operations', exact: true }).click();
      await page.getByTestId('side-panel').getByText('Agent Control', { exact: true }).click();
      const indicator = page.getByTestId('agent-indicator');
      await indicator.waitFor({ timeout: 30_000 });
      assert.equal(await indicator.getAttribute('data-style'), 'audit');
      assert.match(await indicator.getAttribute('title'), /^Recent MCP sidecar audit: repo\.status success in /);
      await page.screenshot({ path: `${shots}/agent-indicator-audit.png` });

      const pageNow = () => page.evaluate(() => Date.now());
      await page.clock.fastForward(read.timestamp + 299_000 - (await pageNow()));
      await settled(page);
      assert.equal(await indicator.getAttribute('data-style'), 'audit', 'still shown at 299 s');
      await page.clock.fastForward(2_000);
      await indicator.waitFor({ state: 'detached', timeout: 60_000 });
      assert.ok((await pageNow()) - read.timestamp > 300_000);
    },
  );

  it('push: force with lease after a rewrite lands as git lists it; a closed port opens the network recovery', async () => {
    const bare = relay.tempDir('push-remote');
    relay.git(bare, ['init', '-q', '--bare', '-b', 'main']);
    const repo = tidyRepo('push', { 'a.txt': 'a\n' });
    relay.git(repo, ['remote', 'add', 'origin', `file://${bare}`]);
    relay.git(repo, ['push', '-q', '-u', 'origin', 'main']);
    writeFiles(repo, { 'a.txt': 'rewritten\n' });
    relay.git(repo, ['commit', '-q', '--amend', '-am', 'rewritten']);
    const remoteMain = () => relay.git(repo, ['ls-remote', `file://${bare}`, 'refs/heads/main']).split('\t')[0];
    const before = remoteMain();
    const head = relay.git(repo, ['rev-parse', 'HEAD']).trim();
    assert.notEqual(before, head);

    const page = await openApp([repo]);
    await openRecent(page, repo);
    const options = page.getByRole('button', { name: 'Open push options for remote, branch, tags, upstream and force-with-lease.' });
    await options.click();
    // The transport test with no account bound to the remote: the command's refusal, shown as it came.
    await page.getByTestId('push-transport-test').click();
    const transport = page.getByTestId('push-transport-status');
    const refusal = await eventually(
      () => transport.textContent(),
      (text) => !/^Testing/.test(text ?? ''),
      30_000,
    );
    assert.equal(refusal, 'No linked account is configured for remote origin.');
    await page.getByTestId('push-force').check();
    await page.screenshot({ path: `${shots}/push-force.png` });
    await page.getByTestId('push-confirm').click();
    await page.getByTestId('push-confirm').waitFor({ state: 'detached', timeout: 30_000 });
    assert.equal(remoteMain(), head);

    // The remote behind a closed loopback port: the push fails into the network recovery.
    relay.git(repo, ['remote', 'set-url', 'origin', `http://127.0.0.1:${await freePort()}/repo.git`]);
    writeFiles(repo, { 'b.txt': 'b\n' });
    relay.git(repo, ['add', '--', 'b.txt']);
    relay.git(repo, ['commit', '-qm', 'unreachable']);
    await options.click();
    await page.getByTestId('push-confirm').click();
    await page.getByText('Git could not complete the network operation because the remote host or connection was unavailable.').waitFor({ timeout: 30_000 });
    await page.screenshot({ path: `${shots}/push-network-recovery.png` });
    assert.equal(remoteMain(), head, 'nothing arrived');
  });
});
