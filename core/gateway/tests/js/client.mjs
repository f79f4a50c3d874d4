// An independent gRPC client (grpc-js, messages loaded from the .proto at run time) driving the
// gateway's Unix socket. Usage: node client.mjs <socket path> <gitclient.proto> [repository]
// Without a repository the git service is the test stand-in (epoch 42, two status updates); with
// one it is the real service and the repository has one commit ("first") and "a.txt" modified.
import grpc from '@grpc/grpc-js';
import protoLoader from '@grpc/proto-loader';
import assert from 'node:assert/strict';

const [socketPath, protoFile, repoPath] = process.argv.slice(2);
const definition = protoLoader.loadSync(protoFile, { keepCase: true, longs: String, enums: String, defaults: true });
const v1 = grpc.loadPackageDefinition(definition).gitclient.v1;
const target = `unix:${socketPath}`;
const creds = grpc.credentials.createInsecure();

const unary = (client, method, request) =>
  new Promise((resolve, reject) => client[method](request, (err, reply) => (err ? reject(err) : resolve(reply))));

const system = new v1.SystemService(target, creds);
const repo = new v1.RepositoryService(target, creds);
const pulls = new v1.PullRequestService(target, creds);

const version = await unary(system, 'Version', {});
assert.equal(version.version, '0.1.0');
assert.equal(version.protocol, 'v1');

const health = await unary(system, 'Health', {});
assert.equal(health.ok, true, JSON.stringify(health));

const readStream = (call, wanted) =>
  new Promise((resolve, reject) => {
    const seen = [];
    call.on('data', (item) => {
      seen.push(item);
      if (seen.length === wanted) {
        call.cancel();
        resolve(seen);
      }
    });
    call.on('error', (err) => (err.code === grpc.status.CANCELLED ? resolve(seen) : reject(err)));
    call.on('end', () => resolve(seen));
  });

if (repoPath === undefined) {
  const epoch = await unary(repo, 'GetRepoEpoch', { repo_id: { value: 'r-js' } });
  assert.equal(epoch.timestamp, '42');
  const updates = await readStream(repo.GetStatus({ repo_id: { value: 'r-js' } }), -1);
  assert.deepEqual(updates.map((u) => [u.repo_id.value, u.seq]), [['r-js', '1'], ['r-js', '2']]);
} else {
  const opened = await unary(repo, 'OpenRepo', { path: repoPath });
  const repo_id = opened.repo_id;
  assert.ok(repo_id.value.length > 0);
  const [first] = await readStream(repo.GetStatus({ repo_id }), 1);
  assert.deepEqual(first.changes.map((c) => [c.path.raw.toString(), c.staged]), [['a.txt', false]]);
  await unary(repo, 'GitStage', { repo_id, paths: ['a.txt'] });
  const snapshot = await unary(repo, 'GetStatusSnapshot', { repo_id });
  assert.ok(snapshot.changes.some((c) => c.path.raw.toString() === 'a.txt' && c.staged), JSON.stringify(snapshot));
  const history = await readStream(repo.GetHistory({ repo_id, limit: 10 }), -1);
  assert.deepEqual(history.map((h) => h.summary), ['first']);
}

await assert.rejects(unary(pulls, 'List', {}), (err) => err.code === grpc.status.INVALID_ARGUMENT);
const listed = await unary(pulls, 'List', { repo_id: { value: 'demo-repo' }, page: { size: 2 } });
assert.deepEqual(listed.items.map((i) => i.id.value).sort(), ['PR-101', 'PR-102']);
assert.equal(listed.page.next_cursor, '2');
await assert.rejects(
  unary(pulls, 'Merge', { repo_id: { value: 'demo-repo' }, pr_id: { value: 'PR-101' }, allow_unsafe: true }),
  (err) => err.code === grpc.status.UNIMPLEMENTED && err.details === 'merge is not supported by the sample adapter',
);
const ci = new v1.CiService(target, creds);
const checks = await unary(ci, 'GetStatus', { repo_id: { value: 'demo-repo' } });
assert.deepEqual(checks.checks.map((c) => c.id), ['lint', 'tests']);

for (const c of [system, repo, pulls, ci]) c.close();
console.log('independent client: all checks passed');
