// Builds the dialog test page from the interface's modules, then runs the browser tests on it and
// on ui/dist.
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const ui = fileURLToPath(new URL('../..', import.meta.url));
const run = (command, args) => {
  const result = spawnSync(command, args, { cwd: ui, stdio: 'inherit' });
  if (result.status !== 0) process.exit(result.status ?? 1);
};
run(process.execPath, ['node_modules/vite/bin/vite.js', 'build', '--config', 'tests/browser/harness/vite.config.ts']);
run(process.execPath, ['--test', '--test-concurrency=1', 'tests/browser/page.test.mjs', 'tests/browser/localisation.test.mjs', 'tests/browser/diff.test.mjs', 'tests/browser/history.test.mjs', 'tests/browser/refs.test.mjs', 'tests/browser/frame.test.mjs', 'tests/browser/commit.test.mjs', 'tests/browser/workspace.test.mjs']);
