import { describe, expect, it } from 'vitest';
import {
  applyRadarReply,
  attentionStack,
  buildFleet,
  classify,
  isStale,
  observationAge,
  shownAttention,
  snapshotText,
  fleetMetrics,
  fleetSummary,
} from '../../src/agents/fleet/fleetModel';
import type { TabSignal } from '../../src/session/tabs/tabSignals';

const signal = (extra: Partial<TabSignal> = {}): TabSignal => ({ dirty: false, changeCount: 0, ahead: 0, behind: 0, changedSinceSeen: false, ...extra });

describe('fleet classification', () => {
  it.each([
    ['no signal', undefined, 'unknown', 'Open to scan'],
    ['a conflict flag without count', signal({ conflictActive: true, ahead: 2, behind: 3 }), 'conflict', '1 conflict'],
    ['conflicts counted', signal({ conflictCount: 4 }), 'conflict', '4 conflicts'],
    ['a predicted conflict', signal({ potentialConflictCount: 1, dirty: true }), 'potential-conflict', '1 predicted conflict'],
    ['ahead and behind with local changes', signal({ ahead: 2, behind: 3, changeCount: 5, dirty: true }), 'diverged', 'Diverged +2/-3'],
    ['files and one submodule', signal({ changeCount: 1, submoduleDirtyCount: 1 }), 'dirty', 'Local changes: 1 file, 1 submodule'],
    ['dirty without counts', signal({ dirty: true }), 'dirty', 'Local changes'],
    ['behind', signal({ behind: 3 }), 'behind', '3 behind'],
    ['no upstream', signal({ hasUpstream: false, ahead: 1 }), 'unpublished', 'No upstream'],
    ['ahead', signal({ ahead: 1, hasUpstream: true }), 'ahead', '1 ahead'],
    ['a redoable checkpoint', signal({ checkpointAvailable: true, checkpointCanUndo: true, checkpointCanRedo: true }), 'recovery', 'Redo available'],
    ['a bare checkpoint', signal({ checkpointAvailable: true }), 'recovery', 'Checkpoint ready'],
    ['new history', signal({ changedSinceSeen: true }), 'new-history', 'History changed'],
    ['upstream unknown and nothing else', signal(), 'clean', 'Clean'],
    ['bad counts', signal({ changeCount: -4, ahead: Number.NaN, behind: 'x' as unknown as number }), 'clean', 'Clean'],
  ])('%s is %s (%s)', (_case, given, state, label) => {
    expect(classify(given)).toMatchObject({ state, attentionLabel: label });
  });

  it('puts a tab and a recent entry of the same drive path once, as the tab, and ranks by priority, tabs first, then name', () => {
    const fleet = buildFleet(
      [
        { id: 't1', path: 'C:\\Work\\App\\', name: 'App' },
        { id: 't2', path: '/srv/beta', name: 'beta', repoId: 'r2' },
        { id: 't3', path: '/srv/alpha', name: 'alpha' },
      ],
      't2',
      { t2: signal({ behind: 1 }) },
      [
        { id: 'c:/work/app', path: 'c:/work/app', name: 'app', lastOpened: 1 },
        { id: '/srv/zeta', path: '/srv/zeta', name: 'zeta', lastOpened: 2 },
        { id: '/srv/aardvark', path: '/srv/aardvark/', name: 'aardvark', lastOpened: 3 },
      ],
    );
    expect(fleet.map((entry) => `${entry.source}:${entry.name}:${entry.state}`)).toEqual([
      'tab:beta:behind',
      'tab:alpha:unknown',
      'tab:App:unknown',
      'recent:aardvark:unknown',
      'recent:zeta:unknown',
    ]);
    expect(fleet[0].active).toBe(true);
    expect(attentionStack(fleet).map((entry) => entry.name)).toEqual(['beta', 'aardvark', 'alpha', 'App', 'zeta']);
  });

  it('counts the summary: a tab without a repository is no open tab, and a never-scanned one needs attention from no one', () => {
    const fleet = buildFleet(
      [
        { id: 't1', path: '/srv/one', name: 'one', repoId: 'r1' },
        { id: 't2', path: '/srv/two', name: 'two' },
        { id: 't3', path: '/srv/three', name: 'three', repoId: 'r3' },
      ],
      't1',
      { t1: signal({ dirty: true, changeCount: 2 }), t3: signal() },
      [{ id: '/srv/four', path: '/srv/four', name: 'four', lastOpened: 1 }],
    );
    expect(fleetSummary(fleet)).toEqual({ tracked: 4, attention: 1, tabs: 2, scan: 2 });
    expect(fleetSummary([])).toEqual({ tracked: 0, attention: 0, tabs: 0, scan: 0 });
  });
});

