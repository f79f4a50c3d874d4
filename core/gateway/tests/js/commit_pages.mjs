// The independent client, at its default message limit (4 MiB), reading the details of one commit
// of a repository through the gateway's Unix socket: a first request with no window, then the
// windows that follow until every file has come. Prints one JSON line: each reply's size and what
// the files add up to, for the test to compare with git.
// Usage: node commit_pages.mjs <socket path> <gitclient.proto> <repository> <commit>
import grpc from "@grpc/grpc-js";
import protoLoader from "@grpc/proto-loader";

const [socketPath, protoFile, repoPath, commit] = process.argv.slice(2);
const definition = protoLoader.loadSync(protoFile, {
  keepCase: true,
  longs: String,
  enums: String,
  defaults: true,
});
const v1 = grpc.loadPackageDefinition(definition).gitclient.v1;
const repo = new v1.RepositoryService(
  `unix:${socketPath}`,
  grpc.credentials.createInsecure(),
);
const unary = (method, request) =>
  new Promise((resolve, reject) =>
    repo[method](request, (err, reply) => (err ? reject(err) : resolve(reply))),
  );

const { repo_id } = await unary("OpenRepo", { path: repoPath });
const replies = [];
const lines = [];
let total = 0;
for (;;) {
  const reply = await unary("GetCommitDetails", {
    repo_id,
    commit_sha: commit,
    files_offset: lines.length,
  });
  replies.push({
    files: reply.files_changed.length,
    total: reply.files_total,
    message: reply.message,
  });
  total = reply.files_total;
  for (const f of reply.files_changed)
    lines.push(`${f.additions}\t${f.deletions}\t${f.path.display_hint}`);
  if (reply.files_changed.length === 0 || lines.length >= total) break;
}
repo.close();
console.log(JSON.stringify({ replies, total, lines }));
