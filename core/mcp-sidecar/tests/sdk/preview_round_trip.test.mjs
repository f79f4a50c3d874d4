// An agent's write request end to end: the official MCP client calls a preview tool of the built
// sidecar, the sidecar posts it to the gateway's proposal bridge, and this test plays the app over
// HTTP with the service token. The agent must hear what the app decided and did.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const sidecar = process.env.OSTREL_MCP_SIDECAR_BINARY;
const bridgeHost = process.env.OSTREL_PROPOSAL_BRIDGE_HOST;
const TOKEN = 'c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00';

// The bridge alone, on a free loopback port; resolves with its "ip:port" and a stopper.
async function startBridge() {
  const child = spawn(bridgeHost, [TOKEN], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const address = await new Promise((resolve, reject) => {
    lines.once('line', resolve);
    child.once('exit', (code) => reject(new Error(`bridge host exited with ${code}`)));
  });
  const stop = () => new Promise((resolve) => {
    child.once('exit', resolve);
    child.stdin.end();
  });
  return { address, stop };
}

function app(address) {
  const base = `http://${address}`;
  const headers = { 'X-Ostrel-Token': TOKEN };
  return {
    async pending() {
      const res = await fetch(`${base}/v1/internal/mcp/pending`, { headers });
      assert.equal(res.status, 200);
      return (await res.json()).pending;
    },
    async decide(verb, id, body) {
      const res = await fetch(`${base}/v1/internal/mcp/${verb}/${id}`, {
        method: 'POST', headers: { ...headers, 'Content-Type': 'application/json' }, body: JSON.stringify(body),
      });
      return res.status;
    },
  };
}

// The one proposal the sidecar has posted, polled for until it shows (10 s at most).
async function nextPending(theApp, seen) {
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline) {
    const fresh = (await theApp.pending()).filter((p) => !seen.has(p.previewId));
    if (fresh.length > 0) {
      seen.add(fresh[0].previewId);
      return fresh[0];
    }
    await new Promise((r) => setTimeout(r, 20));
  }
  assert.fail('no proposal reached the bridge');
}

function payload(result) {
  assert.equal(result.content.length, 1);
  return JSON.parse(result.content[0].text);
}

test('previews through the SDK client reach the app and answer its decision', { skip: !bridgeHost && 'no bridge host built' }, async () => {
  const bridge = await startBridge();
  const runDir = mkdtempSync(join(tmpdir(), 'ost-mcp-prev-'));
  // The sidecar reads the gateway's token from its run directory, as in a real session.
  mkdirSync(join(runDir, 'security'), { recursive: true, mode: 0o700 });
  writeFileSync(join(runDir, 'security', 'service_token'), TOKEN, { mode: 0o600 });
  const transport = new StdioClientTransport({
    command: sidecar,
    env: { PATH: process.env.PATH, HOME: runDir, OSTREL_RUN_DIR: runDir, OSTREL_MCP_HANDSHAKE_ADDR: `http://${bridge.address}/` },
    stderr: 'pipe',
  });
  const client = new Client({ name: 'ostrel-sdk-preview-test', version: '1.0.0' });
  const errors = [];
  client.onerror = (e) => errors.push(e);
  const theApp = app(bridge.address);
  const seen = new Set();
  try {
    await client.connect(transport);

    // Approved, then carried out: the agent hears the app's result, not the approval.
    const merge = client.callTool({
      name: 'operation.preview.merge',
      arguments: { repoPath: '/r', sourceRef: 'feature', targetRef: 'main', reason: 'ship it' },
    });
    const proposed = await nextPending(theApp, seen);
    assert.equal(proposed.operationType, 'merge');
    assert.equal(proposed.sourceRef, 'feature');
    assert.equal(proposed.reason, 'ship it');
    assert.equal(await theApp.decide('approve', proposed.previewId, {}), 200);
    assert.equal(await theApp.decide('complete', proposed.previewId, { success: true, result: { message: 'Merged feature into main' } }), 200);
    const merged = await merge;
    assert.equal(merged.isError, false);
    const m = payload(merged);
    assert.equal(m.status, 'completed');
    assert.equal(m.previewId, proposed.previewId);
    assert.equal(m.tool, 'operation.preview.merge');
    assert.deepEqual(m.data.result, { message: 'Merged feature into main' });

    // Rejected: an error result the agent can read, and the proposal can no longer be approved.
    const discard = client.callTool({ name: 'operation.preview.discard', arguments: { repoPath: '/r', paths: ['a.txt'] } });
    const second = await nextPending(theApp, seen);
    assert.deepEqual(second.paths, ['a.txt']);
    assert.equal(await theApp.decide('reject', second.previewId, { reason: '' }), 200);
    const rejected = await discard;
    assert.equal(rejected.isError, true);
    const r = payload(rejected);
    assert.equal(r.error.code, 10004);
    assert.equal(r.error.message, 'User rejected the discard preview inside Ostrel.');
    assert.equal(await theApp.decide('approve', second.previewId, {}), 409);
    assert.deepEqual(await theApp.pending(), []);
    assert.deepEqual(errors, []);
  } finally {
    await client.close();
    await bridge.stop();
    rmSync(runDir, { recursive: true, force: true });
  }
});
