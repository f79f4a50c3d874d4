import { describe, expect, it } from 'vitest';
import type { BranchDetail } from '../../src/session/refs/referenceRecords';
import { branchesHolding, summaryPills } from '../../src/frame/sidebar/sidebarSummary';

const branch = (fullRef: string) => ({ fullRef }) as BranchDetail;

describe('workspace refs pills', () => {
  it.each([
    ['none when every kind is empty', { tags: 0, stashes: 0, worktrees: 0, submodules: 0 }, { worktrees: 0, submodules: 0 }, []],
    [
      'only the kinds with entries, in order',
      { tags: 2, stashes: 0, worktrees: 1, submodules: 0 },
      { worktrees: 1, submodules: 3 },
      ['tags:2', 'worktrees:1:1'],
    ],
    [
      'all four',
      { tags: 1, stashes: 1, worktrees: 2, submodules: 4 },
      { worktrees: 0, submodules: 2 },
      ['tags:1', 'stashes:1', 'worktrees:2:0', 'submodules:4:2'],
    ],
  ])('%s', (_name, counts, dirty, expected) => {
    expect(summaryPills(counts, dirty).map((pill) => [pill.id, pill.count, ...(pill.dirty === undefined ? [] : [pill.dirty])].join(':'))).toEqual(expected);
  });
});

describe('branch filter', () => {
  const all = [branch('refs/heads/main'), branch('refs/heads/Feature/Login'), branch('refs/remotes/origin/main')];
  it.each([
    ['', 3],
    ['   ', 3],
    ['feature', 1],
    [' MAIN ', 2],
    ['remotes/origin', 1],
    ['nothing', 0],
  ])('"%s" keeps %i', (filter, count) => {
    expect(branchesHolding(all, filter)).toHaveLength(count);
  });
});
