import { describe, expect, it } from 'vitest';
import { bindingCheckState, bindingsLine, readinessTone, type BannerTone } from '../../src/settings/integrations/readinessModel';

describe('auth readiness banner tone', () => {
  it.each<[string, BannerTone, boolean, boolean, boolean, BannerTone]>([
    ['everything ready', 'success', true, true, false, 'success'],
    ['identity missing', 'success', false, true, false, 'warning'],
    ['repository authentication blocked', 'success', true, false, false, 'warning'],
    ['vault still being read', 'info', true, true, false, 'info'],
    ['authentication being checked', 'warning', true, false, true, 'info'],
    ['vault locked', 'warning', true, true, false, 'warning'],
  ])('%s', (_case, vaultTone, identityReady, authReady, authChecking, tone) => {
    expect(readinessTone({ vaultTone, identityReady, authReady, authChecking })).toBe(tone);
  });
});

describe('bindings card line', () => {
  it.each([
    [null, 0, 0, { kind: 'openRepo' }],
    ['', 3, 2, { kind: 'openRepo' }],
    ['repo', 2, 1, { kind: 'coverage' }],
    ['repo', 0, 0, { kind: 'linked', count: 0 }],
    ['repo', 0, 1, { kind: 'linked', count: 1 }],
  ])('repo %j with %i remotes and %i bindings', (repoId, remotes, bindings, line) => {
    expect(bindingsLine(repoId, remotes, bindings)).toEqual(line);
  });
});

describe('a remote binding check', () => {
  const auth = 'Add a remote first';
  const vault = 'The vault is locked';
  it.each([
    ['open when ready', false, true, undefined, { disabled: false, reason: undefined }],
    ['busy while its check runs', true, true, undefined, { disabled: true, reason: undefined }],
    ['blocked by authentication, with its reason', false, false, undefined, { disabled: true, reason: auth }],
    ['authentication wins over the vault', false, false, vault, { disabled: true, reason: auth }],
    ['blocked by the vault once authentication is ready', false, true, vault, { disabled: true, reason: vault }],
  ])('%s', (_case, checkRunning, authReady, vaultBlockedReason, expected) => {
    expect(bindingCheckState({ checkRunning, authReady, authReason: auth, vaultBlockedReason })).toEqual(expected);
  });
});
