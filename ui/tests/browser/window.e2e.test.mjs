// The frame in the real window: `ostrel-app` under Xvfb with openbox, driven by xdotool and read
// through the window manager (xprop, xdotool). The page's minimise, maximise and close buttons
// reach the window; pressing on empty top-bar space moves it, pressing on a tab does not.
// Where to click comes from the same page laid out in Chromium at the window's size. Another
// Ostrel instance runs beside it on the default addresses all along; what the page was answered
// comes from the development build's call log, pixels tell only that the window drew or moved.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, realpathSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { after, afterEach, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, launchBrowser, openPage } from './browser.mjs';
import { appProgram, desktopMissing, startApp, startDisplay, startOtherInstance } from './desktop.mjs';
import { installScriptedBridge } from './frameBridge.mjs';
import { freePort } from './relay.mjs';
import { startPageServer } from './server.mjs';

const skip = desktopMissing() ?? false;
if (skip) console.log(`# ${skip}`);

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/window', import.meta.url));
mkdirSync(shots, { recursive: true });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const centre = (box) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });

function git(cwd, args) {
  const result = spawnSync('git', ['-C', cwd, '-c', 'user.name=Window Tester', '-c', 'user.email=window@example.com', ...args], { encoding: 'utf8' });
  assert.equal(result.status, 0, result.stderr);
  return result.stdout;
}

/** A repository with a published main, so opening it asks for nothing. */
function publishedRepo(root, name) {
  const bare = join(root, `${name}-remote.git`);
  const repo = join(root, name);
  mkdirSync(repo);
  spawnSync('git', ['init', '-q', '--bare', '-b', 'main', bare]);
  git(repo, ['init', '-q', '-b', 'main']);
  writeFileSync(join(repo, '.gitignore'), '*.tmp\n');
  writeFileSync(join(repo, '.gitattributes'), '* text=auto\n');
  writeFileSync(join(repo, 'README.md'), 'window\n');
  git(repo, ['add', '-A']);
  git(repo, ['commit', '-qm', 'first']);
  git(repo, ['remote', 'add', 'origin', `file://${bare}`]);
  git(repo, ['push', '-q', '-u', 'origin', 'main']);
  return repo;
}

/**
 * Where the frame's targets sit at a given window size: the page in Chromium at that viewport,
 * with one open tab named `tabName` and the repository trigger showing that name as it does once
 * the repository is open.
 */
async function measure(size, tabName) {
  const browser = await launchBrowser();
  const pages = await startPageServer(dist);
  try {
    const storage = { 'repo-tabs-storage': JSON.stringify({ tabs: [{ id: '/w', path: '/w', name: tabName }], activeTabId: '/w', tabSignals: {} }) };
    const { page } = await openPage(browser, { storage, viewport: size });
    // The stored active tab reopens its repository as the page starts: that open is kept waiting.
    await installScriptedBridge(page, { mcp_pending_agent_proposals: [], rpc_repo_open: { hold: true } });
    await page.goto(`${pages.origin}/`);
    await page.getByTestId('top-bar').waitFor();
    const box = async (locator) => locator.boundingBox();
    const trigger = page.getByTestId('repo-picker-trigger');
    await trigger.click();
    const pickerPath = await box(page.getByTestId('picker-path'));
    // The dialog focuses its first control itself; the path field is this many Tab presses on.
    await page.waitForFunction(() => document.activeElement?.closest('[role="dialog"]'));
    let tabsToPath = 0;
    while (!(await page.evaluate(() => document.activeElement?.getAttribute('data-testid') === 'picker-path'))) {
      if (++tabsToPath > 30) throw new Error('the path field is not reached by Tab');
      await page.keyboard.press('Tab');
    }
    await page.keyboard.press('Escape');
    await page.getByTestId('picker-path').waitFor({ state: 'detached' });
    await trigger.locator('span').evaluate((label, name) => (label.textContent = name), tabName);
    const bar = await box(page.getByTestId('top-bar'));
    const found = {
      trigger: centre(await box(trigger)),
      pickerPath: centre(pickerPath),
      tabsToPath,
      tab: centre(await box(page.getByRole('tab', { name: `Open repository tab ${tabName}`, exact: true }))),
      emptyBar: { x: bar.x + bar.width * 0.55, y: bar.y + 10 },
    };
    // The window buttons hold on to the right edge whatever the width.
    for (const [key, name] of [
      ['minimize', 'Minimize window'],
      ['maximize', 'Maximize or restore window'],
      ['close', 'Close window'],
    ]) {
      const { x, y } = centre(await box(page.getByRole('button', { name, exact: true })));
      found[key] = { fromRight: size.width - x, y };
    }
    assert.equal((await page.locator('[data-ostrel-drag-region]').count()) >= 1, true);
    return found;
  } finally {
    await browser.close();
    await pages.close();
  }
}

