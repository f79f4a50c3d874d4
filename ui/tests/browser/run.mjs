// Builds the browser tests' own page from the interface's modules, then runs the browser tests on
// it and on ui/dist. Every tests/browser/*.test.mjs file is a test file; the *.e2e.test.mjs ones
// drive the real application core through the relay and form a suite of their own.
//   node run.mjs          build the test page, then both suites
//   node run.mjs build    only build the test page
//   node run.mjs page     only the page suite (test page already built)
//   node run.mjs e2e      only the real-core suite (test page already built)
import { spawnSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';

const ui = fileURLToPath(new URL('../..', import.meta.url));
const run = (command, args) => {
  const result = spawnSync(command, args, { cwd: ui, stdio: 'inherit' });
  if (result.status !== 0) process.exit(result.status ?? 1);
};
const files = readdirSync(new URL('.', import.meta.url))
  .filter((name) => name.endsWith('.test.mjs'))
  .sort();
const suite = (e2e) => files.filter((name) => name.endsWith('.e2e.test.mjs') === e2e).map((name) => `tests/browser/${name}`);
// Each real-core file starts its own application stack (seven programs) and a browser: two files
// at a time where there are cores for them, one at a time on a small machine.
const e2eConcurrency = Math.max(1, Math.floor(availableParallelism() / 4));
const runSuite = (e2e) => {
  const chosen = suite(e2e);
  if (chosen.length > 0) run(process.execPath, ['--test', `--test-concurrency=${e2e ? e2eConcurrency : 1}`, ...chosen]);
};

const step = process.argv[2] ?? 'all';
if (step === 'all' || step === 'build') run(process.execPath, ['node_modules/vite/bin/vite.js', 'build', '--config', 'tests/browser/harness/vite.config.ts']);
if (step === 'all' || step === 'page') runSuite(false);
if (step === 'all' || step === 'e2e') runSuite(true);
