// diff.text of a large working-tree diff (50 MB by default) through the SDK client, against
// `git diff --no-ext-diff --no-textconv --no-color` read from a pipe on the same repository.
// Medians of five runs each. Beside the SDK figure it times the raw answer line read straight from
// the sidecar's pipe, which shows what the client's own line buffer adds.
// Usage: node diff_text.mjs <ostrel-mcp-sidecar> [megabytes=50]
import { mkdtempSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { execFileSync, spawn } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const sdk = new URL('../tests/sdk/node_modules/@modelcontextprotocol/sdk/dist/esm/', import.meta.url);
const { Client } = await import(new URL('client/index.js', sdk));
const { StdioClientTransport } = await import(new URL('client/stdio.js', sdk));

const RUNS = 5;
const megabytes = Number(process.argv[3] ?? 50);

// 50 files; each line changes, so the diff is about twice the files' size.
function makeRepo(dir) {
  const repo = join(dir, 'r');
  mkdirSync(repo);
  const git = (...args) => execFileSync('git', ['-C', repo, ...args], { stdio: ['ignore', 'ignore', 'inherit'] });
  git('init', '-q', '-b', 'main');
  const files = 50;
  const lines = Math.ceil((megabytes * 1024 * 1024) / 2 / files / 40);
  const body = (tag) => Array.from({ length: lines }, (_, i) => `${tag} line ${String(i).padStart(8, '0')} "quoted" \\ tab\t<x>\n`).join('');
  for (let f = 0; f < files; f++) writeFileSync(join(repo, `f${f}.txt`), body('old'));
  git('add', '-A');
  git('-c', 'user.name=b', '-c', 'user.email=b@e', 'commit', '-qm', 'base');
  for (let f = 0; f < files; f++) writeFileSync(join(repo, `f${f}.txt`), body('new'));
  return repo;
}

function median(v) {
  const s = [...v].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function gitDiff(repo) {
  return new Promise((resolve, reject) => {
    const child = spawn('git', ['-C', repo, 'diff', '--no-ext-diff', '--no-textconv', '--no-color'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let bytes = 0;
    child.stdout.on('data', (chunk) => { bytes += chunk.length; });
    child.on('error', reject);
    child.on('close', (code) => (code === 0 ? resolve(bytes) : reject(new Error(`git diff exited ${code}`))));
  });
}

// One diff.text answer line read straight from a sidecar's pipe, as a line-reading host without
// the SDK's buffer would; its time in ms.
function rawSession(command, env) {
  const child = spawn(command, [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  let chunks = [];
  let waiting = null;
  child.stdout.on('data', (chunk) => {
    chunks.push(chunk);
    if (chunk.includes(10) && waiting) waiting(Buffer.concat(chunks));
  });
  const call = (message) => new Promise((resolve) => {
    chunks = [];
    waiting = resolve;
    child.stdin.write(JSON.stringify(message) + '\n');
  });
  return { call, close: () => child.stdin.end() };
}

const dir = mkdtempSync(join(tmpdir(), 'ost-diff-bench-'));
try {
  const repo = makeRepo(dir);
  execFileSync('git', ['-C', repo, 'status', '-s'], { stdio: 'ignore' });
  const client = new Client({ name: 'bench', version: '1.0.0' });
  await client.connect(new StdioClientTransport({
    command: process.argv[2],
    args: [],
    env: { PATH: process.env.PATH, HOME: dir, OSTREL_RUN_DIR: dir, OSTREL_MCP_AUDIT_DISABLED: '1' },
    // The answer line is the diff escaped twice; the client's default buffer (10 MiB) would drop
    // the connection on it.
    maxBufferSize: 1 << 30,
  }));
  const ours = [];
  const theirs = [];
  let diffBytes = 0;
  for (let i = 0; i < RUNS; i++) {
    let t = process.hrtime.bigint();
    const result = await client.callTool({ name: 'diff.text', arguments: { repoPath: repo } }, undefined, { timeout: 600000 });
    const text = JSON.parse(result.content[0].text).data.diff;
    ours.push(Number(process.hrtime.bigint() - t) / 1e6);
    t = process.hrtime.bigint();
    diffBytes = await gitDiff(repo);
    theirs.push(Number(process.hrtime.bigint() - t) / 1e6);
    if (Buffer.byteLength(text) !== diffBytes) throw new Error(`diff sizes differ: ${Buffer.byteLength(text)} vs ${diffBytes}`);
  }
  await client.close();
  const raw = rawSession(process.argv[2], { PATH: process.env.PATH, HOME: dir, OSTREL_RUN_DIR: dir, OSTREL_MCP_AUDIT_DISABLED: '1' });
  await raw.call({ jsonrpc: '2.0', id: 0, method: 'initialize', params: { protocolVersion: '2024-11-05', capabilities: {}, clientInfo: { name: 'bench', version: '1' } } });
  const piped = [];
  let lineBytes = 0;
  for (let i = 0; i < RUNS; i++) {
    const t = process.hrtime.bigint();
    const line = await raw.call({ jsonrpc: '2.0', id: i + 1, method: 'tools/call', params: { name: 'diff.text', arguments: { repoPath: repo } } });
    piped.push(Number(process.hrtime.bigint() - t) / 1e6);
    lineBytes = line.length;
  }
  raw.close();
  const a = median(ours);
  const b = median(theirs);
  const c = median(piped);
  console.log(`diff.text ${(diffBytes / 1048576).toFixed(1)} MB (answer line ${(lineBytes / 1048576).toFixed(1)} MB): SDK client ${a.toFixed(0)} ms  git diff pipe ${b.toFixed(0)} ms  ratio ${(a / b).toFixed(2)}x (target <= 1.5x); answer line read from the pipe ${c.toFixed(0)} ms, ${(c / b).toFixed(2)}x`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
