import { describe, expect, it } from 'vitest';
import { bindingStatusFor, pushUrlChange, remoteAddresses, shownUrl } from '../../src/remote/manager/remoteManagerModel';

describe('a remote as the manager shows it', () => {
  it.each([
    { name: 'fetch only', urls: ['https://github.com/team/app.git'], push: undefined, host: 'github.com' },
    // The host badge follows where pushes go, not where fetches come from.
    {
      name: 'a dedicated push URL',
      urls: ['https://github.com/team/app.git', 'ssh://git@gitlab.example.com/team/app.git'],
      push: 'ssh://git@gitlab.example.com/team/app.git',
      host: 'gitlab.example.com',
    },
    { name: 'no URL at all', urls: [], push: undefined, host: '' },
  ])('$name', ({ urls, push, host }) => {
    const shown = remoteAddresses({ name: 'origin', urls });
    expect(shown.fetchUrl).toBe(urls[0]);
    expect(shown.pushUrl).toBe(push);
    expect(shown.host).toBe(host);
  });

  it('names a remote in recoveries without its password', () => {
    const url = shownUrl({ name: 'origin', urls: ['https://me:s3cret@github.com/team/app.git'] });
    expect(url).toBeDefined();
    expect(url).not.toContain('s3cret');
    expect(shownUrl({ name: 'origin', urls: [] })).toBeUndefined();
  });
});

describe('an edited push URL', () => {
  it.each([
    [undefined, { clear: true }],
    ['', { clear: true }],
    ['   ', { clear: true }],
    ['  git@host:team/app.git ', { clear: false, url: 'git@host:team/app.git' }],
  ])('%j asks for %j', (value, change) => {
    expect(pushUrlChange(value)).toEqual(change);
  });
});

describe('binding status', () => {
  it.each([
    [null, null, false, null, 'idle'],
    ['r1', 'r0', false, null, 'loading'],
    ['r1', 'r1', true, null, 'loading'],
    ['r1', 'r1', false, 'boom', 'error'],
    ['r1', 'r1', false, null, 'ready'],
  ] as const)('repo %s, store %s, loading %s, error %s is %s', (repoId, storeId, loading, error, status) => {
    expect(bindingStatusFor(repoId, storeId, loading, error)).toBe(status);
  });
});
