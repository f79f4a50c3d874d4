// The restore point dialog in Arabic, Hebrew, German and Japanese on the test page: its restore
// points come from the scripted bridge of the operations sheet, since the real core records one
// only after a history-changing operation. The same layout checks as the real-core views.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, browserSuite } from './browser.mjs';
import { checkView } from './layoutChecks.mjs';

const harnessDist = fileURLToPath(new URL('../../build/harness', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/rtl', import.meta.url));
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

mkdirSync(shots, { recursive: true });
const suite = browserSuite({ harness: harnessDist });

describe('restore point dialog across locales', () => {
  for (const locale of ['ar', 'he', 'de', 'ja']) {
    it(`${locale}: direction, no page scroll and no clipped text`, async () => {
      const { page, pageErrors } = await suite.open();
      await page.goto(`${suite.harness.origin}/?sheet=ops&view=restore&locale=${locale}`);
      await page.waitForFunction(() => document.body.dataset.harnessReady === 'true');
      await page.locator('[data-testid="restore-point-dialog"]').waitFor();
      const problems = await checkView(page, locale, 'dialog-restore-point', shots);
      assert.deepEqual(problems, [], problems.join('\n'));
      assert.deepEqual(pageErrors, []);
    });
  }
});
