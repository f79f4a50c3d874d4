// The window frame in headless Chromium on ui/dist: modes, side panel resizing, window operations
// through the shell's names, context menus, workspace tabs, the command palette, agent proposal
// cards and the guidance dialogs, with a scripted bridge standing in for the application.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, browserSuite, eventually, settled } from './browser.mjs';
import { callsNamed, clearCalls, emitEvent, installScriptedBridge, releaseHeld, setAnswer } from './frameBridge.mjs';

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/frame', import.meta.url));
mkdirSync(shots, { recursive: true });
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

const suite = browserSuite({ app: dist });

const layout = (state) => JSON.stringify({ state, version: 0 });

async function start({ answers = {}, storage, colorScheme = 'light', query = '', viewport } = {}) {
  const session = await suite.open({ storage, colorScheme, viewport });
  await installScriptedBridge(session.page, { mcp_pending_agent_proposals: [], ...answers });
  await session.page.goto(`${suite.app.origin}/${query}`);
  await session.page.getByTestId('top-bar').waitFor();
  return session;
}

const MODES = [
  ['Workspace', 'code'],
  ['Review', 'review'],
  ['Operations', 'ops'],
  ['Security', 'security'],
  ['Fleet Radar', 'fleet'],
  ['Settings', 'settings'],
];

