// A large generated history, for tests and benchmarks alike, as one fast-import stream: `commits`
// commits on `branches` branches that grow in turn (every 7th commit merges the previous branch's
// tip), a lightweight tag on every (commits / tags)-th commit, authors from a small set, `step`
// seconds apart from `start` on. `files` (path to text) go into the first commit, so the working
// tree holds them. Commit n's summary is "commit n on b<branch>".
export function historyImportStream({ commits, branches, tags, start = 1_600_000_000, step = 1, files = {} }) {
  const tips = new Array(branches).fill(0);
  const parts = [];
  for (let index = 1; index <= commits; index++) {
    const branch = index % branches;
    const who = `Dev${index % 17} Person <dev${index % 17}@example.com> ${start + index * step} +0000`;
    const message = `commit ${index} on b${branch}`;
    parts.push(`commit refs/heads/b${branch}\nmark :${index}\nauthor ${who}\ncommitter ${who}\ndata ${message.length}\n${message}\n`);
    const parent = tips[branch] || (index > 1 ? index - 1 : 0);
    if (parent) parts.push(`from :${parent}\n`);
    const other = tips[(branch + branches - 1) % branches];
    if (index % 7 === 0 && other && other !== parent) parts.push(`merge :${other}\n`);
    if (index === 1) for (const [path, text] of Object.entries(files)) parts.push(`M 100644 inline ${path}\ndata ${Buffer.byteLength(text)}\n${text}\n`);
    tips[branch] = index;
    if (index % Math.floor(commits / tags) === 0) parts.push(`reset refs/tags/t${index}\nfrom :${index}\n\n`);
  }
  return parts.join('');
}

/**
 * The history above in a new repository made through the relay (`relay.tempDir`, `relay.git`),
 * HEAD on `head` with its files checked out and the commit graph written, as git leaves a
 * repository after its maintenance. Returns the repository's path.
 */
export function makeLargeHistory(relay, name, { head = 'b0', ...options }) {
  const repo = relay.tempDir(name);
  relay.git(repo, ['init', '-q', '-b', head]);
  relay.git(repo, ['fast-import', '--quiet', `--active-branches=${options.branches + 1}`], { input: historyImportStream(options) });
  relay.git(repo, ['reset', '-q', '--hard', head]);
  relay.git(repo, ['commit-graph', 'write', '--reachable']);
  return repo;
}
