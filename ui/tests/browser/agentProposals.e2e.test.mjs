// Agent write proposals end to end: an MCP client (the official SDK) calls the sidecar's preview
// tools, the sidecar posts them to the gateway's proposal bridge with the service token, and the
// page's proposal store approves them on the real core. git on the repositories is the oracle,
// and the agent must hear what was done.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, realpathSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, afterEach, before, describe, it as nodeIt } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { TEST_LIMIT_MS } from './browser.mjs';
import { HARNESS_MISSING, freePort, harnessProgram } from './relay.mjs';
import { commitFile, eventually, makeRepo, openRepo, startStack, writeFiles } from './relayPage.mjs';

// The SDK is installed for the sidecar's own client tests (scripts/setup.sh runs `npm ci` there).
const sdk = fileURLToPath(new URL('../../../core/mcp-sidecar/tests/sdk/node_modules/@modelcontextprotocol/sdk/dist/esm/', import.meta.url));
const sidecarOf = (harness) => join(dirname(realpathSync(harness)), 'ostrel-mcp-sidecar');
const harness = harnessProgram();
const skip = !harness
  ? HARNESS_MISSING
  : !existsSync(sidecarOf(harness))
    ? 'ostrel-mcp-sidecar is not built beside the harness'
    : !existsSync(join(sdk, 'client', 'index.js'))
      ? 'the MCP SDK is not installed in core/mcp-sidecar/tests/sdk (run scripts/setup.sh)'
      : false;
if (skip) console.log(`# ${skip}`);
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

let stack;
let relay;
let agent;
let bridgeAddress;

async function connectAgent() {
  const { Client } = await import(pathToFileURL(join(sdk, 'client', 'index.js')).href);
  const { StdioClientTransport } = await import(pathToFileURL(join(sdk, 'client', 'stdio.js')).href);
  // The sidecar finds the service token in the session's run directory, as an agent host's copy would.
  const transport = new StdioClientTransport({
    command: sidecarOf(harness),
    args: [],
    env: { PATH: process.env.PATH, HOME: relay.env.HOME, OSTREL_RUN_DIR: relay.env.OSTREL_RUN_DIR, OSTREL_MCP_HANDSHAKE_ADDR: `http://${bridgeAddress}/` },
    stderr: 'pipe',
  });
  const client = new Client({ name: 'ostrel-e2e-agent', version: '1.0.0' });
  await client.connect(transport);
  return client;
}

/** What the agent hears: the tool result's JSON and whether it is an error. */
async function answerOf(call) {
  const result = await call;
  assert.equal(result.content.length, 1);
  return { isError: result.isError === true, ...JSON.parse(result.content[0].text) };
}

/**
 * The agent calls a preview tool; the page polls until the proposal shows. Answers the pending
 * tool call and the page's record of the proposal.
 */
async function propose(page, tool, args) {
  const known = new Set(await page.evaluate(() => window.stores.agentProposals.getState().proposals.map((proposal) => proposal.previewId)));
  const call = agent.callTool({ name: tool, arguments: args }, undefined, { timeout: 170_000 });
  call.catch(() => {});
  const fresh = await eventually(
    async () => {
      await page.evaluate(() => window.stores.agentProposals.getState().poll());
      return page.evaluate((seen) => window.stores.agentProposals.getState().proposals.filter((proposal) => !seen.includes(proposal.previewId)), [...known]);
    },
    (list) => list.length > 0,
  );
  assert.equal(fresh.length, 1, `one new proposal for ${tool}`);
  return { call, proposal: fresh[0] };
}

const approve = (page, previewId) =>
  page.evaluate(async (id) => {
    await window.stores.agentProposals.getState().approve(id);
    const state = window.stores.agentProposals.getState();
    return { error: state.error, feedback: state.lastFeedback };
  }, previewId);

const head = (repo) => relay.git(repo, ['rev-parse', 'HEAD']).trim();
const porcelain = (repo) => relay.git(repo, ['status', '--porcelain', '--untracked-files=all']);

