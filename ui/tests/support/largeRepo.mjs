// A large repository made in seconds, for tests and benchmarks that need the size a person brings:
// one `git fast-import` stream for the commits (and annotated tag objects), then a `packed-refs`
// file written here for every reference, as a clone of a busy forge leaves it.
//
//   node ui/tests/support/largeRepo.mjs OUT [--commits N] [--merges N] [--refs N] [--pulls N] [--tags N] [--locals N] [--loosePulls 1]
//
// The shape: `main` with `commits` commits (one second apart, each changing one small file), a
// merge of a one-commit side line every `commits / merges` commits; `locals` local branches
// (main among them, tracking origin/main, three commits ahead); `pulls` references under
// refs/remotes/origin/pr/; `tags` tags (every third one annotated); the rest of `refs` as remote
// branches of origin; refs/remotes/origin/HEAD naming origin/main. The references point at
// commits spread over the history. With `loosePulls` the pull-request references are written as
// loose files (one `update-ref --stdin` transaction), as a fetch of them leaves a repository.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const LARGE_REPO_DEFAULTS = Object.freeze({ commits: 2000, merges: 0, refs: 60000, pulls: 55000, tags: 1500, locals: 500, loosePulls: false });

const pad = (n, width) => String(n).padStart(width, '0');

/** The names `makeLargeRepo` gives its references, so tests can pick one without listing. */
export const largeRepoNames = {
  local: (i) => (i === 0 ? 'main' : `feature/f-${pad(i, 5)}`),
  remote: (i) => (i === 0 ? 'main' : `feature/f-${pad(i, 5)}`),
  pull: (i) => `pr/${i + 1}`,
  tag: (i) => `v1.${Math.floor(i / 100)}.${i % 100}`,
};

function gitIn(repo, args, input) {
  return execFileSync('git', args, {
    cwd: repo,
    input,
    maxBuffer: 1 << 30,
    env: { ...process.env, GIT_CONFIG_NOSYSTEM: '1', GIT_TERMINAL_PROMPT: '0' },
  }).toString();
}

/**
 * Makes the repository at `dir` (created, must not hold a repository yet) and answers its shape:
 * the counts of each kind of reference and the commit ids of main's tip and first commit.
 */