describe('frame', () => {
  it('switches between the six modes in order, in light and dark', async () => {
    for (const scheme of ['light', 'dark']) {
      const { page } = await start({ colorScheme: scheme });
      const order = await page.locator('button[data-mode]').evaluateAll((buttons) => buttons.map((button) => button.dataset.mode));
      assert.deepEqual(
        order,
        MODES.map(([, mode]) => mode),
      );
      assert.equal(await page.getByTestId('layout-preset').innerText(), 'Balanced');
      for (const [label, mode] of MODES) {
        await page.getByRole('button', { name: label, exact: true }).click();
        await page.locator(`[data-stage="${mode === 'ops' ? 'operations' : mode}"]`).waitFor({ state: 'attached' });
        assert.equal(await page.locator('[data-testid="side-panel"] h2').innerText(), label);
        await page.screenshot({ path: `${shots}/mode-${mode}-${scheme}.png` });
      }
      // Switching modes is not a layout change.
      assert.equal(await page.getByTestId('layout-preset').innerText(), 'Balanced');
    }
  });

  it('choosing the active mode with the panel hidden only shows the panel', async () => {
    const { page } = await start();
    await page.getByRole('button', { name: 'Close side panel' }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid="side-panel"]').getBoundingClientRect().width === 0);
    await page.getByRole('button', { name: 'Workspace', exact: true }).click();
    await page.getByRole('button', { name: 'Close side panel' }).waitFor();
    await page.locator('[data-stage="code"]').waitFor({ state: 'attached' });
  });

  it('resizes the side panel between 200 and 600 px and then reads "Custom"', async () => {
    const { page } = await start();
    assert.equal(await page.getByTestId('layout-preset').innerText(), 'Balanced');
    const width = () => page.getByTestId('side-panel').evaluate((panel) => Math.round(panel.getBoundingClientRect().width));
    assert.equal(await width(), 300);
    const handle = await page.getByTestId('side-panel-resize').boundingBox();
    const y = handle.y + 200;
    await page.mouse.move(handle.x + 2, y);
    await page.mouse.down();
    await page.mouse.move(handle.x + 502, y, { steps: 5 });
    await page.mouse.up();
    assert.equal(await eventually(width, (value) => value === 600), 600);
    const again = await page.getByTestId('side-panel-resize').boundingBox();
    await page.mouse.move(again.x + 2, y);
    await page.mouse.down();
    await page.mouse.move(0, y, { steps: 5 });
    await page.mouse.up();
    assert.equal(await eventually(width, (value) => value === 200), 200);
    assert.equal(await page.getByTestId('layout-preset').innerText(), 'Custom');
  });

  it('drags the window from empty bar space only, and calls the window operations by their shell names', async () => {
    const { page } = await start({
      // The stored active tab reopens its repository as the page starts.
      answers: {
        rpc_repo_open: { repo_id: 'ra', head: 'refs/heads/main', remotes: [] },
        subscribe_status: null,
        subscribe_history: null,
        subscribe_proposed_actions: null,
      },
      storage: {
        'repo-tabs-storage': JSON.stringify({ tabs: [{ id: '/repos/a', path: '/repos/a', name: 'alpha' }], activeTabId: '/repos/a', tabSignals: {} }),
      },
    });
    const bar = await page.getByTestId('top-bar').boundingBox();
    await clearCalls(page);
    await page.mouse.click(bar.x + bar.width * 0.55, bar.y + 10);
    assert.equal((await callsNamed(page, 'shell:start_dragging')).length, 1);
    // Each with what it opens: Escape must reach that, not come before it (the palette's code
    // loads on first use), or it stays open over the buttons below.
    for (const [target, opened] of [
      [page.getByRole('tab', { name: 'Open repository tab alpha' }), null],
      [page.getByTestId('layout-button'), page.getByTestId('layout-menu')],
      [page.getByTestId('palette-button'), page.getByTestId('command-palette')],
    ]) {
      await clearCalls(page);
      await target.click();
      assert.deepEqual(await callsNamed(page, 'shell:start_dragging'), []);
      await opened?.waitFor();
      await page.keyboard.press('Escape');
      await opened?.waitFor({ state: 'detached' });
    }
    assert.equal((await page.locator('[data-ostrel-drag-region]').count()) >= 1, true);
    await clearCalls(page);
    await page.getByRole('button', { name: 'Minimize window' }).click();
    await page.getByRole('button', { name: 'Maximize or restore window' }).click();
    await setAnswer(page, 'shell:close', { reject: 'not permitted' });
    await page.getByRole('button', { name: 'Close window' }).click();
    assert.deepEqual(
      (await callsNamed(page, 'shell:')).map((call) => call.name),
      ['shell:minimize', 'shell:toggle_maximize', 'shell:close'],
    );
    assert.equal(await page.getByRole('button', { name: 'Close window' }).isEnabled(), true);
  });

  it('keeps the webview menu for text fields only', async () => {
    const { page } = await start();
    await page.keyboard.press('Control+k');
    const field = page.getByPlaceholder('Type a command or search...');
    await field.waitFor();
    const prevented = (locator) =>
      locator.evaluate((element) => {
        const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
        element.dispatchEvent(event);
        return event.defaultPrevented;
      });
    assert.equal(await prevented(field), false);
    assert.equal(await prevented(page.locator('[data-testid="side-panel"] h2')), true);
  });

  it('shows the layout menu and applies a preset', async () => {
    const { page } = await start();
    await page.getByTestId('layout-button').click();
    await page.getByTestId('layout-menu').waitFor();
    await page.screenshot({ path: `${shots}/layout-menu.png` });
    await page.getByRole('menuitemradio', { name: /^Graph/ }).click();
    assert.equal(await page.getByTestId('layout-preset').innerText(), 'Graph');
    await page.getByTestId('layout-menu').waitFor({ state: 'detached' });
  });

  it('draws right to left under ?locale=ar', async () => {
    const { page } = await start({ query: '?locale=ar' });
    await page.locator('[data-stage="code"]').waitFor({ state: 'attached' });
    assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
    await page.screenshot({ path: `${shots}/locale-ar.png` });
  });
});

const signals = {
  '/repos/a': { dirty: false, changeCount: 0, ahead: 0, behind: 0, changedSinceSeen: false },
  '/repos/b': { dirty: true, changeCount: 0, submoduleDirtyCount: 2, ahead: 0, behind: 0, hasUpstream: false, changedSinceSeen: false },
  '/repos/c': {
    dirty: true,
    changeCount: 5,
    ahead: 2,
    behind: 1,
    hasUpstream: true,
    changedSinceSeen: false,
    checkpointAvailable: true,
    checkpointCanUndo: true,
    checkpointOperation: 'merge',
  },
  '/repos/d': { dirty: false, changeCount: 0, ahead: 0, behind: 0, hasUpstream: true, changedSinceSeen: true },
};
const tabsStorage = JSON.stringify({
  tabs: ['a', 'b', 'c', 'd'].map((id) => ({ id: `/repos/${id}`, path: `/repos/${id}`, name: id })),
  activeTabId: '/repos/a',
  tabSignals: signals,
});