/** Where the About section's updater buttons sit at a given window size (the page in Chromium). */
async function measureUpdater(size) {
  const browser = await launchBrowser();
  const pages = await startPageServer(dist);
  try {
    const { page } = await openPage(browser, { viewport: size });
    await installScriptedBridge(page, { mcp_pending_agent_proposals: [] });
    await page.goto(`${pages.origin}/`);
    await page.getByTestId('top-bar').waitFor();
    const settings = centre(await page.getByRole('button', { name: 'Settings', exact: true }).boundingBox());
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    const aboutButton = page.getByTestId('side-panel').getByRole('button', { name: 'About', exact: true });
    // The label's own place, not the button's middle: the wide button is blank there, as the panel
    // it replaces may be, so only the label tells that the sections are drawn.
    const about = await aboutButton.evaluate((button) => {
      const range = document.createRange();
      range.selectNodeContents(button);
      const box = range.getBoundingClientRect();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    });
    await aboutButton.click();
    const panel = page.getByTestId('settings-updater');
    await panel.waitFor();
    // Text runs a little taller in the window's engine, so the buttons further down are reached by
    // keyboard from the About entry: the number of Tab presses to each.
    const tabsTo = async (name) => {
      await aboutButton.focus();
      for (let presses = 1; presses <= 60; presses += 1) {
        await page.keyboard.press('Tab');
        if (await page.evaluate((label) => document.activeElement?.textContent?.trim() === label, name)) return presses;
      }
      throw new Error(`${name} is not reached by Tab`);
    };
    return { settings, about, check: await tabsTo('Check signed desktop update'), install: await tabsTo('Install signed update') };
  } finally {
    await browser.close();
    await pages.close();
  }
}

/** A folder's entries (not below it) with size and modification time, and the program's digest. */
function folderPrint(folder) {
  const entries = readdirSync(folder)
    .sort()
    .map((name) => {
      const info = statSync(join(folder, name));
      return `${name} ${info.isDirectory() ? 'dir' : info.size} ${info.mtimeMs}`;
    });
  return [
    ...entries,
    createHash('sha256')
      .update(readFileSync(join(folder, 'ostrel-app')))
      .digest('hex'),
  ];
}

/** A loopback update feed on `port`, recording every request. */
async function startUpdateServer(routes, port) {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    const route = routes[request.url] ?? Object.entries(routes).find(([prefix]) => prefix.endsWith('*') && request.url.startsWith(prefix.slice(0, -1)))?.[1];
    if (!route) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': route.type, 'Content-Length': route.body.length }).end(route.body);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return { requests, close: () => new Promise((resolve) => server.close(resolve)) };
}

/**
 * Holds the development build's default feed port as another program on this machine might (an
 * earlier run, a second suite). When something holds it already, that holder stands in and only
 * what reaches this one is recorded.
 */
async function holdDefaultFeedPort() {
  try {
    return await startUpdateServer({}, 14550);
  } catch (error) {
    if (error.code !== 'EADDRINUSE') throw error;
    return { requests: [], close: async () => {} };
  }
}

