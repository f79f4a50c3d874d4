// The history benchmarks' repository, as a fast-import stream: `commits` commits on `branches`
// branches that grow in turn (every 7th commit merges the previous branch's tip), a lightweight tag
// on every (commits / tags)-th commit, authors from a small set, one second apart.
export function historyImportStream({ commits, branches, tags }) {
  const tips = new Array(branches).fill(0);
  const parts = [];
  for (let index = 1; index <= commits; index++) {
    const branch = index % branches;
    const who = `Dev${index % 17} Person <dev${index % 17}@example.com> ${1_600_000_000 + index} +0000`;
    const message = `commit ${index} on b${branch}`;
    parts.push(`commit refs/heads/b${branch}\nmark :${index}\nauthor ${who}\ncommitter ${who}\ndata ${message.length}\n${message}\n`);
    const parent = tips[branch] || (index > 1 ? index - 1 : 0);
    if (parent) parts.push(`from :${parent}\n`);
    const other = tips[(branch + branches - 1) % branches];
    if (index % 7 === 0 && other && other !== parent) parts.push(`merge :${other}\n`);
    tips[branch] = index;
    if (index % Math.floor(commits / tags) === 0) parts.push(`reset refs/tags/t${index}\nfrom :${index}\n\n`);
  }
  return parts.join('');
}
