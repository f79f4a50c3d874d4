// 1,000 tools/call round trips through the SDK client: the sidecar (audit and signing on) against
// the SDK's own stdio server answering a one-line tool.
// Usage: node sdk_roundtrip.mjs <ostrel-mcp-sidecar>
import { mkdtempSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const sdk = new URL('../tests/sdk/node_modules/@modelcontextprotocol/sdk/dist/esm/', import.meta.url);
const { Client } = await import(new URL('client/index.js', sdk));
const { StdioClientTransport } = await import(new URL('client/stdio.js', sdk));

const CALLS = 1000;

async function measure(command, args, env) {
  const client = new Client({ name: 'bench', version: '1.0.0' });
  await client.connect(new StdioClientTransport({ command, args, env: { PATH: process.env.PATH, ...env } }));
  for (let i = 0; i < 50; i++) await client.callTool({ name: 'repo.status' });
  const start = process.hrtime.bigint();
  for (let i = 0; i < CALLS; i++) await client.callTool({ name: 'repo.status' });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  await client.close();
  return ms;
}

const dir = mkdtempSync(join(tmpdir(), 'ost-bench-'));
try {
  const key = join(dir, 'key.pem');
  execFileSync('openssl', ['genpkey', '-algorithm', 'ed25519', '-out', key]);
  const sidecar = await measure(process.argv[2], [], { OSTREL_RUN_DIR: dir, OSTREL_MCP_AUDIT_SIGN_KEY: key });
  const reference = await measure(process.execPath, [fileURLToPath(new URL('sdk_echo_server.mjs', import.meta.url))], {});
  console.log(`sidecar:   ${CALLS} calls in ${sidecar.toFixed(0)} ms (${(sidecar / CALLS).toFixed(3)} ms/call)`);
  console.log(`reference: ${CALLS} calls in ${reference.toFixed(0)} ms (${(reference / CALLS).toFixed(3)} ms/call)`);
  console.log(`ratio: ${(sidecar / reference).toFixed(2)}x`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