describe('fleet observation', () => {
  const now = 10_000_000_000;
  const tab = (lastUpdatedAt?: number, extra: Partial<TabSignal> = {}) =>
    buildFleet(
      [{ id: 't', path: '/r', name: 'r', repoId: 'r' }],
      null,
      { t: signal({ behind: 3, ...(lastUpdatedAt ? { lastUpdatedAt } : {}), ...extra }) },
      [],
    )[0];

  it.each([
    [15 * 60_000, false],
    [15 * 60_000 + 1, true],
    [16 * 60_000, true],
  ])('a tab observed %i ms ago is stale: %s', (ago, stale) => {
    expect(isStale(tab(now - ago), now - ago, now)).toBe(stale);
  });

  it('labels stale remote drift and never a recent entry', () => {
    const entry = tab(now - 16 * 60_000);
    expect(shownAttention(entry, isStale(entry, entry.lastUpdatedAt, now))).toEqual({
      label: 'Stale: 3 behind',
      hint: 'Stale local snapshot; fetch before treating upstream counts as current.',
    });
    expect(shownAttention(entry, false).label).toBe('Local: 3 behind');
    const recent = buildFleet([], null, {}, [{ id: 'x', path: '/x', name: 'x', lastOpened: 1 }])[0];
    expect(isStale(recent, 1, now)).toBe(false);
  });

  it.each([
    [undefined, { kind: 'unknown' }],
    [now + 5_000, { kind: 'now' }],
    [now - 59_999, { kind: 'now' }],
    [now - 5 * 60_000, { kind: 'minutes', count: 5 }],
    [now - 90 * 60_000, { kind: 'hours', count: 1 }],
    [now - 49 * 3_600_000, { kind: 'date', time: now - 49 * 3_600_000 }],
  ])('an observation at %s reads %j', (observed, age) => {
    expect(observationAge(observed, now)).toEqual(age);
  });

  it('writes the snapshot', () => {
    expect(snapshotText(fleetMetrics(signal()))).toBe('0 / 0');
    expect(snapshotText(fleetMetrics(signal({ changeCount: 2, submoduleDirtyCount: 1, behind: 1, potentialConflictCount: 3 })))).toBe(
      '2 files | 1 submodules | local +0/-1 | 3 predicted',
    );
  });
});

describe('radar reply', () => {
  const tabs = [
    { id: 't1', name: 'one', repoId: 'r1' },
    { id: 't2', name: 'two', repoId: 'r2' },
  ];

  it('cleans counts, keeps five paths, ignores unknown ids, and leaves a failed tab alone', () => {
    const set: Record<string, Partial<TabSignal>> = {};
    const { errors, refreshed } = applyRadarReply(
      {
        entries: [
          {
            repo_id: 'r1',
            change_count: -3,
            ahead: '2',
            behind: 'lots',
            submodule_dirty_count: 1,
            potential_conflict_paths: ['a', 'b', 'c', 'd', 'e', 'f', 7],
            has_upstream: true,
            conflict_operation: '',
          },
          { repo_id: 'r2', error: '  repository not found  ', change_count: 9 },
          { repo_id: 'r9', change_count: 1 },
          null,
        ],
      },
      tabs,
      1234,
      (id, update) => {
        set[id] = update;
      },
    );
    expect(Object.keys(set)).toEqual(['t1']);
    expect(set.t1).toMatchObject({
      changeCount: 0,
      ahead: 2,
      behind: 0,
      dirty: true,
      potentialConflictPaths: ['a', 'b', 'c', 'd', 'e'],
      hasUpstream: true,
      lastUpdatedAt: 1234,
    });
    expect(set.t1.conflictOperation).toBeUndefined();
    expect(errors).toEqual(['two: repository not found']);
    expect(refreshed).toEqual(['t1']);
  });

  it('collects every error; the view shows the first three', () => {
    const five = Array.from({ length: 5 }, (_, index) => ({ id: `t${index}`, name: `n${index}`, repoId: `r${index}` }));
    const { errors } = applyRadarReply({ entries: five.map((tab) => ({ repo_id: tab.repoId, error: 'boom' })) }, five, 1, () => {});
    expect(errors).toHaveLength(5);
    expect(errors.slice(0, 3).join(' | ')).toBe('n0: boom | n1: boom | n2: boom');
  });
});
