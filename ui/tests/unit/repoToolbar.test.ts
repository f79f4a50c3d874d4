import { describe, expect, it } from 'vitest';
import { pullRisk, pushDefaults, toolbarState, upstreamParts } from '../../src/remote/toolbarModel';

const base = { repoId: 'r', localDetails: [], syncUpstream: null, syncAhead: 0, syncBehind: 0, changeCount: 0 };

describe('repository toolbar state', () => {
  it.each([
    [
      'branch 2 ahead, 3 behind',
      { head: 'refs/heads/main', localDetails: [{ fullRef: 'refs/heads/main', upstream: 'refs/remotes/origin/main', ahead: 2, behind: 3 }] },
      { label: 'main', divergence: '+2/-3', canPull: true, canPush: true, status: 'worktreeClean', upstream: 'origin/main' },
    ],
    [
      'no upstream: publish pending, no pull',
      { head: 'refs/heads/topic', changeCount: 2 },
      { divergence: '', canPull: false, canPush: true, status: 'publishPending' },
    ],
    [
      'detached: no pull, no push',
      { head: 'a1b2c3d4e5f6', syncUpstream: 'refs/remotes/origin/main' },
      { label: 'a1b2c3d4e5f6', canPull: false, canPush: false, status: 'detachedHead' },
    ],
    [
      'sync store upstream when the details have none',
      { head: 'refs/heads/main', syncUpstream: 'origin/main', syncAhead: 1, changeCount: 1 },
      { upstream: 'origin/main', upstreamRef: 'refs/remotes/origin/main', divergence: '+1', status: 'worktreeModified' },
    ],
    ['no head', { head: null, repoId: null }, { label: 'HEAD', canPush: false }],
  ])('%s', (_name, input, expected) => {
    expect(toolbarState({ ...base, ...input } as Parameters<typeof toolbarState>[0])).toMatchObject(expected);
  });

  it.each([
    ['refs/remotes/origin/feature/x', ['upstream', 'origin'], 'main', { remote: 'origin', branch: 'feature/x' }],
    [undefined, ['upstream', 'origin'], 'topic', { remote: 'origin', branch: 'topic' }],
    [undefined, ['fork', 'upstream'], 'topic', { remote: 'fork', branch: 'topic' }],
    ['refs/remotes/origin/', ['origin'], 'topic', { remote: 'origin', branch: 'topic' }],
  ])('push defaults for upstream %s', (upstream, remotes, branch, expected) => {
    expect(pushDefaults(upstream, remotes, branch)).toEqual(expected);
    if (upstream === 'refs/remotes/origin/') expect(upstreamParts(upstream)).toBeUndefined();
  });

  it('a dirty worktree makes a pull high risk even with nothing incoming', () => {
    expect([pullRisk(true, 0), pullRisk(false, 3), pullRisk(false, 0)]).toEqual(['high', 'medium', 'low']);
  });
});

describe('branch dropdown filter', () => {
  it('matches the full reference in any case and never lists a remote HEAD', async () => {
    const { filterBranches } = await import('../../src/frame/toolbar/BranchCheckoutDropdown');
    const detail = (fullRef: string, isRemote: boolean) => ({
      fullRef,
      shortName: fullRef,
      isRemote,
      isActive: false,
      isActiveUpstream: false,
      relation: '',
      ahead: 0,
      behind: 0,
      trackedBy: [],
    });
    const all = [detail('refs/heads/Feature/A', false), detail('refs/remotes/origin/HEAD', true), detail('refs/remotes/origin/feature/b', true)];
    expect(filterBranches(all, '').map((entry) => entry.fullRef)).toEqual(['refs/heads/Feature/A', 'refs/remotes/origin/feature/b']);
    expect(filterBranches(all, 'FEATURE/b').map((entry) => entry.fullRef)).toEqual(['refs/remotes/origin/feature/b']);
    expect(filterBranches(all, 'heads').map((entry) => entry.fullRef)).toEqual(['refs/heads/Feature/A']);
  });
});
