import { describe, expect, it } from 'vitest';
import { bindingChip, defaultLine, matchingLine, remoteChip, storedTime } from '../../src/remote/vault/vaultModel';

describe('the vault readiness chips', () => {
  it.each([
    [false, 3, 'Remotes pending repo', undefined],
    [true, 0, 'Remotes needed', undefined],
    [true, 1, '1 remote configured', undefined],
    [true, 4, '{count} remotes configured', 4],
  ])('repo open %s with %i remotes: %s', (open, count, text, shownCount) => {
    const chip = remoteChip(open, count);
    expect([chip.text.defaultMessage, chip.count]).toEqual([text, shownCount]);
  });

  it.each([
    [false, 'ready', 2, 'Bindings pending repo'],
    // While the links load, their count is not yet known.
    [true, 'loading', 2, 'Checking bindings'],
    [true, 'ready', 0, 'Bindings needed'],
    [true, 'error', 0, 'Bindings needed'],
    [true, 'ready', 1, '1 binding linked'],
    [true, 'ready', 3, '{count} bindings linked'],
  ] as const)('repo open %s, links %s, %i bindings: %s', (open, status, count, text) => {
    expect(bindingChip(open, status, count).text.defaultMessage).toBe(text);
  });
});

describe('a credential and its forge account', () => {
  it.each([
    ['idle', true, 'Checking default account...'],
    ['loading', false, 'Checking default account...'],
    ['error', true, 'Default status unavailable'],
    ['ready', true, 'Default account for {provider} @ {host}'],
    ['ready', false, 'Not default for {provider} @ {host}'],
  ] as const)('defaults %s, default %s: %s', (status, isDefault, text) => {
    expect(defaultLine(status, isDefault).defaultMessage).toBe(text);
  });

  it.each([
    [0, 'vault.forge.matchingNone'],
    [1, 'vault.forge.matchingOne'],
    [2, 'vault.forge.matchingMany'],
  ])('%i matching remotes', (count, id) => {
    expect(matchingLine(count).text.id).toBe(id);
  });
});

describe('stored times', () => {
  it.each([
    // 2024-01-02T03:04:05Z in seconds and in milliseconds reads as the same moment.
    [1704164645, '2024-01-02T03:04:05.000Z'],
    [1704164645000, '2024-01-02T03:04:05.000Z'],
  ])('%i is %s', (value, iso) => {
    expect(storedTime(value).toISOString()).toBe(iso);
  });
});
