import { describe, expect, it } from 'vitest';
import { readStashDetails } from '../../src/refs/menus/stashDetails';

// A stash of `total` files answered in windows of `window`, as the core answers a huge one.
function stashCore(total: number, window: number, shrinkTo = total) {
  const asked: unknown[] = [];
  const call = async (command: string, args: Record<string, unknown>) => {
    asked.push({ command, ...args });
    const offset = Number(args.filesOffset ?? 0);
    const files = Array.from({ length: Math.max(0, Math.min(window, shrinkTo - offset)) }, (_, i) => ({ path: `f${offset + i}.txt`, additions: 1 }));
    return { message: 'On main: wip', author: 'Ada', timestamp: 5, files, filesTotal: offset === 0 ? total : shrinkTo };
  };
  return { asked, call: call as never };
}

describe('stash details', () => {
  it.each([
    ['one window', 3, 5, 3],
    ['every window of a huge stash', 2503, 1000, 2503],
    ['a stash that shrank meanwhile ends where its files end', 2500, 1000, 1200],
  ])('%s', async (_name, total, window, expected) => {
    const core = stashCore(total, window, expected);
    const seen: number[] = [];
    const details = await readStashDetails(core.call, 'r', 'c0ffee', (partial) => seen.push(partial.files.length));
    expect(details.files.map((file) => file.path)).toEqual(Array.from({ length: expected }, (_, i) => `f${i}.txt`));
    expect(details).toMatchObject({ message: 'On main: wip', author: 'Ada', timestamp: 5 });
    expect(core.asked[0]).toEqual({ command: 'rpc_commit_details', repoId: 'r', commitSha: 'c0ffee', baseCommitSha: 'c0ffee^1' });
    expect(seen.every((n, i) => i === 0 || n > seen[i - 1])).toBe(true);
  });
});
