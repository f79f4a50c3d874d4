// The independent client against the real indexer, search and AI services behind the gateway's
// Unix socket. Prints what they answered as one JSON line; the test compares it with git and with
// what its loopback provider recorded.
// Usage: node backends.mjs <socket path> <gitclient.proto> <repository> <provider origin>
import grpc from '@grpc/grpc-js';
import protoLoader from '@grpc/proto-loader';
import { writeFileSync } from 'node:fs';

const [socketPath, protoFile, repoPath, providerOrigin] = process.argv.slice(2);
const definition = protoLoader.loadSync(protoFile, { keepCase: true, longs: String, enums: String, defaults: true });
const v1 = grpc.loadPackageDefinition(definition).gitclient.v1;
const target = `unix:${socketPath}`;
const creds = grpc.credentials.createInsecure();

const unary = (client, method, request) =>
  new Promise((resolve, reject) => client[method](request, (err, reply) => (err ? reject(err) : resolve(reply))));

// Every message of a stream that ends by itself.
const readAll = (call) =>
  new Promise((resolve, reject) => {
    const seen = [];
    call.on('data', (item) => seen.push(item));
    call.on('error', reject);
    call.on('end', () => resolve(seen));
  });

// The first message of a stream that stays open, then the call is cancelled.
const readFirst = (call) =>
  new Promise((resolve, reject) => {
    call.on('data', (item) => {
      call.cancel();
      resolve(item);
    });
    call.on('error', (err) => (err.code === grpc.status.CANCELLED ? resolve(null) : reject(err)));
    call.on('end', () => resolve(null));
  });

const repo = new v1.RepositoryService(target, creds);
const indexer = new v1.IndexerService(target, creds);
const search = new v1.SearchService(target, creds);
const ai = new v1.AIService(target, creds);
const out = {};

const opened = await unary(repo, 'OpenRepo', { path: repoPath });
const repo_id = opened.repo_id;
out.repo_id = repo_id.value;

// The git service's status snapshot hands the indexer this repository's folder; from then on a
// request without a hint streams this repository's listing. The git service gives its probe only
// a few milliseconds, which a busy machine can miss, and probes again only for a changed tree:
// a retry adds an untracked file first (the listing and git's both hold it). A hand-off that is
// still listing answers NOT_FOUND, so the first retries only wait: a probe file written then would
// arrive as a change batch of its own and replace the full listing as the indexer's latest.
const deadline = Date.now() + 20000;
const probesFrom = Date.now() + 3000;
let snapshot = null;
let probes = 0;
for (let attempt = 0; Date.now() < deadline; ++attempt) {
  if (Date.now() >= probesFrom) writeFileSync(`${repoPath}/probe-${++probes}.txt`, 'p\n');
  if (attempt === 0 || probes > 0) await unary(repo, 'GetStatusSnapshot', { repo_id });
  try {
    const first = await readFirst(indexer.GetSnapshot({ repo_id: repo_id.value, path_hint: '' }));
    if (first && first.snapshot && first.snapshot.repo_id === repo_id.value) {
      snapshot = first.snapshot;
      break;
    }
  } catch (err) {
    if (err.code !== grpc.status.NOT_FOUND) throw err;
  }
  await new Promise((r) => setTimeout(r, 100));
}
if (snapshot === null) throw new Error('the indexer never followed the repository');
out.snapshot_repo_id = snapshot.repo_id;
out.snapshot_paths = snapshot.changes.map((c) => c.path);
out.probed = probes > 0;

const hits = await readAll(search.GlobalSearch({ repo_id, query: 'widget', limit: 50 }));
out.search = hits.map((h) =>
  h.file ? ['file', h.file.path] : h.commit ? ['commit', h.commit.sha, h.commit.summary] : ['ref', h.ref.name, h.ref.is_tag],
);
try {
  await readAll(search.GlobalSearch({ repo_id: { value: 'no-such-repo' }, query: 'x', limit: 5 }));
  out.unknown_repo = 'OK';
} catch (err) {
  out.unknown_repo = err.details;
}

await unary(ai, 'SetConfig', {
  provider: 'local',
  model: 'tiny',
  endpoint: `${providerOrigin}/v1/chat/completions`,
  is_default: true,
});
const generated = await unary(ai, 'GenerateCommitMessage', {
  provider: 'local',
  diff_summary: '+ widget',
  prompt_template: 'Describe: {{diff}}',
});
out.commit_message = generated.message;

for (const c of [repo, indexer, search, ai]) c.close();
console.log(JSON.stringify(out));