describe('workspace tabs', () => {
  it('shows the stored signals and moves with arrows, Home and End', async () => {
    const { page } = await start({ storage: { 'repo-tabs-storage': tabsStorage, 'ostrel-layout': layout({ inactiveTabSignalsEnabled: false }) } });
    const badge = (name, kind) =>
      page
        .getByRole('tab', { name: `Open repository tab ${name}` })
        .locator(`[data-signal="${kind}"]`)
        .innerText();
    assert.equal(await badge('b', 'local'), '2 sm');
    assert.equal(await badge('b', 'remote'), 'pub');
    assert.equal(await badge('c', 'local'), '5 chg');
    assert.equal(await badge('c', 'remote'), '+2/-1');
    assert.equal(await badge('c', 'recovery'), 'undo');
    assert.equal(await badge('d', 'local'), 'new');
    assert.equal(
      await page.getByRole('tab', { name: 'Open repository tab c' }).getAttribute('title'),
      'c: 5 local changes | +2/-1 vs upstream; fetch and reconcile divergence | undo available for merge',
    );
    await page.screenshot({ path: `${shots}/tabs.png`, clip: { x: 0, y: 0, width: 1280, height: 60 } });
  });

  it('keys move between tabs while the repositories left still list their submodules: the page stays, focus on the tab', async () => {
    const opened = (repoId) => ({ repo_id: repoId, head: 'refs/heads/main', remotes: [] });
    const dirty = (count) => Array.from({ length: count }, (_, index) => ({ name: `lib${index}`, path: `lib${index}`, head_oid: 'abc', is_dirty: true }));
    const { page } = await start({
      answers: {
        subscribe_status: null,
        subscribe_history: null,
        subscribe_proposed_actions: null,
        rpc_repo_open: { byPath: { '/repos/a': opened('ra'), '/repos/b': opened('rb') } },
        rpc_list_submodules: { hold: true },
      },
      storage: {
        'repo-tabs-storage': JSON.stringify({
          tabs: ['a', 'b'].map((id) => ({ id: `/repos/${id}`, path: `/repos/${id}`, name: id })),
          activeTabId: '/repos/a',
          tabSignals: {},
        }),
        'ostrel-layout': layout({ inactiveTabSignalsEnabled: false }),
      },
    });
    const tab = (name) => page.getByRole('tab', { name: `Open repository tab ${name}`, exact: true });
    const shown = (name) => tab(name).and(page.locator('[aria-selected="true"]')).waitFor();
    const listing = (repoId) =>
      page.waitForFunction((id) => window.__held.some((call) => call.name === 'rpc_list_submodules' && call.args.repoId === id), repoId);
    // Each repository's submodule list is slow to answer, and the keys come before it: b, a, b, a.
    await tab('b').click();
    await listing('rb');
    await page.keyboard.press('Home');
    await listing('ra');
    for (const [key, name] of [
      ['End', 'b'],
      ['Home', 'a'],
    ]) {
      await page.keyboard.press(key);
      await shown(name);
    }
    // b's answer arrives while a is shown, then a's.
    assert.ok((await releaseHeld(page, 'rpc_list_submodules', { repoId: 'rb' }, dirty(2))) > 0);
    assert.ok((await releaseHeld(page, 'rpc_list_submodules', { repoId: 'ra' }, dirty(1))) > 0);
    // The toolbar counts a's own (or the page fell).
    const aCount = page.getByTestId('repo-toolbar').getByTitle('1 submodule has uncommitted changes');
    await aCount.or(page.locator('#root > [role="alert"]')).waitFor();
    const fallen = await page.evaluate(() => document.querySelector('#root > [role="alert"]')?.textContent ?? null);
    assert.equal(fallen, null, 'the page fell to its error page');
    assert.equal(await aCount.count(), 1);
    const focused = await eventually(
      () => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.tagName),
      (label) => label === 'Open repository tab a',
    );
    assert.equal(focused, 'Open repository tab a', 'the focused element');
  });
});

