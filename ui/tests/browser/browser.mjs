// Headless Chromium from the system's packages, driven by playwright-core; every page records
// content security policy violations so that a test can fail on any of them.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, afterEach, before } from 'node:test';
import { chromium } from 'playwright-core';
import { startPageServer } from './server.mjs';

export const CHROMIUM_PATH = process.env.OSTREL_CHROMIUM || '/usr/bin/chromium';

export function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

/**
 * A fresh context and page. `storage` seeds local storage before any page script runs; `bridge`
 * installs a fake desktop bridge after `bridgeDelayMs` (or at once; null for never).
 */
export async function openPage(browser, options = {}) {
  const session = await newSession(browser, options);
  await prepareSession(session.page, options);
  return session;
}

/** A context and page at a size and look, recording policy violations and page errors. */
async function newSession(browser, { colorScheme = 'light', reducedMotion = 'no-preference', viewport = { width: 1280, height: 800 } } = {}) {
  const context = await browser.newContext({ colorScheme, reducedMotion, viewport });
  // Waits for a condition may take long on a loaded machine; a failing one still ends.
  context.setDefaultTimeout(CONVERGENCE_MS);
  const page = await context.newPage();
  const violations = [];
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  page.on('console', (message) => {
    if (/Content Security Policy/i.test(message.text())) violations.push(message.text());
  });
  await page.exposeFunction('__recordPolicyViolation', (text) => violations.push(text));
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (event) => {
      window.__recordPolicyViolation(`${event.violatedDirective} ${event.blockedURI}`);
    });
  });
  return { context, page, violations, pageErrors };
}

/** The seeded storage and the fake bridge of `openPage`, as init scripts of the page. */
async function prepareSession(page, { storage, bridgeDelayMs = null } = {}) {
  if (storage) {
    await page.addInitScript((entries) => {
      if (sessionStorage.getItem('__seeded')) return;
      sessionStorage.setItem('__seeded', '1');
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, storage);
  }
  if (bridgeDelayMs !== null) {
    await page.addInitScript((delay) => {
      const install = () => {
        window.__bridgeCalls = [];
        window.__OSTREL_BRIDGE__ = {
          invoke: (name, args) => {
            window.__bridgeCalls.push({ name, args });
            return Promise.reject({ code: 'Unimplemented', message: `Command ${name} not found`, reason: null });
          },
          listen: () => () => {},
        };
      };
      // The delay counts from the moment the page has drawn (the dialog test page marks it).
      if (delay === 0) install();
      else {
        const started = Date.now();
        const wait = setInterval(() => {
          const ready = document.body?.dataset.harnessReady === 'true' || document.querySelector('[data-stage]');
          if (ready) {
            clearInterval(wait);
            setTimeout(install, delay);
          } else if (Date.now() - started > 20000) clearInterval(wait);
        }, 20);
      }
    }, bridgeDelayMs);
  }
}

/** Clears every kind of storage the browser keeps for each of `origins`, as a new context starts. */
export async function clearOriginStorage(page, origins) {
  const devtools = await page.context().newCDPSession(page);
  for (const origin of origins) await devtools.send('Storage.clearDataForOrigin', { origin, storageTypes: 'all' });
  await devtools.detach();
}

/**
 * Pages of one browser for a file's tests, one of them kept from test to test: a new context's
 * first load costs several times a load in a page that is already open. `open(options, prepare)`
 * gives a page as `openPage` does; `prepare(session)` runs before `setUp(session)` (a page clock
 * has to be installed before anything else), and such a page is a fresh context's, as is a second
 * page open at the same time or one asked for with `fresh: true` (a test that watches what a first
 * load in a new context does). `release(session)` ends a test's use of a page: the kept one is left
 * as a fresh one starts (no document, empty storage in `origins()`, no permissions, the pointer off
 * the page, and nothing the test added to it still attached: init scripts, exposed functions,
 * listeners); a kept page that the test changed in a way that cannot be undone (a clock, routes,
 * extra headers) is closed instead, and the next test gets a new one.
 */
export function pageKeeper(browser, { origins = () => [], setUp = async () => {} } = {}) {
  let kept = null;
  const watch = (session) => {
    const undo = [];
    const state = { session, undo, spoiled: false, inUse: true };
    const { page } = session;
    for (const name of ['addInitScript', 'exposeFunction', 'exposeBinding']) {
      const original = page[name].bind(page);
      page[name] = async (...args) => {
        const disposable = await original(...args);
        undo.push(() => disposable.dispose());
        return disposable;
      };
    }
    for (const name of ['on', 'once', 'addListener', 'prependListener', 'prependOnceListener']) {
      const original = page[name].bind(page);
      page[name] = (event, handler) => {
        undo.push(() => page.off(event, handler));
        return original(event, handler);
      };
    }
    for (const name of ['route', 'routeFromHAR', 'routeWebSocket', 'setExtraHTTPHeaders', 'close']) {
      const original = page[name].bind(page);
      page[name] = (...args) => {
        state.spoiled = true;
        return original(...args);
      };
    }
    const clock = page.clock;
    Object.defineProperty(page, 'clock', {
      get: () => {
        state.spoiled = true;
        return clock;
      },
    });
    return state;
  };
  const lend = async (options = {}) => {
    const { page } = kept.session;
    kept.inUse = true;
    await page.setViewportSize(options.viewport ?? { width: 1280, height: 800 });
    await page.emulateMedia({ colorScheme: options.colorScheme ?? 'light', reducedMotion: options.reducedMotion ?? 'no-preference' });
    // Through the kept page's own addInitScript, so that these go with the test.
    await prepareSession(page, options);
    return kept.session;
  };
  return {
    async open(options = {}, prepare) {
      if (!prepare && !options.fresh && kept && !kept.inUse) return lend(options);
      if (prepare || options.fresh || kept) {
        const session = await openPage(browser, options);
        await prepare?.(session);
        await setUp(session);
        return session;
      }
      const session = await newSession(browser, options);
      await setUp(session);
      kept = watch(session);
      return lend(options);
    },
    async release(session) {
      if (kept?.session !== session) {
        await session.context.close();
        return;
      }
      const state = kept;
      state.inUse = false;
      if (state.spoiled) {
        kept = null;
        await session.context.close();
        return;
      }
      try {
        for (const step of state.undo.splice(0).reverse()) await step();
        await session.page.goto('about:blank');
        await clearOriginStorage(session.page, origins());
        await session.context.clearPermissions();
        await session.page.mouse.move(-1, -1);
      } catch (error) {
        kept = null;
        await session.context.close().catch(() => {});
        throw error;
      }
    },
  };
}

// A hung test fails under its own name after this long; a slow but healthy one, on a loaded
// two-core machine, never comes near it.
export const TEST_LIMIT_MS = 600_000;

// Generous: a loaded two-core machine takes its time, and a wait ends as soon as its condition holds.
export const CONVERGENCE_MS = 90_000;

/**
 * Polls `read` until `check(value)` holds, up to `timeoutMs`; returns the last value (the caller
 * asserts on it, so a timeout shows the difference).
 */
export async function eventually(read, check, timeoutMs = CONVERGENCE_MS) {
  const deadline = Date.now() + timeoutMs;
  let value = await read();
  while (!check(value) && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    value = await read();
  }
  return value;
}

/**
 * Waits until the page has no finite animation or transition running and has drawn a frame since:
 * what a screenshot or a measurement of a settled view needs, however slow the machine.
 */
export async function settled(page) {
  await page.waitForFunction(() =>
    document.getAnimations().every((animation) => animation.playState !== 'running' || animation.effect?.getComputedTiming().endTime === Infinity),
  );
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

/** A colour token as the browser resolves it (the stylesheet may write it in another notation). */
export const colour = (page, name) =>
  page.evaluate((property) => {
    const probe = document.createElement('i');
    probe.style.color = `var(${property})`;
    document.body.append(probe);
    const value = getComputedStyle(probe).color;
    probe.remove();
    return value;
  }, name);

/** Drops `uriList` (text/uri-list) on the sparse-checkout include area, as a file manager does. */
export const dropOnSparseInclude = (page, uriList) =>
  page.evaluate((value) => {
    const target = document.querySelector('[data-testid="ops-sparse-include"]');
    const data = new DataTransfer();
    data.setData('text/uri-list', value);
    target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data }));
  }, uriList);