describe('the frame in the real window', { skip }, () => {
  let display;
  let app;
  let work;
  let other;
  before(async () => {
    work = realpathSync(mkdtempSync(join(tmpdir(), 'ow-')));
    other = await startOtherInstance();
    display = await startDisplay();
  });
  afterEach(async () => {
    await app?.close();
    app = null;
  });
  after(async () => {
    await display?.close();
    await other?.close();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  it('moves by empty bar space, not by a tab; minimises, maximises, restores and closes from the page', { timeout: TEST_LIMIT_MS }, async () => {
    const repo = publishedRepo(work, 'window-repo');
    app = await startApp(display);
    const start = app.geometry();
    const at = await measure({ width: start.width, height: start.height }, basename(repo));
    const button = (key, width) => ({ x: width - at[key].fromRight, y: at[key].y });

    // The page has drawn once the bar holds more than a few colours.
    await app.until(() => new Set(app.pixels(0, Math.round(at.tab.y), start.width, 1)).size > 3, 60_000, 'the page to draw');

    // Open the repository through the picker, as a person would.
    const row = (x) => app.pixels(Math.round(x) - 20, Math.round(at.tab.y), 40, 1).join();
    const emptyBefore = row(at.emptyBar.x);
    const tabBefore = row(at.tab.x);
    // The picker is open once the place of its path field reads differently (no fixed wait).
    const pathBefore = app.strip(at.pickerPath.x, at.pickerPath.y);
    app.click(at.trigger.x, at.trigger.y);
    await app.until(() => app.strip(at.pickerPath.x, at.pickerPath.y) !== pathBefore, 60_000, 'the repository picker');
    // Keys only from here: the window hands a click to the page on its own queue, so keys typed
    // right after a click on the field could reach the page before it, and the path lose its "/".
    for (let press = 0; press < at.tabsToPath; press += 1) app.key('Tab');
    app.type(repo);
    app.key('Return');
    // The page says whether the repository opened; a refusal fails here with its text.
    const opened = await app.answered('rpc_repo_open', 60_000);
    assert.equal(opened.error, undefined, `the page was told: ${app.refused()}`);
    // The tab has drawn once the picker's shade has left the bar and its place reads differently.
    await app.until(
      () => row(at.emptyBar.x) === emptyBefore && row(at.tab.x) !== tabBefore,
      30_000,
      () => `the tab to draw (the page was told: ${app.refused()})`,
    );
    await sleep(1500);
    app.shot(`${shots}/real-window.png`);

    // Pressing on the tab and moving does not move the window.
    await app.drag(at.tab.x, at.tab.y, 120, 80);
    await sleep(500);
    assert.deepEqual(app.geometry(), start, 'a tab drag leaves the window where it was');

    // Pressing on empty bar space does.
    await app.drag(at.emptyBar.x, at.emptyBar.y, 120, 80);
    const moved = await app.until(
      () => {
        const now = app.geometry();
        return now.x !== start.x || now.y !== start.y ? now : null;
      },
      10_000,
      'the window to move',
    );
    assert.deepEqual(moved, { ...start, x: start.x + 120, y: start.y + 80 });

    // Maximise, then restore, through the page's button.
    const maximised = (state) => state.includes('_NET_WM_STATE_MAXIMIZED_VERT') && state.includes('_NET_WM_STATE_MAXIMIZED_HORZ');
    let target = button('maximize', moved.width);
    app.click(target.x, target.y);
    await app.until(() => maximised(app.state()), 10_000, 'maximised');
    const full = await app.until(
      () => {
        const now = app.geometry();
        return now.width === 1600 && now.height === 1000 ? now : null;
      },
      10_000,
      'the full screen size',
    );
    app.shot(`${shots}/real-window-maximised.png`);
    target = button('maximize', full.width);
    app.click(target.x, target.y);
    await app.until(() => !maximised(app.state()), 10_000, 'restored');
    const restored = await app.until(
      () => {
        const now = app.geometry();
        return now.width === start.width ? now : null;
      },
      10_000,
      'the former size',
    );
    assert.deepEqual(restored, moved);

    // Minimise; the window manager brings it back.
    target = button('minimize', restored.width);
    app.click(target.x, target.y);
    await app.until(() => app.state().includes('_NET_WM_STATE_HIDDEN'), 10_000, 'minimised');
    display.run('wmctrl', ['-i', '-a', app.id]);
    await app.until(() => !app.state().includes('_NET_WM_STATE_HIDDEN'), 10_000, 'shown again');
    await sleep(500);

    // Close ends the application normally.
    target = button('close', restored.width);
    app.click(target.x, target.y);
    const ended = await Promise.race([app.exited, sleep(30_000).then(() => 'still running')]);
    assert.deepEqual(ended, { code: 0, signal: null }, app.stderr());
  });
  it(
    'the signed updater in the real window: the check finds the release on the loopback feed; an install that fails verification leaves the installed copy alone',
    { timeout: TEST_LIMIT_MS },
    async () => {
      // A release archive signed with a key of this test's own, which the build does not trust.
      const fixture = join(work, 'release');
      mkdirSync(join(fixture, 'content', 'sidecars'), { recursive: true });
      writeFileSync(join(fixture, 'content', 'ostrel-app'), 'app 9.9.9\n', { mode: 0o755 });
      writeFileSync(join(fixture, 'content', 'sidecars', 'ostrel-gateway'), 'gateway 9.9.9\n', { mode: 0o755 });
      const archive = join(fixture, 'ostrel-9.9.9.tar');
      assert.equal(spawnSync('tar', ['--format=ustar', '-C', join(fixture, 'content'), '-cf', archive, '.']).status, 0);
      const key = spawnSync('minisign', ['-G', '-W', '-p', join(fixture, 'test.pub'), '-s', join(fixture, 'test.key')], { encoding: 'utf8' });
      assert.equal(key.status, 0, key.stderr);
      const signed = spawnSync('minisign', ['-S', '-s', join(fixture, 'test.key'), '-m', archive, '-x', `${archive}.minisig`], { encoding: 'utf8' });
      assert.equal(signed.status, 0, signed.stderr);
      // A feed of this run's own: the application is pointed at it, never at the shared default port.
      const feedPort = await freePort();
      const manifest = JSON.stringify({
        version: '9.9.9',
        date: '2026-12-01T00:00:00Z',
        notes: 'Fixes <b>nothing</b>',
        url: `http://127.0.0.1:${feedPort}/files/ostrel-9.9.9.tar`,
        signature: readFileSync(`${archive}.minisig`, 'utf8'),
      });
      const server = await startUpdateServer(
        {
          '/v1/desktop/linux/*': { type: 'application/json', body: Buffer.from(manifest) },
          '/files/ostrel-9.9.9.tar': { type: 'application/x-tar', body: readFileSync(archive) },
        },
        feedPort,
      );
      const defaultFeed = await holdDefaultFeedPort();
      const installed = dirname(appProgram());
      const before = folderPrint(installed);
      try {
        app = await startApp(display, { env: { OSTREL_DEV_UPDATE_PORT: String(feedPort) } });
        const size = app.geometry();
        const at = await measureUpdater({ width: size.width, height: size.height });
        await app.until(() => new Set(app.pixels(0, 20, size.width, 1)).size > 3, 60_000, 'the page to draw');

        // Each click is followed by waiting for the place it changes to read differently, not for a
        // fixed time that a busy machine overruns.
        const clickAndWait = async (point, what) => {
          const before = app.strip(point.x, point.y);
          app.click(point.x, point.y);
          await app.until(() => app.strip(point.x, point.y) !== before, 60_000, what);
        };
        const aboutBefore = app.strip(at.about.x, at.about.y);
        app.click(at.settings.x, at.settings.y);
        await app.until(() => app.strip(at.about.x, at.about.y) !== aboutBefore, 60_000, 'the settings sections');
        await clickAndWait(at.about, 'the About section');
        const press = (tabs) => {
          app.click(at.about.x, at.about.y);
          for (let count = 0; count < tabs; count += 1) app.key('Tab');
          app.key('Return');
        };
        // A key pressed while the page was still busy may be lost: the press is repeated until the
        // request arrives (a second check is harmless).
        const pressUntil = (tabs, arrived, what) => {
          let next = 0;
          return app.until(
            () => {
              const found = arrived();
              if (!found && Date.now() >= next) {
                press(tabs);
                next = Date.now() + 15_000;
              }
              return found;
            },
            90_000,
            what,
          );
        };
        // The running build asks the feed for releases newer than its own version, the one constant.
        const asked = await pressUntil(at.check, () => server.requests.find((url) => url.startsWith('/v1/desktop/linux/')), 'the manifest request');
        assert.match(asked, /^\/v1\/desktop\/linux\/[a-z0-9_]+\/0\.1\.0$/);
        await sleep(1500);
        app.shot(`${shots}/updater-checked.png`);

        await pressUntil(at.install, () => server.requests.includes('/files/ostrel-9.9.9.tar'), 'the archive download');
        await sleep(2000);
        app.shot(`${shots}/updater-refused.png`);
        assert.deepEqual(folderPrint(installed), before, 'the installed copy is unchanged');
        assert.deepEqual(defaultFeed.requests, [], 'nothing asked the default feed port');
      } catch (error) {
        app?.shot(`${shots}/updater-failure.png`);
        throw new Error(`${error.message}; requests: ${server.requests.join(', ')}`, { cause: error });
      } finally {
        await server.close();
        await defaultFeed.close();
      }
    },
  );
});
