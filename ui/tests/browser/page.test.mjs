// The built page in headless Chromium, served as the desktop window serves it.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, browserSuite, colour, eventually, settled } from './browser.mjs';
import { startPageServer } from './server.mjs';

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const harnessDist = fileURLToPath(new URL('../../build/harness', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/page', import.meta.url));

const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

assert.ok(existsSync(`${dist}/index.html`), 'ui/dist is missing: run scripts/build.sh (or npm run build in ui/) first');
const suite = browserSuite({ app: dist, harness: harnessDist }, { checkPageErrors: false });
const open = suite.open;

async function gotoHarness(page) {
  await page.goto(suite.harness.origin);
  await page.waitForFunction(() => document.body.dataset.harnessReady === 'true');
}

const rootState = (page) =>
  page.evaluate(() => ({
    theme: document.documentElement.getAttribute('data-theme'),
    dark: document.documentElement.classList.contains('dark'),
    dir: document.documentElement.dir,
  }));

describe('page start-up', () => {
  it('paints the stored theme before any module runs', async () => {
    const { page } = await open({ storage: { 'ostrel-layout': JSON.stringify({ state: { themeMode: 'nord' }, version: 0 }) } });
    await page.route('**/assets/*.js', (route) => route.abort());
    await page.goto(suite.app.origin);
    assert.deepEqual(await rootState(page), { theme: 'nord', dark: true, dir: '' });
  });

  it('takes the older theme key when the layout record does not parse', async () => {
    const { page } = await open({ storage: { 'ostrel-layout': '{broken', 'ostrel.theme': 'ocean' } });
    await page.route('**/assets/*.js', (route) => route.abort());
    await page.goto(suite.app.origin);
    assert.equal((await rootState(page)).theme, 'ocean');
  });

  it('follows a dark system preference without storage, with the dark tokens', async () => {
    const { page } = await open({ colorScheme: 'dark' });
    await page.goto(suite.app.origin);
    await page.locator('[data-stage="code"]').waitFor({ state: 'attached' });
    assert.deepEqual(await rootState(page), { theme: 'dark', dark: true, dir: 'ltr' });
    assert.equal(await colour(page, '--color-bg'), 'rgb(15, 23, 42)');
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(15, 23, 42)');
    await page.evaluate(() => document.documentElement.removeAttribute('data-theme'));
    assert.equal(await colour(page, '--color-surface'), 'rgb(17, 28, 51)');
  });

  it('starts right to left for ?locale=ar and keeps the stored choice', async () => {
    const { page } = await open({ storage: { 'ostrel.locale': 'de' } });
    await page.goto(`${suite.app.origin}/?locale=ar`);
    await page.locator('[data-stage="code"]').waitFor({ state: 'attached' });
    assert.equal((await rootState(page)).dir, 'rtl');
    assert.equal(await page.evaluate(() => localStorage.getItem('ostrel.locale')), 'de');
  });

  it('serves the page for unknown paths', async () => {
    const { page } = await open();
    const response = await page.goto(`${suite.app.origin}/settings/general`);
    assert.match(response.headers()['content-security-policy'], /script-src 'self' 'sha256-/);
    await page.locator('[data-stage="code"]').waitFor({ state: 'attached' });
  });

  for (const chunk of ['CodeStage', 'RootProviders']) {
    it(`shows "Application Error" when the ${chunk} chunk answers 404`, async () => {
      const path = [...suite.app.files].find((file) => file.startsWith(`/assets/${chunk}-`));
      const failing = await startPageServer(dist, { failing: new Set([path]) });
      try {
        const { page } = await open();
        await page.goto(failing.origin);
        await page.getByRole('heading', { name: 'Application Error' }).waitFor();
        assert.match(await page.locator('pre').innerText(), /Failed to fetch dynamically imported module|error loading dynamically imported module/i);
      } finally {
        await failing.close();
      }
    });
  }
});

describe('desktop bridge', () => {
  it('turns available when the bridge appears after a second', async () => {
    const { page } = await open({ bridgeDelayMs: 1000 });
    // The page's clock stands still until the test moves it, so "no bridge" is read before the
    // second has passed however slow the machine is.
    const now = Date.now();
    await page.clock.install({ time: now });
    await page.clock.pauseAt(now + 1000);
    await gotoHarness(page);
    assert.equal(await page.getByTestId('bridge').innerText(), 'no bridge');
    await page.clock.runFor(2000);
    await page.getByText('bridge available').waitFor();
  });

  it('keeps working when the bridge never appears', async () => {
    const { page, pageErrors } = await open();
    await page.clock.install();
    await gotoHarness(page);
    assert.equal(await page.getByTestId('bridge').innerText(), 'no bridge');
    await page.clock.runFor(13_000);
    assert.equal(await page.getByTestId('bridge').innerText(), 'no bridge');
    await page.evaluate(() => window.harness.toast('still here', 'info', 0));
    await page.getByText('still here').waitFor();
    assert.deepEqual(pageErrors, []);
  });
});

describe('dialogs', () => {
  it('closes only the top layer on Escape and gives focus back', async () => {
    const { page } = await open();
    await gotoHarness(page);
    await page.evaluate(() => window.harness.openOverlay());
    await page.getByTestId('trigger').focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await page.getByTestId('overlay').count(), 1);
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('data-testid')), 'trigger');
    await page.keyboard.press('Escape');
    await page.getByTestId('overlay').waitFor({ state: 'detached' });
  });

  it('closes the recovery confirmation before the recovery dialog', async () => {
    const { page } = await open();
    await gotoHarness(page);
    await page.evaluate(() =>
      window.harness.openRecovery({
        action: 'merge',
        // As the application rejects a failed merge: the code, git's words and the core's reason.
        error: { code: 'FailedPrecondition', message: 'CONFLICT (content): Merge conflict in a.txt', reason: 'CONFLICT' },
        conflict: true,
        repoId: 'r1',
        currentRef: 'refs/heads/main',
      }),
    );
    await page.getByRole('dialog', { name: 'Resolve merge conflicts' }).waitFor();
    await page.getByRole('button', { name: 'Abort operation' }).click();
    await page.getByRole('dialog', { name: 'Abort conflicted operation?' }).waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('dialog', { name: 'Abort conflicted operation?' }).waitFor({ state: 'detached' });
    assert.equal(await page.getByRole('dialog', { name: 'Resolve merge conflicts' }).count(), 1);
  });

  it('shows failure texts as text, never markup', async () => {
    const { page } = await open();
    await gotoHarness(page);
    await page.evaluate(() => window.harness.openActionDialog({ title: 'Push', confirmLabel: 'Push', confirmOutcome: 'fail' }));
    await page.getByRole('button', { name: 'Push' }).click();
    const alert = page.getByRole('dialog').getByRole('alert');
    assert.equal(await alert.innerText(), '<img src=x onerror=alert(1)>');
    assert.equal(await alert.locator('img').count(), 0);
  });
});