const repoAnswers = {
  subscribe_status: null,
  subscribe_history: null,
  subscribe_proposed_actions: null,
  rpc_repo_open: { repo_id: 'r1', head: 'refs/heads/main', remotes: [{ name: 'origin', urls: ['https://me:tok@example.com/a.git'] }] },
  rpc_search_global: [
    { kind: 'file', title: 'README.md', subtitle: 'File', detail: null, key: 'file:README.md' },
    { kind: 'commit', title: 'Add readme', subtitle: 'Ada', detail: '0123456789abcdef', key: 'commit:0123456789abcdef' },
    { kind: 'branch', title: 'refs/heads/readme-fix', subtitle: 'Branch', detail: null, key: 'ref:refs/heads/readme-fix' },
  ],
  // The core lists the branches whose full name holds the typed text, a page at a time.
  rpc_repo_list_branch_page: {
    branches: [{ full_ref: 'refs/heads/feature/login' }, { full_ref: 'refs/heads/Feat-2' }],
    next_cursor: '',
    total: 2,
  },
};

describe('command palette', () => {
  it('opens by Ctrl+K and "/" outside fields, types "/" in its field, searches and checks out', async () => {
    const { page } = await start({
      answers: repoAnswers,
      storage: { 'ostrel-recents': JSON.stringify({ repos: [{ id: '/repos/a', path: '/repos/a', name: 'alpha', lastOpened: 1 }] }) },
    });
    await page.locator('[data-stage="code"]').waitFor({ state: 'attached' });
    await page.keyboard.press('/');
    const field = page.getByPlaceholder('Type a command or search...');
    await field.waitFor();
    await page
      .getByText('Open a repository to search branches, files and commits.')
      .waitFor({ state: 'detached' })
      .catch(() => {});
    await field.press('/');
    assert.equal(await field.inputValue(), '/');
    await field.press('Control+k');
    await field.waitFor({ state: 'detached' });
    await page.keyboard.press('Control+k');
    await field.fill('alpha');
    await page.getByRole('option', { name: /alpha/ }).click();
    await field.waitFor({ state: 'detached' });
    assert.deepEqual(
      (await callsNamed(page, 'rpc_repo_open')).map((call) => call.args),
      [{ path: '/repos/a' }],
    );
    await page.getByRole('tab', { name: 'Open repository tab a' }).waitFor();

    await page.keyboard.press('Control+k');
    await field.fill('readme');
    await page.getByRole('option', { name: /README\.md/ }).waitFor();
    assert.equal((await callsNamed(page, 'rpc_search_global')).length, 1);
    await page.screenshot({ path: `${shots}/palette-results.png` });

    await field.fill('checkout feat');
    await page.getByRole('option', { name: /feature\/login/ }).waitFor();
    const names = await page.locator('[cmdk-group]').first().locator('[cmdk-item]').allInnerTexts();
    assert.deepEqual(
      names.map((text) => text.split('\n')[0]),
      ['feature/login', 'Feat-2'],
    );
    // The palette asks the core for every branch holding the text (the sidebar reads its own pages).
    assert.deepEqual(
      (await callsNamed(page, 'rpc_repo_list_branch_page')).filter((call) => call.args.query === 'feat').map((call) => call.args.scope),
      [3],
    );
    await page.screenshot({ path: `${shots}/palette-checkout.png` });
  });
});

const proposals = {
  merge: {
    previewId: 'm1',
    operationType: 'merge',
    sourceRef: 'feature',
    targetRef: 'main',
    agentId: 'agent-7',
    repoPath: '/repos/a',
    reason: 'Merge the finished feature.\nTests pass.',
    status: 'pending',
  },
  hard: {
    previewId: 'h1',
    operationType: 'reset',
    targetRef: 'HEAD~1',
    mode: 'hard',
    agentId: 'agent-7',
    repoPath: '/repos/a',
    reason: '<script>alert(1)</script> drop the bad commit',
    status: 'pending',
  },
  plan: {
    previewId: 'p1',
    operationType: 'plan',
    agentId: 'agent-7',
    repoPath: '/repos/a',
    reason: 'Clean up, then reset.',
    status: 'pending',
    steps: [
      { operationType: 'discard', paths: ['a.txt'] },
      { operationType: 'reset', targetRef: 'HEAD', mode: 'hard' },
    ],
  },
  interactive: {
    previewId: 'i1',
    operationType: 'rebase',
    currentRef: 'topic',
    ontoRef: 'main',
    interactive: true,
    agentId: 'agent-7',
    repoPath: '/repos/a',
    reason: 'Squash fixups.',
    status: 'pending',
  },
  other: {
    previewId: 'o1',
    operationType: 'reset',
    targetRef: 'HEAD~1',
    mode: 'soft',
    agentId: 'agent-7',
    repoPath: '/repos/b',
    reason: 'Undo in B.',
    status: 'pending',
  },
};