export function makeLargeRepo(dir, options = {}) {
  const o = { ...LARGE_REPO_DEFAULTS, ...options };
  const remotes = o.refs - o.pulls - o.tags - o.locals;
  if (remotes < 1 || o.locals < 1 || o.commits < 4) throw new Error('makeLargeRepo: the counts leave no room for main');
  mkdirSync(dir, { recursive: true });
  gitIn(dir, ['init', '-q', '-b', 'main']);
  gitIn(dir, ['config', 'user.name', 'Ada Builder']);
  gitIn(dir, ['config', 'user.email', 'ada@example.org']);

  const chunks = [];
  const data = (text) => {
    const body = Buffer.from(text);
    chunks.push(Buffer.from(`data ${body.length}\n`), body, Buffer.from('\n'));
  };
  const mergeEvery = o.merges > 0 ? Math.max(2, Math.floor(o.commits / o.merges)) : 0;
  const base = 1_700_000_000;
  let mark = 0;
  const mainMarks = [];
  for (let i = 0; i < o.commits; i += 1) {
    let side = null;
    if (mergeEvery && i > 1 && i % mergeEvery === 0) {
      side = ++mark;
      chunks.push(Buffer.from(`commit refs/heads/side\nmark :${side}\ncommitter Ada Builder <ada@example.org> ${base + 2 * i} +0000\n`));
      data(`Side work ${i}`);
      chunks.push(Buffer.from(`from :${mainMarks[mainMarks.length - 2]}\nM 644 inline side/${i}.txt\n`));
      data(`side ${i}\n`);
    }
    const own = ++mark;
    chunks.push(Buffer.from(`commit refs/heads/main\nmark :${own}\ncommitter Ada Builder <ada@example.org> ${base + 2 * i + 1} +0000\n`));
    data(side ? `Merge side work ${i}` : `Change ${i}`);
    if (mainMarks.length) chunks.push(Buffer.from(`from :${mainMarks[mainMarks.length - 1]}\n`));
    if (side) chunks.push(Buffer.from(`merge :${side}\n`));
    chunks.push(Buffer.from(`M 644 inline file-${i % 50}.txt\n`));
    data(`line ${i}\n`);
    mainMarks.push(own);
  }
  const tagMarks = new Map();
  for (let i = 0; i < o.tags; i += 3) {
    const tagMark = ++mark;
    tagMarks.set(i, tagMark);
    const target = mainMarks[Math.floor((i * (o.commits - 1)) / Math.max(1, o.tags - 1))];
    chunks.push(Buffer.from(`tag ${largeRepoNames.tag(i)}\nmark :${tagMark}\nfrom :${target}\ntagger Ada Builder <ada@example.org> ${base} +0000\n`));
    data(`Release ${largeRepoNames.tag(i)}`);
  }
  chunks.push(Buffer.from('done\n'));
  const marksFile = join(dir, '.git', 'large-repo-marks');
  gitIn(dir, ['fast-import', '--quiet', '--done', `--export-marks=${marksFile}`], Buffer.concat(chunks));
  const ids = new Map();
  for (const line of readFileSync(marksFile, 'utf8').split('\n')) {
    const [m, id] = line.split(' ');
    if (m && id) ids.set(Number(m.slice(1)), id);
  }
  rmSync(marksFile);

  const commitAt = (i, count) => ids.get(mainMarks[Math.floor((i * (mainMarks.length - 1)) / Math.max(1, count - 1))]);
  const tip = ids.get(mainMarks[mainMarks.length - 1]);
  const upstreamTip = ids.get(mainMarks[mainMarks.length - 4]);
  const refs = [];
  for (let i = 0; i < o.locals; i += 1) refs.push([`refs/heads/${largeRepoNames.local(i)}`, i === 0 ? tip : commitAt(i, o.locals)]);
  for (let i = 0; i < remotes; i += 1) refs.push([`refs/remotes/origin/${largeRepoNames.remote(i)}`, i === 0 ? upstreamTip : commitAt(i, remotes)]);
  const pulls = [];
  for (let i = 0; i < o.pulls; i += 1) pulls.push([`refs/remotes/origin/${largeRepoNames.pull(i)}`, commitAt(i, o.pulls)]);
  if (!o.loosePulls) refs.push(...pulls);
  const peeled = new Map();
  for (let i = 0; i < o.tags; i += 1) {
    const name = `refs/tags/${largeRepoNames.tag(i)}`;
    const commit = commitAt(i, o.tags);
    if (tagMarks.has(i)) {
      refs.push([name, ids.get(tagMarks.get(i))]);
      peeled.set(name, commit);
    } else {
      refs.push([name, commit]);
    }
  }
  refs.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  let packed = '# pack-refs with: peeled fully-peeled sorted \n';
  for (const [name, id] of refs) {
    packed += `${id} ${name}\n`;
    if (peeled.has(name)) packed += `^${peeled.get(name)}\n`;
  }
  writeFileSync(join(dir, '.git', 'packed-refs'), packed);
  // fast-import wrote its branches and tags as loose files; the packed file holds them all now.
  rmSync(join(dir, '.git', 'refs', 'heads'), { recursive: true, force: true });
  rmSync(join(dir, '.git', 'refs', 'tags'), { recursive: true, force: true });
  mkdirSync(join(dir, '.git', 'refs', 'heads'), { recursive: true });
  mkdirSync(join(dir, '.git', 'refs', 'tags'), { recursive: true });
  mkdirSync(join(dir, '.git', 'refs', 'remotes', 'origin'), { recursive: true });
  writeFileSync(join(dir, '.git', 'refs', 'remotes', 'origin', 'HEAD'), 'ref: refs/remotes/origin/main\n');

  gitIn(dir, ['config', 'remote.origin.url', `file://${join(dir, '..', 'large-origin-missing.git')}`]);
  gitIn(dir, ['config', 'remote.origin.fetch', '+refs/heads/*:refs/remotes/origin/*']);
  gitIn(dir, ['config', 'branch.main.remote', 'origin']);
  gitIn(dir, ['config', 'branch.main.merge', 'refs/heads/main']);
  gitIn(dir, ['reset', '-q', '--hard', 'main']);
  if (o.loosePulls) gitIn(dir, ['update-ref', '--stdin'], pulls.map(([name, id]) => `create ${name} ${id}\n`).join(''));
  return {
    dir,
    locals: o.locals,
    remotes: remotes + o.pulls,
    pulls: o.pulls,
    tags: o.tags,
    refs: refs.length + (o.loosePulls ? pulls.length : 0),
    tip,
    root: ids.get(mainMarks[0]),
  };
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const [out, ...rest] = process.argv.slice(2);
  if (!out) {
    process.stderr.write('usage: largeRepo.mjs OUT [--commits N] [--merges N] [--refs N] [--pulls N] [--tags N] [--locals N]\n');
    process.exit(2);
  }
  const options = {};
  for (let i = 0; i + 1 < rest.length; i += 2) options[rest[i].replace(/^--/, '')] = Number(rest[i + 1]);
  const shape = makeLargeRepo(out, options);
  process.stdout.write(`${JSON.stringify(shape)}\n`);
}