/**
 * The hooks every browser suite shares: one browser per file, its page servers (name → dist folder,
 * or [dist, server options]) started before the tests and closed after, and after each test every
 * page it opened closed with no policy violation or page error. `suite.open(options)` opens a page:
 * the one kept from test to test (pageKeeper), or a fresh context's with `fresh: true`.
 */
export function browserSuite(sites = {}, { checkPageErrors = true } = {}) {
  const suite = { browser: undefined, opened: [] };
  let pages;
  const siteOrigins = () => Object.keys(sites).map((name) => suite[name].origin);
  before(async () => {
    suite.browser = await launchBrowser();
    pages = pageKeeper(suite.browser, { origins: siteOrigins });
    for (const [name, site] of Object.entries(sites)) {
      const [dist, options] = Array.isArray(site) ? site : [site, undefined];
      suite[name] = await startPageServer(dist, options);
    }
  });
  after(async () => {
    await suite.browser?.close();
    for (const name of Object.keys(sites)) await suite[name]?.close();
  });
  afterEach(async () => {
    const opened = suite.opened.splice(0);
    for (const session of opened) {
      await pages.release(session);
      assert.deepEqual(session.violations.splice(0), [], 'content security policy violations');
      const errors = session.pageErrors.splice(0);
      if (checkPageErrors) assert.deepEqual(errors, [], 'page errors');
    }
  });
  suite.open = async (options) => {
    const session = await pages.open(options);
    suite.opened.push(session);
    return session;
  };
  return suite;
}

/** A shipped catalogue's text for `id`, its `{name}` placeholders filled, as a page in `locale` shows it. */
export function catalogueText(locale, id, values = {}) {
  const catalogue = JSON.parse(readFileSync(new URL(`../../src/shared/locale/messages/${locale}.json`, import.meta.url), 'utf8'));
  const english = JSON.parse(readFileSync(new URL('../../src/shared/locale/messages/en.json', import.meta.url), 'utf8'));
  return (catalogue[id] ?? english[id]).replace(/\{(\w+)\}/g, (whole, name) => (name in values ? String(values[name]) : whole));
}
