// The official MCP client drives the built sidecar over stdio: what an agent host meets.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { execFileSync, spawn } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { McpError } from '@modelcontextprotocol/sdk/types.js';
import { z } from 'zod';

const binary = process.env.OSTREL_MCP_SIDECAR_BINARY;
assert.ok(binary, 'OSTREL_MCP_SIDECAR_BINARY must name the built sidecar');

const READ_TOOLS = [
  'repo.brief', 'repo.scope', 'safety.timeline', 'safety.eventDetails', 'fleet.radar', 'repo.status', 'repo.refs',
  'repo.branchStack', 'repo.conflictPreflight', 'repo.reflog', 'repo.history', 'commit.details', 'worktree.changes',
  'worktree.list', 'submodule.status', 'diff.text', 'diff.semantic', 'diff.semanticFallbacks',
  'quarn.latestRestorePoint', 'quarn.restorePoints', 'quarn.restorePointDetails',
];
const PROPOSALS = ['operation.preview.merge', 'operation.preview.rebase', 'operation.preview.discard',
  'operation.preview.reset', 'operation.preview.patch', 'operation.preview.plan'];

async function connect(extraEnv = {}) {
  const runDir = mkdtempSync(join(tmpdir(), 'ost-mcp-'));
  const env = { PATH: process.env.PATH, HOME: runDir, OSTREL_RUN_DIR: runDir, ...extraEnv };
  const transport = new StdioClientTransport({ command: binary, args: [], env, stderr: 'pipe' });
  const client = new Client({ name: 'ostrel-sdk-test', version: '1.0.0' });
  const errors = [];
  client.onerror = (e) => errors.push(e);
  // The client reports the version the server answered through this hook.
  let protocolVersion;
  transport.setProtocolVersion = (v) => { protocolVersion = v; };
  await client.connect(transport);
  const auditLines = () => {
    const file = join(runDir, 'audit', 'mcp.jsonl');
    return existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter((l) => l).map((l) => JSON.parse(l)) : [];
  };
  const close = async () => {
    await client.close();
    rmSync(runDir, { recursive: true, force: true });
  };
  return { client, errors, auditLines, close, protocolVersion };
}

function payload(result) {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  return JSON.parse(result.content[0].text);
}

