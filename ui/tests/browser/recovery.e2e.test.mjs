// The git service killed under an open repository, on the real core: the gateway starts it again,
// the application subscribes again, and the page shows what the killed run left with its way out.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS } from './browser.mjs';
import { eventually, harnessSkip, makeRepo, openStoresPanel, useStack } from './relayPage.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);
const shots = fileURLToPath(new URL('../../build/screenshots/recovery-e2e', import.meta.url));

let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);

function readOr(path, fallback = '') {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return fallback;
  }
}

/**
 * The ids of the running git services of this stack (found by the stack's folder in their
 * environment); the service's child keeper, the same program with an argument, is not one.
 */
function gitCorePids(dir) {
  const found = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const argv = readOr(`/proc/${name}/cmdline`)
      .split('\0')
      .filter((arg) => arg !== '');
    if (argv.length !== 1 || !argv[0].endsWith('ostrel-git-core')) continue;
    if (!readOr(`/proc/${name}/environ`).includes(dir)) continue;
    const stat = readOr(`/proc/${name}/stat`);
    if (stat.slice(stat.lastIndexOf(')') + 2)[0] === 'Z') continue;
    found.push(Number(name));
  }
  return found;
}

describe('a killed git service on the real core', { skip }, () => {
  useStack({ shots }, started);

  it('after the restart the page shows what the killed run left, with its way out', async () => {
    const repo = makeRepo(relay, 'killed', { 'a.txt': 'a\n' });
    const { page } = await openStoresPanel(stack, 'guidance', { repo });
    const [first] = await eventually(
      () => gitCorePids(relay.dir),
      (pids) => pids.length === 1,
    );
    assert.ok(first, 'the git service runs');

    // Before the kill the repository has only advice, which waits in the quiet notice.
    await page.getByTestId('guidance-notice').waitFor();
    assert.equal(await page.getByText('Interrupted Work Found').count(), 0);

    // What a git killed with the service leaves: an index lock that no process holds.
    writeFileSync(join(repo, '.git', 'index.lock'), '');
    process.kill(first, 'SIGKILL');
    const [second] = await eventually(
      () => gitCorePids(relay.dir),
      (pids) => pids.length === 1 && pids[0] !== first,
      120_000,
    );
    assert.ok(second && second !== first, 'the gateway started the git service again');

    const dialog = page.getByRole('dialog');
    await dialog.getByText('Interrupted Work Found').waitFor({ timeout: 120_000 });
    await dialog.getByText('Remove the stale index.lock').waitFor();
    const text = await dialog.innerText();
    assert.match(text, /recovery/);
    assert.match(text, /No Git process holds .*index\.lock/);
    // Nothing runs from this dialog: the way out is the user's.
    assert.equal(await dialog.getByRole('button', { name: 'Run' }).count(), 0);
    await page.screenshot({ path: `${shots}/recovery-e2e-index-lock.png` });
  });
});
