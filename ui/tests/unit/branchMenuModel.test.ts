import { describe, expect, it } from 'vitest';
import { proposedUpstream, pushWording, storedDetail, upstreamChoices, upstreamOf, type Target } from '../../src/refs/menus/branchMenuModel';
import type { BranchDetail } from '../../src/session/refs/referenceRecords';

const local = (name: string, isActive = false): Target => ({ fullRef: `refs/heads/${name}`, name, isRemote: false, isActive });
const detail = (name: string, upstream?: string): BranchDetail => ({
  fullRef: `refs/heads/${name}`,
  shortName: name,
  isRemote: false,
  isActive: false,
  isActiveUpstream: false,
  upstream,
  relation: 'none',
  ahead: 0,
  behind: 0,
  trackedBy: [],
});

describe('push wording', () => {
  it.each([
    { force: false, hasUpstream: true, title: 'Push branch', description: 'Push {name} to its upstream.', upstream: 'Configured', loading: 'Pushing...' },
    {
      force: false,
      hasUpstream: false,
      title: 'Push branch',
      description: 'Push {name} and ask Git to set upstream if needed.',
      upstream: 'Will be set if Git can infer remote',
      loading: 'Pushing...',
    },
    // A force push warns in its description whether or not the branch has an upstream.
    {
      force: true,
      hasUpstream: true,
      title: 'Force push branch',
      description: 'Force push {name}. This can overwrite the remote branch.',
      upstream: 'Configured',
      loading: 'Force pushing...',
    },
    {
      force: true,
      hasUpstream: false,
      title: 'Force push branch',
      description: 'Force push {name}. This can overwrite the remote branch.',
      upstream: 'Will be set if Git can infer remote',
      loading: 'Force pushing...',
    },
  ])('force $force, upstream $hasUpstream', ({ force, hasUpstream, title, description, upstream, loading }) => {
    const wording = pushWording(force, hasUpstream);
    expect(wording.title.defaultMessage).toBe(title);
    expect(wording.description.defaultMessage).toBe(description);
    expect(wording.upstream.defaultMessage).toBe(upstream);
    expect(wording.loadingLabel.defaultMessage).toBe(loading);
    expect(wording.force.defaultMessage).toBe(force ? 'Enabled' : 'Disabled');
  });
});

describe('the upstream the menu knows and proposes', () => {
  const remoteRefs = ['refs/remotes/origin/HEAD', 'refs/remotes/origin/main', 'refs/remotes/origin/feature/main', 'refs/remotes/fork/topic'];

  it.each([
    { name: 'a recorded upstream wins', target: local('topic'), upstream: 'refs/remotes/origin/other', expected: 'refs/remotes/origin/other' },
    { name: 'else the first remote branch of the same name', target: local('main'), upstream: undefined, expected: 'refs/remotes/origin/main' },
    { name: 'a name no remote has proposes nothing', target: local('nowhere'), upstream: undefined, expected: undefined },
    { name: 'no branch proposes nothing', target: undefined, upstream: 'refs/remotes/origin/main', expected: undefined },
  ])('$name', ({ target, upstream, expected }) => {
    expect(proposedUpstream(target, upstream, remoteRefs)).toBe(expected);
  });

  it('offers the proposal first and never a remote HEAD', () => {
    expect(upstreamChoices('refs/remotes/fork/topic', remoteRefs)).toEqual([
      'refs/remotes/fork/topic',
      'refs/remotes/origin/main',
      'refs/remotes/origin/feature/main',
      'refs/remotes/fork/topic',
    ]);
    expect(upstreamChoices(undefined, ['refs/remotes/origin/HEAD'])).toEqual([]);
  });

  it.each([
    {
      name: 'the recorded upstream',
      target: local('main', true),
      record: detail('main', 'refs/remotes/origin/main'),
      sync: 'refs/remotes/fork/main',
      expected: 'refs/remotes/origin/main',
    },
    {
      name: "the checked-out branch falls back to sync's",
      target: local('main', true),
      record: detail('main'),
      sync: 'refs/remotes/fork/main',
      expected: 'refs/remotes/fork/main',
    },
    { name: 'another branch does not borrow it', target: local('topic'), record: detail('topic'), sync: 'refs/remotes/fork/main', expected: undefined },
    { name: 'a null sync upstream is none', target: local('main', true), record: undefined, sync: null, expected: undefined },
  ])('$name', ({ target, record, sync, expected }) => {
    expect(upstreamOf(target, record, sync)).toBe(expected);
  });

  it('finds the stored record by full ref or short name, and never for a remote branch', () => {
    const records = [detail('main'), detail('topic')];
    expect(storedDetail(local('topic'), records)?.shortName).toBe('topic');
    expect(storedDetail({ fullRef: 'topic', name: 'topic', isRemote: false, isActive: false }, records)?.fullRef).toBe('refs/heads/topic');
    expect(storedDetail({ fullRef: 'refs/remotes/origin/main', name: 'main', isRemote: true, isActive: false }, records)).toBeUndefined();
  });
});
