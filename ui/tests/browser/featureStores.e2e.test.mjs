// The feature stores on the real core (through the relay), with git on the same repository as the
// oracle: the conflict workspace, proposed actions, policy and hygiene.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, afterEach, before, describe, it as nodeIt } from 'node:test';
import { TEST_LIMIT_MS } from './browser.mjs';
import { HARNESS_MISSING, harnessProgram } from './relay.mjs';
import { caughtUp, commitFile, eventually, makeRepo, openRepo, startStack, writeFiles } from './relayPage.mjs';

const skip = harnessProgram() ? false : HARNESS_MISSING;
if (skip) console.log(`# ${HARNESS_MISSING}`);
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

let stack;
let relay;
let forge;

const PULL = {
  number: 7,
  title: 'Add the greeting',
  body: '<img src=x onerror="window.__owned = 1"> please review',
  state: 'open',
  draft: false,
  updated_at: '2026-01-02T03:04:05Z',
  user: { login: 'octo' },
  comments: 2,
  review_comments: 1,
  commits: 3,
  head: { sha: 'a'.repeat(40) },
  base: { sha: 'b'.repeat(40) },
  labels: [{ name: 'feature' }],
  requested_reviewers: [{ login: 'hubot' }],
};

/** A loopback forge answering GitHub's REST shapes for one repository "o/n", recording requests. */
async function startFakeForge() {
  const requests = [];
  const routes = {
    'GET /repos/o/n/pulls?state=all&per_page=50': [PULL],
    'GET /repos/o/n/pulls/7': PULL,
    'GET /repos/o/n/pulls/7/files?per_page=100': [{ filename: 'README.md', additions: 2, deletions: 1, status: 'modified' }],
    [`GET /repos/o/n/commits/${PULL.head.sha}/check-runs`]: {
      check_runs: [{ id: 99, name: 'build', status: 'completed', conclusion: 'failure', details_url: 'https://ci.example.test/99', app: { name: 'Actions' } }],
    },
  };
  const server = createServer((req, res) => {
    let body = '';
    req.setEncoding('utf8');
    req.on('data', (chunk) => (body += chunk));
    req.on('end', () => {
      const key = `${req.method} ${req.url}`;
      requests.push({ key, headers: req.headers, body });
      res.setHeader('content-type', 'application/json');
      if (key in routes) res.end(JSON.stringify(routes[key]));
      else {
        res.statusCode = 404;
        res.end(JSON.stringify({ message: 'Not Found' }));
      }
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    base: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

/** What git lists as unmerged, sorted. */
const unmerged = (repo) => relay.git(repo, ['diff', '--name-only', '--diff-filter=U']).split('\n').filter(Boolean).sort();

const lsFilesU = (repo) => relay.git(repo, ['ls-files', '-u']).trim();

/** Waits until the status store lists git's unmerged paths, then loads the workspace from them. */
async function loadWorkspace(page, repo, repoId) {
  const expected = unmerged(repo);
  const listed = await eventually(
    () =>
      page.evaluate(() =>
        window.stores.views
          .status()
          .changes.filter((entry) => entry.conflicted)
          .map((entry) => entry.path)
          .sort(),
      ),
    (paths) => JSON.stringify(paths) === JSON.stringify(expected),
  );
  assert.deepEqual(listed, expected, 'the status store lists what git lists as unmerged');
  await page.evaluate(
    (id) =>
      window.stores.mergeWorkspace.getState().syncFromStatus(
        id,
        window.stores.status.getState().changes.filter((entry) => entry.conflicted),
        true,
      ),
    repoId,
  );
  return page.evaluate(() => window.stores.views.mergeWorkspace());
}

/** Runs a store action in the page; answers its error text, or null when it succeeded. */
const attempt = (page, action, ...args) =>
  page.evaluate(
    ([name, values]) =>
      window.stores.mergeWorkspace
        .getState()
        [name](...values)
        .then(
          () => null,
          (error) => String(error?.message ?? error),
        ),
    [action, args],
  );

/** Two branches changing the same lines of `files`: `main` and `feature` (checked out: main). */
function divergedRepo(name, files) {
  const repo = makeRepo(relay, name, Object.fromEntries(files.map((file) => [file, `base ${file}\n`])));
  relay.git(repo, ['checkout', '-q', '-b', 'feature']);
  for (const file of files) commitFile(relay, repo, file, `feature ${file}\n`);
  relay.git(repo, ['checkout', '-q', 'main']);
  for (const file of files) commitFile(relay, repo, file, `main ${file}\n`);
  return repo;
}

describe('feature stores on the real core', { skip }, () => {
  before(async () => {
    forge = await startFakeForge();
    stack = await startStack({ env: { GITHUB_API_BASE: forge.base } });
    relay = stack.relay;
  });
  after(async () => {
    await stack?.close();
    await forge?.close();
  });
  afterEach(async () => {
    await stack.closePages();
  });

  it('merge conflicts: ours, theirs and manual resolutions land in the index; continue makes the merge commit', async () => {
    const repo = divergedRepo('merge', ['a.txt', 'b.txt', 'c.txt']);
    const mainTip = relay.git(repo, ['rev-parse', 'main']).trim();
    const featureTip = relay.git(repo, ['rev-parse', 'feature']).trim();
    const page = await stack.openStores();
    const repoId = await openRepo(page, repo);
    assert.equal(relay.git(repo, ['merge', 'feature'], { allowFailure: true }).status, 1);
    const ours = relay.git(repo, ['show', ':2:a.txt']);
    const theirs = relay.git(repo, ['show', ':3:b.txt']);

    const shown = await loadWorkspace(page, repo, repoId);
    assert.equal(shown.isMergeActive, true);
    assert.equal(shown.operation, 'merge');
    assert.deepEqual(shown.conflicts.map((entry) => entry.path).sort(), ['a.txt', 'b.txt', 'c.txt']);
    const a = shown.conflicts.find((entry) => entry.path === 'a.txt');
    assert.equal(a.ours, ours, 'the ours side is what git holds at stage 2');

    // Refusals come before any command: git still lists every path as unmerged.
    const before = lsFilesU(repo);
    for (const [content, text] of [
      ['  \n', 'Resolved content is required for manual conflict resolution.'],
      [
        'kept\n<<<<<<< HEAD\nmain\n=======\nfeature\n>>>>>>> feature\n',
        'Manual resolution still contains Git conflict markers. Remove <<<<<<<, ======= and >>>>>>> before continuing.',
      ],
    ]) {
      assert.equal(await attempt(page, 'resolveFile', 'c.txt', 'manual', content), text);
    }
    assert.equal(lsFilesU(repo), before);

    assert.equal(await attempt(page, 'resolveFile', 'a.txt', 'ours'), null);
    assert.equal(await attempt(page, 'resolveFile', 'b.txt', 'theirs'), null);
    assert.deepEqual(unmerged(repo), ['c.txt']);
    assert.equal(relay.git(repo, ['show', ':0:a.txt']), ours);
    assert.equal(relay.git(repo, ['show', ':0:b.txt']), theirs);
    assert.equal(readFileSync(join(repo, 'b.txt'), 'utf8'), theirs, 'the working file is the chosen side');
    const partly = await page.evaluate(() => window.stores.views.mergeWorkspace());
    assert.equal(partly.selected, 'c.txt', 'the next unresolved file is selected');

    assert.equal(await attempt(page, 'commitMerge'), 'Resolve all files before continuing the merge.');
    assert.ok(existsSync(join(repo, '.git', 'MERGE_HEAD')), 'still merging');

    assert.equal(await attempt(page, 'resolveFile', 'c.txt', 'manual', 'main and feature c\n'), null);
    assert.deepEqual(unmerged(repo), []);
    assert.equal(relay.git(repo, ['show', ':0:c.txt']), 'main and feature c\n');
    assert.equal(await attempt(page, 'commitMerge'), null);

    assert.equal(relay.git(repo, ['log', '-1', '--format=%P']).trim(), `${mainTip} ${featureTip}`);
    assert.equal(relay.git(repo, ['status', '--porcelain']), '');
    assert.equal(existsSync(join(repo, '.git', 'MERGE_HEAD')), false);
    assert.equal(relay.git(repo, ['show', 'HEAD:c.txt']), 'main and feature c\n');
    // The workspace learns of the commit from its own refresh after the call.
    assert.equal(
      await eventually(
        () => page.evaluate(() => window.stores.views.mergeWorkspace().isMergeActive),
        (active) => active === false,
      ),
      false,
    );
  });

  it('rebase conflict: theirs is the replayed commit; continue finishes the rebase onto the new base', async () => {
    const repo = divergedRepo('rebase', ['a.txt']);
    const mainTip = relay.git(repo, ['rev-parse', 'main']).trim();
    relay.git(repo, ['checkout', '-q', 'feature']);
    const page = await stack.openStores();
    const repoId = await openRepo(page, repo);
    assert.notEqual(relay.git(repo, ['rebase', 'main'], { allowFailure: true }).status, 0);
    const replayed = relay.git(repo, ['show', ':3:a.txt']);
    assert.equal(replayed, 'feature a.txt\n');

    const shown = await loadWorkspace(page, repo, repoId);
    assert.equal(shown.operation, 'rebase');
    assert.deepEqual(
      shown.conflicts.map((entry) => entry.path),
      ['a.txt'],
    );
    assert.equal(await attempt(page, 'resolveFile', 'a.txt', 'theirs'), null);
    assert.equal(lsFilesU(repo), '');
    assert.equal(await attempt(page, 'commitMerge'), null);

    assert.equal(relay.git(repo, ['log', '-1', '--format=%P']).trim(), mainTip);
    assert.equal(relay.git(repo, ['symbolic-ref', '--short', 'HEAD']).trim(), 'feature');
    assert.equal(relay.git(repo, ['show', 'HEAD:a.txt']), 'feature a.txt\n');
    assert.equal(relay.git(repo, ['status', '--porcelain']), '');
    assert.equal(existsSync(join(repo, '.git', 'rebase-merge')), false);
    // The restore point the continue recorded is the one the session shows.
    const recorded = await relay.call('rpc_get_latest_rebase_checkpoint', { repoId });
    assert.ok(recorded, 'continuing recorded a restore point');
    assert.deepEqual(await page.evaluate(() => window.stores.repo.getState().rebaseCheckpoint), recorded);
  });

  it('cherry-pick conflict: abort puts the branch, index and files back', async () => {
    const repo = divergedRepo('pick', ['a.txt', 'b.txt']);
    const head = relay.git(repo, ['rev-parse', 'HEAD']).trim();
    const page = await stack.openStores();
    const repoId = await openRepo(page, repo);
    assert.notEqual(relay.git(repo, ['cherry-pick', 'feature~1'], { allowFailure: true }).status, 0);
    const shown = await loadWorkspace(page, repo, repoId);
    assert.equal(shown.operation, 'cherry-pick');
    assert.deepEqual(
      shown.conflicts.map((entry) => entry.path),
      ['a.txt'],
    );

    assert.equal(await attempt(page, 'abortMerge'), null);
    assert.equal(relay.git(repo, ['rev-parse', 'HEAD']).trim(), head);
    assert.equal(relay.git(repo, ['status', '--porcelain']), '');
    assert.equal(existsSync(join(repo, '.git', 'CHERRY_PICK_HEAD')), false);
    assert.equal(readFileSync(join(repo, 'a.txt'), 'utf8'), 'main a.txt\n');
    // The workspace learns of the commit from its own refresh after the call.
    assert.equal(
      await eventually(
        () => page.evaluate(() => window.stores.views.mergeWorkspace().isMergeActive),
        (active) => active === false,
      ),
      false,
    );
  });

  it('proposed action: only the action as proposed runs, once; a changed run line is refused; a dismissed one stays hidden', async () => {
    // The rule's command appends a line to a marker file: the line count is the number of runs.
    const marker = join(relay.dir, 'work', 'install-marker');
    const planted = join(relay.dir, 'work', 'planted-marker');
    const script = join(relay.dir, 'work', 'install.sh');
    writeFileSync(script, 'echo ran >> "$1"\necho installed\n');
    const rule = { name: 'Install dependencies', triggers: ['package-lock.json'], run: `/bin/sh ${script} ${marker}` };
    const repo = makeRepo(relay, 'proposed', {
      'package-lock.json': '{"v":1}\n',
      '.zazuvuro/hooks.json': JSON.stringify({ hooks: [rule] }),
    });
    relay.git(repo, ['checkout', '-q', '-b', 'feature']);
    commitFile(relay, repo, 'package-lock.json', '{"v":2}\n');
    relay.git(repo, ['checkout', '-q', 'main']);
    const page = await stack.openStores();
    const repoId = await openRepo(page, repo);
    const updates = () => relay.events.filter((event) => event.event === 'proposed_actions:update' && event.payload?.repoId === repoId).length;
    const listedRule = () => page.evaluate((name) => window.stores.proposedActions.getState().actions.filter((action) => action.name === name), rule.name);
    const checkout = (target) => relay.call('rpc_repo_checkout', { repoId, target, force: false, createBranch: false, autoStash: false, enableHooks: true });
    const runs = () => (existsSync(marker) ? readFileSync(marker, 'utf8').split('\n').filter(Boolean).length : 0);

    await page.evaluate((id) => {
      window.stores.proposedActions.getState().subscribe(id);
    }, repoId);
    await eventually(
      () => page.evaluate(() => window.stores.proposedActions.getState().loading),
      (loading) => !loading,
    );
    await checkout('feature');
    const proposed = await eventually(listedRule, (actions) => actions.length === 1);
    assert.deepEqual(
      proposed.map((action) => action.run),
      [rule.run],
    );
    assert.equal(runs(), 0, 'a proposed action is not run on its own');

    // A run line the service did not propose: refused, shown as the action's error, still listed.
    const changed = { ...proposed[0], run: `/bin/sh ${script} ${planted}` };
    await page.evaluate((action) => window.stores.proposedActions.getState().runAction(action), changed);
    const refused = await page.evaluate(() => window.stores.proposedActions.getState().commandOutput);
    assert.equal(refused.title, `Error: ${rule.name}`);
    assert.equal(refused.success, false);
    assert.match(refused.stderr, /not proposed for this repository now, or it changed since it was shown; nothing was run/);
    assert.equal(existsSync(planted), false);
    assert.equal((await listedRule()).length, 1);

    await page.evaluate((action) => window.stores.proposedActions.getState().runAction(action), proposed[0]);
    const ran = await page.evaluate(() => window.stores.proposedActions.getState().commandOutput);
    assert.deepEqual({ title: ran.title, success: ran.success, stdout: ran.stdout.trim() }, { title: `Run: ${rule.name}`, success: true, stdout: 'installed' });
    assert.equal(runs(), 1);
    assert.deepEqual(await listedRule(), [], 'a run action leaves the list');

    // Proposed again by the next change of the lock file; dismissed; proposed once more: hidden.
    await checkout('main');
    assert.equal((await eventually(listedRule, (actions) => actions.length === 1)).length, 1);
    await page.evaluate(() => window.stores.proposedActions.getState().dismissCurrent());
    await page.evaluate((id) => {
      window.stores.proposedActions.getState().subscribe(id);
    }, repoId);
    const seen = updates();
    await checkout('feature');
    assert.ok((await eventually(updates, (count) => count > seen)) > seen, 'the service proposed it again');
    await caughtUp(page);
    assert.deepEqual(await listedRule(), [], 'a dismissed proposed action stays hidden');
    assert.equal(runs(), 1, 'the marker was written once');
  });

  it('policy: the saved rules install hooks git runs; a refusal is asked anew once the sign-off is added', async () => {
    const repo = makeRepo(relay, 'policy');
    const bare = relay.tempDir('policy-remote');
    relay.git(bare, ['init', '-q', '--bare', '-b', 'main']);
    relay.git(repo, ['remote', 'add', 'origin', `file://${bare}`]);
    const page = await stack.openStores();
    const repoId = await openRepo(page, repo);
    const hooks = join(repo, relay.git(repo, ['rev-parse', '--git-path', 'hooks']).trim());
    const policy = (changes) =>
      page.evaluate(
        async ([id, next]) => {
          const store = window.stores.policy.getState();
          await store.load(id);
          await window.stores.policy.getState().save({ ...window.stores.policy.getState().config, ...next });
          return window.stores.policy.getState().enforcement;
        },
        [repoId, changes],
      );
    const enforce = (input) =>
      page.evaluate(
        ([id, values]) =>
          window.stores.policy
            .getState()
            .enforceCommitPolicy({ repoId: id, context: 'commit', ...values })
            .then(
              () => null,
              (error) => String(error?.message ?? error),
            ),
        [repoId, input],
      );

    assert.deepEqual(await policy({ enforceDco: true, protectedBranches: ['release'] }), { commitHookInstalled: true, prePushHookInstalled: true });
    assert.equal(existsSync(join(hooks, 'commit-msg')), true);
    assert.equal(existsSync(join(hooks, 'pre-push')), true);

    // The store's answer and git's hooks agree.
    assert.equal(await enforce({ branch: 'main', message: 'plain change' }), 'Signed-off-by is required by the DCO.');
    const signed = 'plain change\n\nSigned-off-by: Relay Tester <relay@example.com>\n';
    assert.equal(await enforce({ branch: 'main', message: signed, hasSignoff: true }), null, 'the fixed input is validated, not the stored refusal');
    assert.equal(await enforce({ branch: 'release', message: signed, hasSignoff: true }), 'This branch is protected.');

    const head = relay.git(repo, ['rev-parse', 'HEAD']).trim();
    writeFiles(repo, { 'x.txt': 'x\n' });
    relay.git(repo, ['add', 'x.txt']);
    assert.notEqual(relay.git(repo, ['commit', '-q', '-m', 'plain change'], { allowFailure: true }).status, 0, 'git refuses the unsigned-off commit');
    assert.equal(relay.git(repo, ['rev-parse', 'HEAD']).trim(), head);
    relay.git(repo, ['commit', '-q', '-s', '-m', 'plain change']);
    assert.notEqual(relay.git(repo, ['push', '-q', 'origin', 'HEAD:release'], { allowFailure: true }).status, 0, 'the protected branch is not pushed');
    assert.equal(relay.git(bare, ['for-each-ref', 'refs/heads/release']), '');
    relay.git(repo, ['push', '-q', 'origin', 'HEAD:topic']);

    // Turned off again: the hooks go, and git commits without the sign-off.
    assert.deepEqual(await policy({ enforceDco: false, protectedBranches: [] }), { commitHookInstalled: false, prePushHookInstalled: false });
    assert.equal(existsSync(join(hooks, 'commit-msg')), false);
    assert.equal(existsSync(join(hooks, 'pre-push')), false);
    assert.equal(await enforce({ branch: 'main', message: 'plain change' }), null);
    writeFiles(repo, { 'y.txt': 'y\n' });
    relay.git(repo, ['add', 'y.txt']);
    relay.git(repo, ['commit', '-q', '-m', 'plain change']);
  });

  it('hygiene: the saved ignore and attribute files are the edited text, and git applies them', async () => {
    const repo = makeRepo(relay, 'hygiene', { 'README.md': 'r\n', 'Cargo.toml': '[package]\nname = "x"\n' });
    const page = await stack.openStores();
    const repoId = await openRepo(page, repo);
    const rust = {
      id: 'rust',
      label: 'Rust',
      description: '',
      stack: 'rust',
      kind: 'general',
      source: 'builtin',
      gitignoreLines: ['target/', '**/*.rs.bk'],
      gitattributesLines: ['*.rs text eol=lf', 'Cargo.lock text eol=lf'],
    };
    const state = await page.evaluate(
      async ([id, template]) => {
        const store = window.stores.hygiene.getState();
        await store.open(id);
        const opened = window.stores.hygiene.getState();
        const before = { exists: opened.gitignore.exists, stacks: opened.detectedStacks };
        opened.setContent('gitignore', '*.log\n');
        window.stores.hygiene.getState().applyTemplate(template);
        window.stores.hygiene.getState().applyTemplate(template);
        window.stores.hygiene.getState().setContent('gitattributes', `${window.stores.hygiene.getState().gitattributes.content}*.png binary\n`);
        const edited = { gitignore: window.stores.hygiene.getState().gitignore.content, gitattributes: window.stores.hygiene.getState().gitattributes.content };
        await window.stores.hygiene.getState().save();
        const saved = window.stores.hygiene.getState();
        return {
          before,
          edited,
          error: saved.error,
          after: { gitignore: saved.gitignore.content, gitattributes: saved.gitattributes.content, exists: saved.gitignore.exists },
        };
      },
      [repoId, rust],
    );
    assert.equal(state.error, null);
    assert.equal(state.before.exists, false);
    assert.ok(state.before.stacks.includes('rust'), `the Cargo manifest is detected: ${state.before.stacks}`);
    assert.equal(state.edited.gitignore.split('\n').filter((line) => line === 'target/').length, 1, 'a template adds its lines once');
    assert.equal(readFileSync(join(repo, '.gitignore'), 'utf8'), state.edited.gitignore);
    assert.equal(readFileSync(join(repo, '.gitattributes'), 'utf8'), state.edited.gitattributes);
    assert.deepEqual({ gitignore: state.after.gitignore, gitattributes: state.after.gitattributes }, state.edited, 'the reloaded files are what was saved');
    assert.equal(state.after.exists, true);

    const ignoredBy = (path) => relay.git(repo, ['check-ignore', '-v', '--', path]).trim().split('\t')[0];
    const lines = state.edited.gitignore.split('\n');
    assert.equal(ignoredBy('debug.log'), `.gitignore:${lines.indexOf('*.log') + 1}:*.log`);
    assert.equal(ignoredBy('target/release/x'), `.gitignore:${lines.indexOf('target/') + 1}:target/`);
    assert.equal(relay.git(repo, ['check-ignore', '-q', '--', 'src/main.rs'], { allowFailure: true }).status, 1);
    assert.equal(relay.git(repo, ['check-attr', 'eol', '--', 'src/main.rs']).trim(), 'src/main.rs: eol: lf');
    assert.equal(relay.git(repo, ['check-attr', 'binary', '--', 'logo.png']).trim(), 'logo.png: binary: set');
  });

  it('AI local provider: saved settings, live models and a commit message go to the loopback provider', async () => {
    // An OpenAI-compatible local provider of the test's own, recording what reaches it.
    const requests = [];
    let failNext = false;
    const provider = createServer((req, res) => {
      let body = '';
      req.setEncoding('utf8');
      req.on('data', (chunk) => (body += chunk));
      req.on('end', () => {
        requests.push({ method: req.method, url: req.url, headers: req.headers, body: body ? JSON.parse(body) : null });
        res.setHeader('content-type', 'application/json');
        if (req.method === 'GET' && req.url === '/api/tags') {
          res.end(JSON.stringify({ models: [{ name: 'llama3:8b' }, { model: 'qwen2:1.5b' }, { name: ' llama3:8b ' }] }));
        } else if (req.method === 'POST' && req.url === '/v1/chat/completions' && failNext) {
          failNext = false;
          res.statusCode = 500;
          res.end(JSON.stringify({ error: { message: 'model "llama3:8b" not loaded' } }));
        } else if (req.method === 'POST' && req.url === '/v1/chat/completions') {
          res.end(
            JSON.stringify({
              id: 'c1',
              object: 'chat.completion',
              choices: [{ index: 0, message: { role: 'assistant', content: 'Add a greeting to the README' }, finish_reason: 'stop' }],
            }),
          );
        } else {
          res.statusCode = 404;
          res.end('{}');
        }
      });
    });
    await new Promise((resolve) => provider.listen(0, '127.0.0.1', resolve));
    const endpoint = `http://127.0.0.1:${provider.address().port}`;
    try {
      const page = await stack.openStores();
      const saved = await page.evaluate(async (url) => {
        const ai = window.stores.ai.getState();
        ai.setProviderConfig('local', { endpoint: url, model: 'llama3:8b' });
        ai.setDefaultProvider('local');
        const ok = await window.stores.ai.getState().saveConfig('local');
        return { ok, lastError: window.stores.ai.getState().lastError };
      }, endpoint);
      assert.deepEqual(saved, { ok: true, lastError: null });
      assert.equal(requests.length, 0, 'saving contacts no provider');

      // A fresh page reads the saved settings back from the engine.
      const reopened = await stack.openStores();
      const loaded = await eventually(
        () =>
          reopened.evaluate(() => ({ chosen: window.stores.ai.getState().config.defaultProvider, local: window.stores.ai.getState().config.providers.local })),
        (value) => value.chosen === 'local',
      );
      assert.equal(loaded.chosen, 'local');
      assert.equal(loaded.local.endpoint, endpoint);
      assert.equal(loaded.local.model, 'llama3:8b');

      const discovered = await reopened.evaluate(() => window.stores.ai.getState().discoverProviderModels('local'));
      assert.deepEqual(discovered.models, ['llama3:8b', 'qwen2:1.5b']);
      assert.equal(discovered.from_network, true);
      assert.deepEqual(
        requests.map(({ method, url }) => `${method} ${url}`),
        ['GET /api/tags'],
      );

      const summary = 'diff --git a/README.md b/README.md\n+hello world\n';
      const message = await reopened.evaluate((text) => window.stores.ai.getState().generateCommitMessage(text), summary);
      assert.match(message, /Add a greeting to the README/);
      const chat = requests.at(-1);
      assert.equal(`${chat.method} ${chat.url}`, 'POST /v1/chat/completions');
      assert.equal(chat.body.model, 'llama3:8b');
      assert.ok(JSON.stringify(chat.body.messages).includes('+hello world'), 'the diff reaches the provider');
      assert.equal(chat.headers.authorization, undefined, 'no key was saved, none is sent');

      failNext = true;
      const failure = await reopened.evaluate(
        (text) =>
          window.stores.ai
            .getState()
            .generateCommitMessage(text)
            .then(
              () => null,
              (error) => ({
                thrown: String(error?.message ?? error),
                lastError: window.stores.ai.getState().lastError,
                busy: window.stores.ai.getState().isProcessing,
              }),
            ),
        summary,
      );
      assert.ok(failure, 'a provider failure is not answered as a message');
      assert.equal(failure.thrown, failure.lastError);
      assert.equal(failure.busy, false);
      assert.match(failure.thrown, /not loaded|500/);
    } finally {
      await new Promise((resolve) => provider.close(resolve));
    }
  });

  it('forge: list, view and checks come from the forge; refused actions send it nothing', async () => {
    const repo = makeRepo(relay, 'forge');
    relay.git(repo, ['remote', 'add', 'origin', 'https://github.com/o/n.git']);
    const page = await stack.openStores();
    const repoId = await openRepo(page, repo);
    forge.requests.length = 0;
    // Loading lists the pull requests and selects the first, with its detail and checks.
    const listed = await page.evaluate(async (id) => {
      await window.stores.pullRequests.getState().load(id);
      const state = window.stores.pullRequests.getState();
      return { error: state.error, items: state.items, selectedId: state.selectedId };
    }, repoId);
    assert.equal(listed.error, null);
    assert.equal(listed.items.length, 1, JSON.stringify(forge.requests.map((request) => request.key)));
    assert.equal(listed.items[0].title, PULL.title);
    assert.equal(listed.selectedId, listed.items[0].id);
    const viewed = await eventually(
      () => page.evaluate(() => ({ error: window.stores.pullRequests.getState().error, detail: window.stores.pullRequests.getState().detail })),
      (value) => value.detail !== null,
    );
    assert.equal(viewed.error, null);
    assert.equal(viewed.detail.body, PULL.body, 'the body is kept as text');
    assert.equal(viewed.detail.head_sha, PULL.head.sha);
    assert.deepEqual(
      viewed.detail.files.map((file) => file.path),
      ['README.md'],
    );
    assert.equal(await page.evaluate(() => window.__owned), undefined);
    const checks = await eventually(
      () => page.evaluate(() => window.stores.ciChecks.getState().checks),
      (list) => list.length === 1,
    );
    assert.equal(checks[0].name, 'build');
    assert.deepEqual(
      forge.requests.map((request) => request.key),
      [
        'GET /repos/o/n/pulls?state=all&per_page=50',
        'GET /repos/o/n/pulls/7',
        'GET /repos/o/n/pulls/7/files?per_page=100',
        `GET /repos/o/n/commits/${PULL.head.sha}/check-runs`,
      ],
    );
    assert.equal(forge.requests[0].headers.authorization, undefined, 'no account is saved, no token is sent');

    // A blank comment, and a merge the repository's policy refuses, send nothing.
    forge.requests.length = 0;
    await page.evaluate(async (id) => {
      await window.stores.policy.getState().load(id);
      await window.stores.policy.getState().save({ ...window.stores.policy.getState().config, enforceDco: true });
    }, repoId);
    const refusals = await page.evaluate(async () => {
      const text = (promise) =>
        promise.then(
          () => null,
          (error) => String(error?.message ?? error),
        );
      const store = window.stores.pullRequests.getState();
      return { comment: await text(store.addComment('  ')), merge: await text(store.merge({ method: 0, deleteBranch: false })) };
    });
    assert.deepEqual(refusals, { comment: 'Comment body is required', merge: 'Signed-off-by is required by the DCO.' });
    assert.equal(relay.calls.filter((call) => call.name === 'rpc_pr_merge' || call.name === 'rpc_pr_comment').length, 0);
    assert.deepEqual(forge.requests, []);

    // What this forge's adapter cannot do fails as a failure, never as done; the forge gets nothing.
    const unsupported = await page.evaluate(async (id) => {
      const text = (promise) =>
        promise.then(
          () => null,
          (error) => String(error?.message ?? error),
        );
      const store = window.stores.pullRequests.getState();
      const comment = await text(store.addComment('Looks good'));
      const merge = await text(window.stores.pullRequests.getState().merge({ method: 0, deleteBranch: false, allowUnsafe: true }));
      const rerun = await text(window.stores.ciChecks.getState().rerun(id, window.stores.ciChecks.getState().checks[0].id));
      return { comment, merge, rerun, inFlight: window.stores.pullRequests.getState().actionInFlight, recovery: window.stores.views.recovery().isOpen };
    }, repoId);
    assert.match(unsupported.comment, /comment is not supported by the GitHub adapter/);
    assert.match(unsupported.merge, /merge is not supported by the GitHub adapter/);
    assert.match(unsupported.rerun, /rerun_check is not supported by the GitHub adapter/);
    assert.equal(unsupported.inFlight, null);
    assert.equal(unsupported.recovery, true, 'the failure is shown');
    assert.deepEqual(
      forge.requests.filter((request) => !request.key.startsWith('GET ')),
      [],
    );
  });
});
