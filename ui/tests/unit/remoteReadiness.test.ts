// The readiness rules and the add-remote naming and preview rules, as tables.
import { describe, expect, it } from 'vitest';
import {
  coverageLabel,
  describeRemoteAccountReadiness,
  describeRemoteUrl,
  describeRepoAuthReadiness,
  describeVaultReadiness,
  suggestRemoteName,
  type VaultReadiness,
} from '../../src/security/vault/readiness';

const ready: VaultReadiness = { status: 'ready', available: true };
const down: VaultReadiness = { status: 'ready', available: false };
const loading: VaultReadiness = { status: 'loading', available: true };

describe('vault summary', () => {
  it.each([
    [false, ready, 'Desktop bridge required', 'warning', /require the desktop bridge/i],
    [true, loading, 'Checking vault', 'info', /^Checking native secure storage/],
    [true, { ...loading, message: 'probing keyring' }, 'Checking vault', 'info', /^probing keyring$/],
    [true, ready, 'Vault ready', 'success', /^Native secure credential storage is available/],
    [true, down, 'Vault unavailable', 'warning', /Re-check vault\.$/],
    [
      true,
      { status: 'error', available: false, message: 'Vault readiness check failed: boom' },
      'Vault unavailable',
      'warning',
      /^Vault readiness check failed: boom$/,
    ],
    [true, { status: 'idle', available: false }, 'Vault unavailable', 'warning', /unavailable/],
  ] as const)('bridge %s, %j', (bridge, readiness, label, tone, message) => {
    const summary = describeVaultReadiness(bridge, readiness);
    expect(summary.label).toBe(label);
    expect(summary.tone).toBe(tone);
    expect(summary.message).toMatch(message);
  });
});

describe('repository auth readiness', () => {
  const base = { bridge: true, vault: ready, repoId: 'r1', remoteCount: 2, bindingStatus: 'ready' as const, bindingCount: 2 };
  it.each([
    [{ bridge: false }, false, 'Authentication blocked', 'Launch the desktop app to inspect vault-backed authentication readiness.'],
    [{ vault: loading }, false, 'Checking authentication', 'Checking native secure storage for this desktop session.'],
    [
      { vault: down },
      false,
      'Authentication blocked',
      'Native secure storage is unavailable. Re-enable the OS vault, then re-check authentication before testing remotes.',
    ],
    [{ repoId: null }, false, 'Authentication blocked', 'Open a repository workspace to inspect remote bindings.'],
    [{ remoteCount: 0, bindingCount: 0 }, false, 'Authentication blocked', 'Add at least one remote before testing repository authentication.'],
    [{ bindingStatus: 'loading' as const }, false, 'Checking authentication', 'Checking repository remote bindings.'],
    [{ bindingStatus: 'error' as const }, false, 'Authentication blocked', 'Repository remote bindings are unavailable right now.'],
    [{ bindingCount: 0 }, false, 'Authentication blocked', 'Link at least one vault credential to a repository remote.'],
    [{ bindingCount: 1 }, true, 'Ready to authenticate', 'Authenticated operations are ready for linked remotes. 1 remote still needs an account binding.'],
    [
      { remoteCount: 4, bindingCount: 1 },
      true,
      'Ready to authenticate',
      'Authenticated operations are ready for linked remotes. 3 remotes still need an account binding.',
    ],
    [{}, true, 'Ready to authenticate', 'Vault, repository and remote bindings are ready for authenticated Git and forge actions.'],
  ])('%j', (change, isReady, statusLabel, reason) => {
    const result = describeRepoAuthReadiness({ ...base, ...change });
    expect(result).toMatchObject({ ready: isReady, statusLabel, reason });
  });

  it.each([
    [1, 2, '1 of 2 remotes linked'],
    [1, 1, '1 of 1 remote linked'],
    [0, 0, '0 of 0 remotes linked'],
    [0, 3, '0 of 3 remotes linked'],
  ])('coverage %i of %i', (linked, remotes, label) => {
    expect(coverageLabel(linked, remotes)).toBe(label);
    expect(describeRepoAuthReadiness({ ...base, remoteCount: remotes, bindingCount: linked }).coverageLabel).toBe(label);
  });
});

describe('saved-account readiness of one remote', () => {
  const base = { bridge: true, vault: ready, repoId: 'r1', remoteName: 'origin', bindingStatus: 'ready' as const, hasBinding: true };
  it.each([
    [{ bridge: false }, false, 'Desktop bridge required', /saved-account readiness for this remote/],
    [{ vault: loading }, false, 'Checking saved account', /^Checking native secure storage/],
    [{ vault: down }, false, 'Vault unavailable', /cannot rely on a saved remote account yet/],
    [{ repoId: '' }, false, 'No repository open', /^Open a repository workspace before publishing\.$/],
    [{ remoteName: '  ' }, false, 'Select a remote', /^Select a remote before/],
    [{ bindingStatus: 'loading' as const }, false, 'Checking saved account', /^Checking the saved account binding for origin\.$/],
    [{ bindingStatus: 'error' as const }, false, 'Binding unavailable', /^Ostrel could not load the saved account binding for origin\.$/],
    [{}, true, 'Saved account ready', /^The selected remote origin has a saved account binding/],
    [{ hasBinding: false }, false, 'Needs saved account', /^No saved Ostrel account is linked to origin yet\./],
  ])('%j', (change, isReady, statusLabel, reason) => {
    const result = describeRemoteAccountReadiness({ ...base, ...change });
    expect(result.ready).toBe(isReady);
    expect(result.statusLabel).toBe(statusLabel);
    expect(result.reason).toMatch(reason);
  });
});

describe('add-remote rules', () => {
  it.each([
    [[], 'origin'],
    [['  ', ''], 'origin'],
    [['origin'], 'upstream'],
    [['origin', 'upstream'], 'origin-2'],
    [['origin', 'upstream', 'origin-2'], 'origin-3'],
    [[' origin ', 'upstream', 'origin-3'], 'origin-2'],
  ])('suggests a free name next to %j', (existing, name) => {
    expect(suggestRemoteName(existing)).toBe(name);
  });

  it.each([
    ['', 'Pending', 'Pending'],
    ['   ', 'Pending', 'Pending'],
    ['git@git.example.com:team/app.git', 'SSH', 'git.example.com'],
    ['git@', 'SSH', 'SSH host'],
    ['https://git.example.com:8443/team/app.git', 'HTTPS', 'git.example.com:8443'],
    ['ssh://git@example.org/app', 'SSH', 'example.org'],
    ['../sibling/repo', 'Git', 'Custom host'],
    ['-upload-pack=evil', 'Git', 'Custom host'],
  ])('previews %j', (url, transport, host) => {
    expect(describeRemoteUrl(url)).toEqual({ transport, host });
  });
});