test('initialize and tools/list through the SDK client', async () => {
  const s = await connect();
  try {
    assert.equal(s.protocolVersion, '2024-11-05');
    assert.deepEqual(s.client.getServerVersion(), { name: 'ostrel-mcp-sidecar', version: '0.1.0' });
    assert.deepEqual(s.client.getServerCapabilities(), { tools: { listChanged: false } });
    const { tools } = await s.client.listTools();
    assert.deepEqual(tools.map((t) => t.name), [...READ_TOOLS, ...PROPOSALS]);
    tools.forEach((t, i) => {
      assert.equal(t.annotations.readOnlyHint, i < 21, t.name);
      assert.equal(t.inputSchema.type, 'object');
      assert.equal(t.inputSchema.additionalProperties, true);
      assert.ok(t.description.length > 0);
    });
    assert.deepEqual(tools.find((t) => t.name === 'fleet.radar').inputSchema.required, ['repoPaths']);
    await s.client.ping();
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('tool answers without a gateway, each call audited once', async () => {
  const s = await connect();
  try {
    let calls = 0;
    const call = async (name, args) => {
      calls += 1;
      return s.client.callTool(args === undefined ? { name } : { name, arguments: args });
    };

    const timeline = await call('safety.timeline', { repoPath: '/tmp' });
    assert.equal(timeline.isError, true);
    const t = payload(timeline);
    assert.equal(t.error.code, 10001);
    assert.equal(t.error.message, 'Gateway is not configured');
    assert.equal(t.tier, 'ostrel');
    assert.equal(t.readOnly, true);

    const status = payload(await call('repo.status'));
    assert.equal(status.error.code, 10001);
    assert.equal('tier' in status, false);

    const merge = await call('operation.preview.merge', { repoPath: '/tmp', reason: 'x' });
    assert.equal(merge.isError, true);
    const m = payload(merge);
    assert.equal(m.error.code, 10003);
    assert.equal(m.error.message, 'Ostrel desktop is not connected for the write handshake');
    assert.equal(m.error.data.gatewayConfigured, false);
    assert.equal(m.readOnly, false);
    assert.equal(m.tool, 'operation.preview.merge');

    calls += 1;
    await assert.rejects(s.client.callTool({ name: 'Repo.brief' }), (e) => {
      assert.ok(e instanceof McpError);
      assert.equal(e.code, -32602);
      assert.deepEqual(e.data.allowedTools, READ_TOOLS);
      assert.equal(e.data.tool, 'Repo.brief');
      return true;
    });

    calls += 1;
    await assert.rejects(s.client.request({ method: 'tools/call', params: ['not', 'an', 'object'] }, z.any()), (e) => {
      assert.equal(e.code, -32602);
      assert.equal(e.data.details, 'tools/call expects an object');
      return true;
    });

    // A notification is never answered; the next request still is.
    await s.client.notification({ method: 'notifications/cancelled', params: { requestId: 12345, reason: 'test' } });
    await s.client.ping();

    const lines = s.auditLines();
    assert.equal(lines.length, calls);
    assert.deepEqual(lines.map((l) => l.result), ['error', 'error', 'error', 'blocked', 'blocked']);
    assert.equal(lines[2].readOnly, false);
    assert.equal(lines[2].approval, 'required');
    assert.equal(lines[3].summary, 'MCP tool Repo.brief was blocked: Tool is not on the read-only whitelist');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('a configured gateway without a repository path answers 10002', async () => {
  const s = await connect({ OSTREL_GATEWAY_ADDR: '' });
  try {
    const p = payload(await s.client.callTool({ name: 'repo.status', arguments: {} }));
    assert.equal(p.error.code, 10002);
    assert.equal(p.error.message, 'Gateway transport is not wired yet');
    assert.equal('tier' in p, false);
    // The empty address counts as configured for the gate, but not as a bridge address.
    const q = payload(await s.client.callTool({ name: 'operation.preview.plan', arguments: {} }));
    assert.equal(q.error.code, 10003);
  } finally {
    await s.close();
  }
});

// The diff travels escaped twice (the payload text inside the answer line), so a diff of a few
// megabytes full of quotes and backslashes makes one line beyond 10 MiB, the SDK client's default
// message buffer (a host must raise `maxBufferSize` for such answers). The line must reach a
// reader that drains the pipe slowly whole and unchanged. Read here straight from the pipe: the
// SDK client's buffer copies the whole line again for every chunk, seconds at this size.
test('diff.text sends an answer line beyond 10 MiB whole through a slowly read pipe', async () => {
  const work = mkdtempSync(join(tmpdir(), 'ost-mcp-big-'));
  const repo = join(work, 'r');
  mkdirSync(repo);
  const git = (...args) => execFileSync('git', ['-C', repo, ...args], { maxBuffer: 1 << 30 });
  try {
    git('init', '-q', '-b', 'main');
    const body = (tag) => `${tag} ${'"\\'.repeat(30)}\n`.repeat(22000);
    writeFileSync(join(repo, 'q.txt'), body('old'));
    git('add', '-A');
    git('-c', 'user.name=t', '-c', 'user.email=t@e', 'commit', '-qm', 'base');
    writeFileSync(join(repo, 'q.txt'), body('new'));
    const expected = git('diff', '--no-ext-diff', '--no-textconv', '--no-color').toString('utf8');

    const env = { PATH: process.env.PATH, HOME: work, OSTREL_RUN_DIR: work, OSTREL_MCP_AUDIT_DISABLED: '1' };
    const child = spawn(binary, [], { env, stdio: ['pipe', 'pipe', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (c) => { stderr += c; });
    const line = new Promise((resolve, reject) => {
      const chunks = [];
      let paused = 0;
      child.stdout.on('data', (chunk) => {
        chunks.push(chunk);
        if (chunk.includes(10)) return resolve(Buffer.concat(chunks));
        // Stall now and then, so the sidecar meets a full pipe mid-line.
        if (chunks.length % 16 === 1 && paused < 8) {
          paused += 1;
          child.stdout.pause();
          setTimeout(() => child.stdout.resume(), 20);
        }
      });
      child.on('close', () => reject(new Error(`sidecar ended before answering: ${stderr}`)));
    });
    child.stdin.write(JSON.stringify({ jsonrpc: '2.0', id: 7, method: 'tools/call',
      params: { name: 'diff.text', arguments: { repoPath: repo } } }) + '\n');
    const bytes = await line;
    child.stdin.end();
    await new Promise((resolve) => child.on('close', resolve));
    assert.ok(bytes.length > 10 * 1024 * 1024, `answer of ${bytes.length} bytes`);
    assert.equal(bytes.indexOf(10), bytes.length - 1, 'one line, ended by its line feed');
    const answer = JSON.parse(bytes.toString('utf8'));
    assert.equal(answer.id, 7);
    assert.equal(answer.result.isError, false);
    const p = payload(answer.result);
    assert.equal(p.data.diff.length, expected.length);
    assert.ok(p.data.diff === expected, 'the diff arrives unchanged');
    assert.equal(stderr, '');
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

// Hostile input from an agent: a message nested 200,000 deep (written straight to the pipe: the
// client's own encoder cannot write one) and 10 MB arguments to the path-taking tools are refused
// with JSON-RPC errors, and the same connection answers the next request.
test('deep nesting and 10 MB arguments are refused and the sidecar keeps serving', async () => {
  const s = await connect();
  try {
    const depth = 200000;
    const child = s.client.transport._process;
    // The client has no request to match these refusals to, so they are read here beside it: the
    // array's carries no id (it has none), the deep request's carries the id it opens with.
    let seen = '';
    child.stdout.on('data', (chunk) => { seen += chunk; });
    const unmatched = () =>
      seen.split('\n').filter((l) => l.includes('"id":null') || l.includes('"id":901')).map((l) => JSON.parse(l));
    child.stdin.write(`${'['.repeat(depth)}${']'.repeat(depth)}\n`);
    child.stdin.write(`{"jsonrpc":"2.0","id":901,"method":"tools/call","params":{"name":"repo.scope","arguments":{"repoPath":${
      '{"a":'.repeat(depth)}1${'}'.repeat(depth)}}}}\n`);
    assert.deepEqual((await s.client.callTool({ name: 'repo.status', arguments: {} })).isError, true);
    const answers = unmatched();
    assert.equal(answers.length, 2);
    assert.deepEqual(answers.map((answer) => answer.id).sort(), [901, null].sort());
    for (const answer of answers) {
      assert.equal(answer.error.code, -32600);
      assert.match(answer.error.data.details, /^nesting deeper than 256 levels at line 1, column \d+$/);
    }

    const huge = 'x'.repeat(10 * 1024 * 1024);
    for (const [name, args] of [
      ['repo.scope', { repoPath: huge }],
      ['diff.text', { repoPath: huge }],
      ['diff.semantic', { repoPath: '/tmp', path: huge }],
      ['repo.history', { repoPath: '/tmp', path: huge }],
      ['commit.details', { repoPath: '/tmp', commit: huge }],
    ]) {
      await assert.rejects(s.client.callTool({ name, arguments: args }), (e) => {
        assert.ok(e instanceof McpError, `${name}: ${e}`);
        assert.equal(e.code, -32602, name);
        assert.match(e.data.details, /longer than \d+ bytes/, name);
        return true;
      });
    }
    await s.client.ping();
    // The client reported the two answers it could not match, and nothing else.
    assert.equal(s.errors.length, 2, String(s.errors));
  } finally {
    await s.close();
  }
});
