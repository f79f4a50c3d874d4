// The references sidebar on the stores page, as the real-core sidebar tests drive it: open it on a
// repository, right-click a row or a remote, pick a menu item, confirm its dialog, and wait for git
// to say what the action should have done.
import assert from 'node:assert/strict';
import { eventually, openStoresPanel } from './relayPage.mjs';

/**
 * The stores page with the code side panel and the stage's menus, the repository open; with
 * `withHistory`, the history panel beside it.
 */
export async function openSidebar(stack, repo, { withHistory = false } = {}) {
  const { page } = await openStoresPanel(stack, withHistory ? 'code' : 'refs', { height: 1000, repo });
  await page.locator('[data-testid="git-sidebar"]').waitFor();
  return page;
}

// The value as a CSS string: names may hold quotes.
export const rowOf = (page, ref) => page.locator(`[data-row=${JSON.stringify(ref)}]`);

export async function menuOn(page, ref, { shift = false } = {}) {
  const row = rowOf(page, ref);
  await eventually(
    () => row.count(),
    (count) => count === 1,
  );
  await row.scrollIntoViewIfNeeded();
  await row.click({ button: 'right' });
  if (shift) await page.keyboard.down('Shift');
  await page.locator('[role="menu"]').first().waitFor();
}

/** The menu of remote `name` (a right-click on its group's header). */
export async function remoteMenu(page, name) {
  const header = page.locator(`[data-remote="${name}"] > div`).first();
  await header.waitFor();
  await header.scrollIntoViewIfNeeded();
  await header.click({ button: 'right' });
  const menu = page.getByRole('menu', { name: `Remote actions for ${name}` });
  await menu.waitFor();
  return menu;
}

export async function choose(page, name) {
  await page.getByRole('menuitem', { name, exact: true }).click();
  await page.keyboard.up('Shift');
}

export async function confirm(page, name, { text } = {}) {
  const dialog = page.getByRole('dialog');
  await dialog.waitFor();
  if (text !== undefined) await dialog.getByRole('textbox').first().fill(text);
  await dialog.getByRole('button', { name, exact: true }).click();
  // A dialog still open shows why (the action's error) in the failure.
  await dialog.waitFor({ state: 'detached', timeout: 60_000 }).catch(async (error) => {
    throw new Error(`${name}: the dialog stayed open: ${await dialog.innerText().catch(() => '')}`, { cause: error });
  });
}

/** Waits until `read()` (git) gives `wanted`, then asserts it. */
export async function gitSays(read, wanted, timeoutMs = 60_000) {
  const value = await eventually(
    async () => read(),
    (seen) => JSON.stringify(seen) === JSON.stringify(wanted),
    timeoutMs,
  );
  assert.deepEqual(value, wanted);
}