describe('agent proposals from an MCP client on the real core', { skip }, () => {
  before(async () => {
    bridgeAddress = `127.0.0.1:${await freePort()}`;
    stack = await startStack({ env: { OSTREL_MCP_HANDSHAKE_ADDR: bridgeAddress, OSTREL_DISABLE_MCP_HANDSHAKE: undefined } });
    relay = stack.relay;
    agent = await connectAgent();
  });
  after(async () => {
    await agent?.close();
    await stack?.close();
  });
  afterEach(async () => {
    await stack.closePages();
  });

  it('a merge for another repository is refused without recording; the one for the open repository merges', async () => {
    const shown = makeRepo(relay, 'shown');
    relay.git(shown, ['checkout', '-q', '-b', 'feature']);
    const featureTip = commitFile(relay, shown, 'feature.txt', 'f\n');
    relay.git(shown, ['checkout', '-q', 'main']);
    const mainTip = commitFile(relay, shown, 'main.txt', 'm\n');
    const other = makeRepo(relay, 'other');
    relay.git(other, ['branch', 'feature']);
    commitFile(relay, other, 'other.txt', 'o\n');
    const otherHead = head(other);
    const page = await stack.openStores();
    await openRepo(page, shown);

    const foreign = await propose(page, 'operation.preview.merge', { repoPath: other, sourceRef: 'feature', targetRef: 'main', reason: 'merge over there' });
    const refused = await approve(page, foreign.proposal.previewId);
    assert.equal(refused.error, `The agent proposal is for ${other}, but ${shown} is open in Ostrel; open ${other} to approve it.`);
    assert.equal(refused.feedback, null);
    assert.equal(head(other), otherHead, 'the other repository is untouched');
    assert.equal(head(shown), mainTip, 'the open repository is untouched');
    const stillPending = await page.evaluate(async () => {
      await window.stores.agentProposals.getState().poll();
      return window.stores.agentProposals.getState().proposals.map((proposal) => proposal.previewId);
    });
    assert.ok(stillPending.includes(foreign.proposal.previewId), 'no approval was recorded');
    await page.evaluate((id) => window.stores.agentProposals.getState().reject(id, 'wrong repository'), foreign.proposal.previewId);
    const rejected = await answerOf(foreign.call);
    assert.equal(rejected.isError, true);
    assert.equal(rejected.error.code, 10004);

    const merge = await propose(page, 'operation.preview.merge', { repoPath: shown, sourceRef: 'feature', targetRef: 'main', reason: 'ship it' });
    assert.equal(merge.proposal.reason, 'ship it');
    const approved = await approve(page, merge.proposal.previewId);
    assert.equal(approved.error, null);
    assert.deepEqual(approved.feedback, { previewId: merge.proposal.previewId, status: 'completed', message: undefined });
    assert.equal(relay.git(shown, ['log', '-1', '--format=%P']).trim(), `${mainTip} ${featureTip}`);
    assert.equal(porcelain(shown), '');
    const answer = await answerOf(merge.call);
    assert.equal(answer.isError, false, JSON.stringify(answer));
    assert.equal(answer.status, 'completed');
    assert.equal(answer.previewId, merge.proposal.previewId);
    assert.equal(head(other), otherHead);
  });

  it('a hard reset keeps the local changes in a safety stash', async () => {
    const repo = makeRepo(relay, 'reset', { 'a.txt': 'one\n' });
    const first = head(repo);
    commitFile(relay, repo, 'a.txt', 'two\n');
    writeFiles(repo, { 'a.txt': 'local edit\n', 'new.txt': 'untracked\n' });
    const page = await stack.openStores();
    await openRepo(page, repo);
    const reset = await propose(page, 'operation.preview.reset', { repoPath: repo, targetRef: first, mode: 'hard', reason: 'drop the last commit' });
    const approved = await approve(page, reset.proposal.previewId);
    assert.equal(approved.error, null);
    assert.equal(approved.feedback.status, 'completed', JSON.stringify(approved));
    assert.equal(head(repo), first);
    assert.equal(porcelain(repo), '');
    const stashes = relay.git(repo, ['stash', 'list']).trim().split('\n').filter(Boolean);
    assert.equal(stashes.length, 1, 'one safety stash');
    assert.equal(relay.git(repo, ['show', 'stash@{0}:a.txt']), 'local edit\n');
    assert.equal(relay.git(repo, ['show', 'stash@{0}^3:new.txt']), 'untracked\n');
    const answer = await answerOf(reset.call);
    assert.equal(answer.status, 'completed', JSON.stringify(answer));
  });

  it('discard restores the named paths only; a patch lands in the index', async () => {
    const repo = makeRepo(relay, 'discard', { 'a.txt': 'a\n', 'b.txt': 'b\n', 'c.txt': 'c\n' });
    writeFiles(repo, { 'a.txt': 'a changed\n', 'b.txt': 'b changed\n', 'n.txt': 'new\n' });
    const page = await stack.openStores();
    await openRepo(page, repo);
    await eventually(
      () =>
        page.evaluate(() =>
          window.stores.views
            .status()
            .changes.map((record) => record.path)
            .sort(),
        ),
      (paths) => JSON.stringify(paths) === JSON.stringify(['a.txt', 'b.txt', 'n.txt']),
    );
    const discard = await propose(page, 'operation.preview.discard', { repoPath: repo, paths: ['a.txt', 'n.txt'], reason: 'clean up' });
    const discarded = await approve(page, discard.proposal.previewId);
    assert.equal(discarded.feedback.status, 'completed', JSON.stringify(discarded));
    assert.equal(porcelain(repo), ' M b.txt\n');
    assert.equal(readFileSync(join(repo, 'a.txt'), 'utf8'), 'a\n');
    assert.equal(existsSync(join(repo, 'n.txt')), false);
    assert.equal((await answerOf(discard.call)).status, 'completed');

    writeFileSync(join(repo, 'c.txt'), 'c patched\n');
    const patchContent = relay.git(repo, ['diff', '--', 'c.txt']);
    relay.git(repo, ['checkout', '--', 'c.txt']);
    const patch = await propose(page, 'operation.preview.patch', { repoPath: repo, patchContent, applyToIndex: true, reason: 'fix c' });
    const patched = await approve(page, patch.proposal.previewId);
    assert.deepEqual(patched.feedback, { previewId: patch.proposal.previewId, status: 'completed', message: 'Applied patch to 1 file (staged to index).' });
    assert.equal(relay.git(repo, ['diff', '--cached', '--', 'c.txt']), patchContent);
    assert.equal(readFileSync(join(repo, 'c.txt'), 'utf8'), 'c patched\n');
    assert.equal((await answerOf(patch.call)).status, 'completed');
  });

  it('a plan failing at its second step skips the rest and tells the agent which step failed', async () => {
    const repo = makeRepo(relay, 'plan', { 'a.txt': 'a\n' });
    const start = head(repo);
    commitFile(relay, repo, 'a.txt', 'a2\n');
    const tip = head(repo);
    writeFiles(repo, { 'a.txt': 'local\n' });
    const page = await stack.openStores();
    await openRepo(page, repo);
    await eventually(
      () => page.evaluate(() => window.stores.views.status().changes.length),
      (count) => count === 1,
    );
    const plan = await propose(page, 'operation.preview.plan', {
      repoPath: repo,
      reason: 'tidy and merge',
      steps: [
        { operationType: 'discard', paths: ['a.txt'] },
        { operationType: 'merge', sourceRef: 'no-such-branch', targetRef: 'main' },
        { operationType: 'reset', targetRef: start, mode: 'hard' },
      ],
    });
    const approved = await approve(page, plan.proposal.previewId);
    assert.equal(approved.feedback.status, 'failed');
    assert.match(approved.feedback.message, /^Step 2 of 3 \(merge\) failed: .+\. Remaining steps were skipped\.$/);
    assert.equal(readFileSync(join(repo, 'a.txt'), 'utf8'), 'a2\n', 'the first step ran');
    assert.equal(head(repo), tip, 'the third step was skipped');
    assert.equal(porcelain(repo), '');
    const answer = await answerOf(plan.call);
    assert.equal(answer.isError, true);
    assert.ok(JSON.stringify(answer).includes('Step 2 of 3 (merge) failed'), JSON.stringify(answer));
  });
});
