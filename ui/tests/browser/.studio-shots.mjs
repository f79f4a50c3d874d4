// scratch: screenshots of the code stage on the real core (not part of the suite)
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { launchBrowser, openPage } from './browser.mjs';
import { installRelayBridge, relayPolicy, startRelay } from './relay.mjs';
import { commitAll, commitFile, writeFiles } from './relayPage.mjs';
import { startPageServer } from './server.mjs';

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = '/tmp/studio/shots';
mkdirSync(shots, { recursive: true });
const relay = await startRelay();
const browser = await launchBrowser();
const app = await startPageServer(dist, { policyTransform: relayPolicy(relay) });
const repo = relay.tempDir('workspace');
relay.git(repo, ['init', '-q', '-b', 'main']);
commitAll(relay, repo, { 'README.md': 'hello\n', 'conflict.txt': 'base\n' }, 'Initial commit with a long subject line to fill the row of the history');
for (let i = 0; i < 8; i++) commitFile(relay, repo, `src/file${i}.c`, `int x${i};\n`, `feature: change number ${i}`);
writeFiles(repo, { 'README.md': 'edited\n', 'src/new-module-with-a-long-name.c': 'int x;\n', 'docs/notes.md': 'notes\n' });
relay.git(repo, ['add', '--', 'src/new-module-with-a-long-name.c']);
const which = process.argv.slice(2);
for (const [w, h] of [[1440, 900], [1024, 700]]) {
  for (const scheme of ['light', 'dark']) {
    for (const locale of scheme === 'light' ? ['en', 'ar', 'ja'] : ['en']) {
      const { page, context } = await openPage(browser, { colorScheme: scheme, viewport: { width: w, height: h } });
      await installRelayBridge(page, relay);
      await page.goto(`${app.origin}/?locale=${locale}`);
      await page.getByTestId('top-bar').waitFor();
      const tag = `${w}x${h}-${scheme}-${locale}`;
      await page.waitForTimeout(800);
      await page.screenshot({ path: `${shots}/${tag}-welcome.png` });
      await page.getByTestId('repo-picker-trigger').click();
      await page.getByTestId('picker-path').fill(repo);
      await page.getByTestId('picker-submit').click();
      await page.getByTestId('code-workspace').waitFor({ timeout: 60000 });
      await page.getByTestId('hygiene-dialog').waitFor({ timeout: 20000 }).catch(() => {});
      await page.waitForTimeout(500);
      while (await page.locator('[data-modal-layer]').count()) {
        await page.keyboard.press('Escape');
        await page.waitForTimeout(300);
      }
      await page.waitForTimeout(1000);
      await page.screenshot({ path: `${shots}/${tag}-workspace.png` });
      await page.locator('[data-testid="commit-panel"] [role="group"] button').nth(1).click();
      await page.waitForTimeout(1500);
      await page.screenshot({ path: `${shots}/${tag}-studio.png` });
      await page.locator('[data-testid="change-row"]').first().click().catch(() => {});
      await page.waitForTimeout(1500);
      await page.screenshot({ path: `${shots}/${tag}-studio-diff.png` });
      await page.evaluate(() => localStorage.clear());
      await context.close();
    }
  }
}
await browser.close();
await app.close();
await relay.close();