describe('agent proposal cards', () => {
  it('shows each card, needs the box for a hard reset, never approves an interactive rebase or another repository', async () => {
    const { page } = await start({
      answers: {
        ...repoAnswers,
        rpc_git_conflict_preflight: { status: 'conflicts', conflicting_paths: ['a', 'b', 'c', 'd', 'e', 'f', 'g'] },
        mcp_pending_agent_proposals: [],
      },
      storage: { 'ostrel-recents': JSON.stringify({ repos: [{ id: '/repos/a', path: '/repos/a', name: 'alpha', lastOpened: 1 }] }) },
    });
    await page.keyboard.press('Control+k');
    await page.getByRole('option', { name: /alpha/ }).click();
    await page.getByRole('tab', { name: 'Open repository tab a' }).waitFor();
    await setAnswer(page, 'mcp_pending_agent_proposals', Object.values(proposals));
    const card = page.getByTestId('agent-proposal-card');
    const approve = page.getByTestId('agent-approve');

    await card.and(page.locator('[data-operation="merge"]')).waitFor();
    await page.getByText('2 more files not shown.').waitFor();
    assert.equal(await approve.isEnabled(), true);
    await settled(page);
    await page.screenshot({ path: `${shots}/card-merge.png` });
    await page.getByRole('button', { name: 'Cancel' }).click();

    await card.and(page.locator('[data-operation="reset"]')).waitFor();
    assert.equal(await page.getByTestId('agent-reason').innerText(), '<script>alert(1)</script> drop the bad commit');
    assert.equal(await approve.isEnabled(), false);
    await page.getByTestId('agent-acknowledge').check();
    assert.equal(await approve.isEnabled(), true);
    await settled(page);
    await page.screenshot({ path: `${shots}/card-hard-reset.png` });
    await page.keyboard.press('Escape');

    await card.and(page.locator('[data-operation="plan"]')).waitFor();
    await page.getByText('This plan contains destructive steps (discard, hard reset).', { exact: false }).waitFor();
    assert.equal(await approve.isEnabled(), false);
    await settled(page);
    await page.screenshot({ path: `${shots}/card-plan.png` });
    await page.getByRole('button', { name: 'Cancel' }).click();

    await card.and(page.locator('[data-operation="rebase"]')).waitFor();
    assert.equal(await approve.isEnabled(), false);
    await settled(page);
    await page.screenshot({ path: `${shots}/card-interactive-rebase.png` });
    await page.getByRole('button', { name: 'Cancel' }).click();

    await page.getByText('This proposal is for /repos/b, which is not the repository open in Ostrel.', { exact: false }).waitFor();
    assert.equal(await approve.isEnabled(), false);
    await settled(page);
    await page.screenshot({ path: `${shots}/card-other-repository.png` });
    await clearCalls(page);
    await setAnswer(page, 'mcp_reject_agent_proposal', null);
    await page.getByRole('button', { name: 'Reject' }).click();
    await setAnswer(
      page,
      'mcp_pending_agent_proposals',
      Object.values(proposals).filter((proposal) => proposal.previewId !== 'o1'),
    );
    await card.waitFor({ state: 'detached' });
    const rejected = await callsNamed(page, 'mcp_reject_agent_proposal');
    assert.deepEqual(
      rejected.map((call) => call.args.previewId),
      ['o1'],
    );
    // The cancelled cards stay hidden while they are pending: two more polls have answered them.
    const polled = (await callsNamed(page, 'mcp_pending_agent_proposals')).length;
    await page.waitForFunction((count) => window.__bridgeCalls.filter((call) => call.name === 'mcp_pending_agent_proposals').length >= count + 2, polled);
    await settled(page);
    assert.equal(await card.count(), 0);
  });
});