describe('notices', () => {
  it('removes success after 3 s and error after 5 s, and keeps duration 0', async () => {
    const { page } = await open();
    await page.clock.install();
    await gotoHarness(page);
    // Stop the page clock so that only runFor moves it.
    await page.clock.pauseAt(Date.now() + 60_000);
    await page.evaluate(() => {
      window.harness.toast('Saved', 'success', 3000);
      window.harness.toast('<img src=x onerror=alert(1)>', 'error', 5000);
      window.harness.toast('Kept', 'info', 0);
    });
    // Notices leaving (animating out) are hidden from the accessibility tree.
    const shown = () =>
      page.evaluate(() =>
        [...document.querySelectorAll('[data-toast-id]:not([aria-hidden])')].map((node) => `${node.getAttribute('role')} ${node.textContent}`),
      );
    const settled = async (expected) =>
      page.waitForFunction(
        (want) =>
          JSON.stringify(
            [...document.querySelectorAll('[data-toast-id]:not([aria-hidden])')].map((node) => `${node.getAttribute('role')} ${node.textContent}`),
          ) === want,
        JSON.stringify(expected),
      );
    await settled(['status SuccessSaved', 'alert Error<img src=x onerror=alert(1)>', 'status InfoKept']);
    assert.equal(await page.locator('[data-notice-viewport] img').count(), 0);
    await page.clock.runFor(2900);
    assert.equal((await shown()).length, 3);
    await page.clock.runFor(200);
    await settled(['alert Error<img src=x onerror=alert(1)>', 'status InfoKept']);
    await page.clock.runFor(2000);
    await settled(['status InfoKept']);
    await page.clock.runFor(60_000);
    assert.deepEqual(await shown(), ['status InfoKept']);
    await page.getByRole('button', { name: 'Dismiss notification' }).click();
    await settled([]);
  });

  // Two quick actions push their notices back to back; while the stack makes room, the new one
  // comes in and one leaves again, no two cards may be drawn over each other. Boxes are read on
  // every frame.
  async function watchOverlap(page) {
    await page.evaluate(() => {
      // What is drawn of a card: its box cut by every clipping box around it.
      const drawn = (node) => {
        const box = node.getBoundingClientRect();
        let [top, bottom, left, right] = [box.top, box.bottom, box.left, box.right];
        for (let around = node.parentElement; around && around !== document.body; around = around.parentElement) {
          if (getComputedStyle(around).overflow === 'visible') continue;
          const clip = around.getBoundingClientRect();
          [top, bottom, left, right] = [Math.max(top, clip.top), Math.min(bottom, clip.bottom), Math.max(left, clip.left), Math.min(right, clip.right)];
        }
        return { top, bottom, left, right };
      };
      window.__overlap = 0;
      const measure = () => {
        const boxes = [...document.querySelectorAll('[data-toast-id]')].map(drawn);
        for (let i = 0; i < boxes.length; i += 1) {
          for (let j = i + 1; j < boxes.length; j += 1) {
            const [a, b] = [boxes[i], boxes[j]];
            const wide = Math.min(a.right, b.right) - Math.max(a.left, b.left);
            const high = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
            if (wide > 0 && high > 0) window.__overlap = Math.max(window.__overlap, high);
          }
        }
        requestAnimationFrame(measure);
      };
      requestAnimationFrame(measure);
    });
    return async () => page.evaluate(() => window.__overlap);
  }

  for (const gap of [0, 60, 400]) {
    it(`two notices ${gap} ms apart, then the first dismissed, never overlap while they move`, async () => {
      // A fresh page: the test watches animations from a first load, and on a page kept from an
      // earlier test a settled notice was once seen still clipped.
      const { page } = await open({ fresh: true });
      await gotoHarness(page);
      const overlap = await watchOverlap(page);
      await page.evaluate(async (apart) => {
        window.harness.toast('Branch "topic" renamed to "feature"', 'success', 0);
        await new Promise((resolve) => setTimeout(resolve, apart));
        window.harness.toast('Tag "v1.2" created', 'success', 0);
      }, gap);
      assert.equal(
        await eventually(
          () => page.locator('[data-toast-id]').count(),
          (count) => count === 2,
        ),
        2,
      );
      await settled(page);
      // Settled cards are no longer clipped, so their shadows show whole.
      const clipping = () => page.locator('[data-toast-id]').evaluateAll((cards) => cards.map((card) => getComputedStyle(card.parentElement).overflow));
      assert.deepEqual(await eventually(clipping, (value) => value.join() === 'visible,visible'), ['visible', 'visible']);
      mkdirSync(shots, { recursive: true });
      await page.screenshot({ path: `${shots}/notices-${gap}.png` });
      await page.getByRole('button', { name: 'Dismiss notification' }).first().click();
      await page.locator('[data-toast-id]').nth(1).waitFor({ state: 'detached' });
      await settled(page);
      const worst = await overlap();
      assert.ok(worst < 0.5, `the notices overlapped by ${worst.toFixed(1)} px`);
    });
  }
});

