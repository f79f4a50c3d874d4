// fleet.radar through the official MCP client over real repositories: each attention state as git
// itself reports it, the ranking, the maximum, argument errors as tool results, one audit line a call.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, existsSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const binary = process.env.OSTREL_MCP_SIDECAR_BINARY;
assert.ok(binary, 'OSTREL_MCP_SIDECAR_BINARY must name the built sidecar');

const gitEnv = {
  ...process.env, GIT_CONFIG_NOSYSTEM: '1', GIT_CONFIG_GLOBAL: '/dev/null',
  GIT_AUTHOR_NAME: 'T', GIT_AUTHOR_EMAIL: 't@example.com', GIT_COMMITTER_NAME: 'T', GIT_COMMITTER_EMAIL: 't@example.com',
};
const git = (dir, ...args) =>
  execFileSync('git', ['-c', 'init.defaultBranch=main', '-C', dir, ...args], { env: gitEnv, stdio: ['ignore', 'pipe', 'pipe'] })
    .toString();
const commit = (dir, file, text, message) => {
  writeFileSync(join(dir, file), text);
  git(dir, 'add', file);
  git(dir, 'commit', '-q', '-m', message);
};

// An origin with one commit and a clone per state; the other side pushes through `theirs`.
function fleet(root) {
  const origin = join(root, 'origin.git');
  const theirs = join(root, 'theirs');
  git(root, 'init', '-q', '--bare', origin);
  git(root, 'clone', '-q', origin, theirs);
  commit(theirs, 'a.txt', 'one\n', 'base');
  git(theirs, 'push', '-q', 'origin', 'HEAD:main');
  const clone = (name) => {
    const dir = join(root, name);
    git(root, 'clone', '-q', origin, dir);
    return dir;
  };
  const repos = {
    clean: clone('clean'), dirty: clone('dirty'), ahead: clone('ahead'), behind: clone('behind'), merging: clone('merging'),
  };
  writeFileSync(join(repos.dirty, 'a.txt'), 'edited\n');
  commit(repos.ahead, 'b.txt', 'b\n', 'mine');
  commit(repos.merging, 'a.txt', 'mine\n', 'mine');
  commit(theirs, 'a.txt', 'theirs\n', 'theirs');
  git(theirs, 'push', '-q', 'origin', 'HEAD:main');
  git(repos.behind, 'fetch', '-q');
  git(repos.merging, 'fetch', '-q');
  assert.throws(() => git(repos.merging, 'merge', '-q', 'origin/main'));
  repos.notRepo = mkdtempSync(join(root, 'plain-'));
  return repos;
}

async function connect(runDir) {
  const env = { PATH: process.env.PATH, HOME: runDir, OSTREL_RUN_DIR: runDir };
  const transport = new StdioClientTransport({ command: binary, args: [], env, stderr: 'pipe' });
  const client = new Client({ name: 'ostrel-fleet-test', version: '1.0.0' });
  await client.connect(transport);
  return client;
}

const payload = (result) => JSON.parse(result.content[0].text);

test('fleet.radar ranks real repositories as git sees them', async () => {
  const root = mkdtempSync(join(tmpdir(), 'ost-fleet-'));
  const client = await connect(root);
  try {
    const r = fleet(root);
    const result = await client.callTool({
      name: 'fleet.radar',
      arguments: {
        repoPaths: [r.clean, r.dirty, { root: r.ahead, id: 'ahead-id', name: 'Ahead' }],
        repositories: [r.behind, r.merging, r.notRepo],
      },
    });
    assert.equal(result.isError, false);
    const answer = payload(result);
    assert.deepEqual(Object.keys(answer), ['data', 'readOnly', 'source', 'tool']);
    assert.equal(answer.tool, 'fleet.radar');
    assert.equal(answer.source, 'local-git');
    const data = answer.data;
    assert.deepEqual(data.entries.map((e) => e.repoPath), [r.clean, r.dirty, r.ahead, r.behind, r.merging, r.notRepo]);
    assert.deepEqual(data.entries.map((e) => e.status), ['clean', 'local_changes', 'ahead', 'behind', 'conflict', 'unknown']);
    assert.deepEqual(data.attentionStack.map((a) => a.repoPath), [r.merging, r.dirty, r.behind, r.ahead, r.notRepo]);
    assert.deepEqual(Object.keys(data.attentionStack[0]),
      ['label', 'priority', 'repoId', 'repoPath', 'status', 'suggestedActions', 'summary']);
    const ahead = data.attentionStack.find((a) => a.repoPath === r.ahead);
    assert.equal(ahead.repoId, 'ahead-id');
    assert.equal(ahead.label, 'Ahead');
    assert.equal(data.requestedCount, 6);
    assert.equal(data.scannedCount, 6);
    assert.equal(data.truncatedCount, 0);
    assert.equal(data.failedCount, 1);
    assert.equal(data.conflictCount, 1);
    assert.ok(data.dirtyCount >= 1);
    assert.deepEqual(data.network, { fetchPerformed: false, remoteStateSource: 'cached local refs only' });
    assert.ok(Number.isInteger(data.elapsedMs) && data.elapsedMs >= 0);
    // Read-only: the mid-merge repository is still mid-merge, nothing was fetched into `behind`.
    assert.ok(existsSync(join(r.merging, '.git', 'MERGE_HEAD')));
    assert.equal(git(r.behind, 'rev-list', '--count', 'HEAD..origin/main').trim(), '1');

    // Beyond the maximum nothing is inspected: a repository listed third is not even looked at.
    const cut = payload(await client.callTool({ name: 'fleet.radar', arguments: { repoPaths: [r.dirty, r.dirty, r.merging], maxRepos: 2 } }));
    assert.deepEqual(cut.data.entries.map((e) => e.repoPath), [r.dirty, r.dirty]);
    assert.equal(cut.data.requestedCount, 3);
    assert.equal(cut.data.truncatedCount, 1);

    // A bad argument is a tool result with the error envelope, never a JSON-RPC failure.
    const bad = await client.callTool({ name: 'fleet.radar', arguments: { repoPaths: [3] } });
    assert.equal(bad.isError, true);
    const refusal = payload(bad);
    assert.deepEqual(Object.keys(refusal), ['error', 'readOnly', 'source', 'tool']);
    assert.equal(refusal.error.code, -32602);
    assert.equal(refusal.error.data.details, 'fleet repoPaths entries must be strings or objects');
    const none = payload(await client.callTool({ name: 'fleet.radar' }));
    assert.equal(none.error.data.details, 'fleet.radar expects an arguments object');

    const audit = readFileSync(join(root, 'audit', 'mcp.jsonl'), 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
    assert.deepEqual(audit.map((l) => [l.tool, l.result]),
      [['fleet.radar', 'success'], ['fleet.radar', 'success'], ['fleet.radar', 'error'], ['fleet.radar', 'error']]);
  } finally {
    await client.close();
    rmSync(root, { recursive: true, force: true });
  }
});
