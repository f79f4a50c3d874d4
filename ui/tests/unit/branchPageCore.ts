// A stand-in for the core's branch page command: the listing sorted by full name, the query a
// part of the full name in any ASCII case, pages after the cursor (the last name of the page
// before), the total after the query. It counts the branch entries it answered.
export interface CoreBranch {
  full_ref: string;
  short_name?: string;
  is_remote?: boolean;
  is_active?: boolean;
  is_active_upstream?: boolean;
  relation?: string;
  ahead?: number;
  behind?: number;
  upstream_ref?: string;
  counterpart_ref?: string;
  tracked_by?: string[];
}

export function branchPageCore(branches: CoreBranch[]) {
  const sorted = [...branches].sort((a, b) => (a.full_ref < b.full_ref ? -1 : a.full_ref > b.full_ref ? 1 : 0));
  const served = { entries: 0, calls: 0 };
  const answer = (args: Record<string, unknown>) => {
    const scope = Number(args.scope ?? 3);
    const query = String(args.query ?? '').toLowerCase();
    const limit = Math.min(1000, Math.max(1, Number(args.limit ?? 1000)));
    const cursor = typeof args.cursor === 'string' ? args.cursor : '';
    const listed = sorted.filter((branch) => {
      const remote = branch.full_ref.startsWith('refs/remotes/');
      return (scope === 3 || (scope === 2) === remote) && branch.full_ref.toLowerCase().includes(query);
    });
    const from = cursor ? listed.findIndex((branch) => branch.full_ref > cursor) : 0;
    const start = from < 0 ? listed.length : from;
    const page = listed.slice(start, start + limit).map((branch) => ({ ...branch, is_remote: branch.full_ref.startsWith('refs/remotes/') }));
    served.calls += 1;
    served.entries += page.length;
    const more = start + limit < listed.length;
    return { branches: page, next_cursor: more ? page[page.length - 1].full_ref : null, total: listed.length };
  };
  return { answer, served };
}