describe('themes', () => {
  const expected = {
    light: {
      '--color-bg': 'rgb(247, 248, 251)',
      '--color-accent': 'rgb(37, 99, 235)',
      '--color-risk-medium': 'rgb(146, 64, 14)',
      '--color-info-box-bg': 'rgba(14, 165, 233, 0.08)',
      '--color-branch-glow': 'rgba(16, 185, 129, 0.06)',
    },
    dark: {
      '--color-bg': 'rgb(15, 23, 42)',
      '--color-accent': 'rgb(96, 165, 250)',
      '--color-risk-medium': 'rgb(253, 230, 138)',
      '--color-info-box-bg': 'rgba(14, 165, 233, 0.1)',
      '--color-branch-glow': 'rgba(16, 185, 129, 0.16)',
    },
    midnight: {
      '--color-bg': 'rgb(10, 14, 39)',
      '--color-accent': 'rgb(129, 140, 248)',
      '--color-risk-medium': 'rgb(146, 64, 14)',
      '--color-info-box-bg': 'rgba(14, 165, 233, 0.08)',
      '--color-branch-glow': 'rgba(16, 185, 129, 0.18)',
    },
    ocean: {
      '--color-bg': 'rgb(12, 25, 41)',
      '--color-accent': 'rgb(56, 189, 248)',
      '--color-risk-medium': 'rgb(146, 64, 14)',
      '--color-info-box-bg': 'rgba(14, 165, 233, 0.08)',
      '--color-branch-glow': 'rgba(34, 197, 94, 0.14)',
    },
    nord: {
      '--color-bg': 'rgb(46, 52, 64)',
      '--color-accent': 'rgb(136, 192, 208)',
      '--color-risk-medium': 'rgb(146, 64, 14)',
      '--color-info-box-bg': 'rgba(14, 165, 233, 0.08)',
      '--color-branch-glow': 'rgba(163, 190, 140, 0.15)',
    },
  };

  it('gives each theme its token values (ocean and nord keep the root medium-risk and info-box values)', async () => {
    const { page } = await open();
    await page.goto(suite.app.origin);
    await page.locator('[data-stage="code"]').waitFor({ state: 'attached' });
    for (const [theme, tokens] of Object.entries(expected)) {
      await page.evaluate((id) => document.documentElement.setAttribute('data-theme', id), theme);
      for (const [name, value] of Object.entries(tokens)) assert.equal(await colour(page, name), value, `${theme} ${name}`);
    }
  });

  it('switches the root values with the system preference for themes that lack them', async () => {
    const { page } = await open({ colorScheme: 'dark', storage: { 'ostrel.theme': 'nord' } });
    await page.goto(suite.app.origin);
    await page.locator('[data-stage="code"]').waitFor({ state: 'attached' });
    assert.equal((await rootState(page)).theme, 'nord');
    assert.equal(await colour(page, '--color-risk-medium'), 'rgb(253, 230, 138)');
    assert.equal(await colour(page, '--color-bg'), 'rgb(46, 52, 64)');
  });

  it('stops the proposal card animations under reduced motion', async () => {
    const animationOf = (page) =>
      page.evaluate(() => {
        const card = document.createElement('div');
        card.className = 'agent-proposal-card-anim-in';
        const dot = document.createElement('span');
        dot.className = 'agent-proposal-pulse-dot';
        document.body.append(card, dot);
        return [getComputedStyle(card).animationName, getComputedStyle(dot).animationName];
      });
    const moving = await open();
    await moving.page.goto(suite.app.origin);
    assert.deepEqual(await animationOf(moving.page), ['agent-proposal-card-in', 'agent-proposal-pulse']);
    const still = await open({ reducedMotion: 'reduce' });
    await still.page.goto(suite.app.origin);
    assert.deepEqual(await animationOf(still.page), ['none', 'none']);
  });

  it('rings a focused text field and outlines a focused button', async () => {
    const { page } = await open();
    await page.goto(suite.harness.origin);
    await page.getByTestId('field').waitFor();
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    const focused = () =>
      page.evaluate(() => {
        const style = getComputedStyle(document.activeElement);
        return { id: document.activeElement.getAttribute('data-testid'), outline: style.outlineStyle, ring: style.boxShadow };
      });
    const field = await focused();
    assert.equal(field.id, 'field');
    assert.equal(field.outline, 'none');
    assert.match(field.ring, /rgba\(37, 99, 235, 0\.45\)/);
    await page.keyboard.press('Shift+Tab');
    const button = await focused();
    assert.equal(button.id, 'trigger');
    assert.equal(button.outline, 'solid');
  });
});