describe('repository guidance', () => {
  it('opens by itself, runs the action as shown, shows its output, and stays hidden after dismiss', async () => {
    const action = {
      name: 'Track <b>media</b> with LFS',
      category: 'git-lfs',
      severity: 'medium',
      description: 'Large files\nshould use LFS.',
      run: 'git lfs track "*.psd"',
      primaryLabel: 'Track now',
    };
    const { page } = await start({
      answers: { ...repoAnswers, subscribe_proposed_actions: null, rpc_run_proposed_action: { success: true, stdout: 'Tracking "*.psd"', stderr: '' } },
      storage: { 'ostrel-recents': JSON.stringify({ repos: [{ id: '/repos/a', path: '/repos/a', name: 'alpha', lastOpened: 1 }] }) },
    });
    await page.keyboard.press('Control+k');
    await page.getByRole('option', { name: /alpha/ }).click();
    await page.getByRole('tab', { name: 'Open repository tab a' }).waitFor();
    await page.waitForFunction(() => window.__listeners['proposed_actions:update']?.size > 0);
    await emitEvent(page, 'proposed_actions:update', { repoId: 'r1', actions: [action] });
    await page.getByRole('heading', { name: 'Environment Changes Detected' }).waitFor();
    assert.equal(await page.getByText('Track <b>media</b> with LFS').count(), 1);
    await page.screenshot({ path: `${shots}/guidance.png` });
    await page.getByRole('button', { name: 'Track now' }).click();
    const runs = await callsNamed(page, 'rpc_run_proposed_action');
    assert.equal(runs[0].args.run, 'git lfs track "*.psd"');
    await page.getByTestId('command-stdout').waitFor();
    await page.screenshot({ path: `${shots}/command-output.png` });
    await page.getByRole('button', { name: 'Close', exact: true }).click();
    await page.getByTestId('command-stdout').waitFor({ state: 'detached' });
    await emitEvent(page, 'proposed_actions:update', { repoId: 'r1', actions: [{ ...action, name: 'Second follow-up' }] });
    await page.getByRole('heading', { name: 'Environment Changes Detected' }).waitFor();
    await page.getByRole('button', { name: 'Dismiss', exact: true }).click();
    await page.getByRole('heading', { name: 'Environment Changes Detected' }).waitFor({ state: 'detached' });
    await emitEvent(page, 'proposed_actions:update', { repoId: 'r1', actions: [{ ...action, name: 'Second follow-up' }] });
    await settled(page);
    assert.equal(await page.getByRole('heading', { name: 'Environment Changes Detected' }).count(), 0);
  });
  it('"Review" opens the hygiene dialog for the repository; markup in the files stays text', async () => {
    const file = (content) => ({ exists: !!content, path: content ? '/repos/a/.gitignore' : '', content, suggested_lines: ['<img src=x onerror=alert(1)>'] });
    const { page } = await start({
      answers: { ...repoAnswers, rpc_repo_hygiene_get: { gitignore: file('<b>dist</b>/\n'), gitattributes: file(''), detected_stacks: ['node'] } },
      storage: { 'ostrel-recents': JSON.stringify({ repos: [{ id: '/repos/a', path: '/repos/a', name: 'alpha', lastOpened: 1 }] }) },
    });
    await page.keyboard.press('Control+k');
    await page.getByRole('option', { name: /alpha/ }).click();
    await page.getByRole('tab', { name: 'Open repository tab a' }).waitFor();
    await page.waitForFunction(() => window.__listeners['proposed_actions:update']?.size > 0);
    await emitEvent(page, 'proposed_actions:update', {
      repoId: 'r1',
      actions: [{ name: 'Add a baseline', category: 'repo-hygiene', severity: 'info', description: 'd', run: '', guideOnly: true }],
    });
    // A guide-only suggestion waits in a quiet notice instead of opening a dialog over the work.
    await page.getByTestId('guidance-notice').getByText('Add a baseline').waitFor();
    assert.equal(await page.getByRole('heading', { name: 'Environment Changes Detected' }).count(), 0);
    await page.getByTestId('guidance-notice').getByRole('button', { name: 'Review' }).click();
    await page.getByTestId('guidance-action').getByRole('button', { name: 'Review' }).click();
    await page.getByTestId('hygiene-dialog').waitFor();
    await page.getByText('Publish ready', { exact: true }).waitFor();
    await page.getByText('Recommended', { exact: true }).first().waitFor();
    assert.equal(await page.getByRole('textbox', { name: '.gitignore Editable contents' }).inputValue(), '<b>dist</b>/\n');
    assert.equal(await page.getByText('<img src=x onerror=alert(1)>').count(), 2);
    await page.screenshot({ path: `${shots}/hygiene.png`, fullPage: true });
  });
});
