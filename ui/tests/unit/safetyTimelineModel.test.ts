import { describe, expect, it } from 'vitest';
import type { SafetyEvent } from '../../src/rewrite';
import { copiedDiffMessage, filterSafetyEvents, hasRange, type SafetyFilter } from '../../src/history/panel/safetyTimelineModel';

const event = (id: string, source: SafetyEvent['source'], severity: SafetyEvent['severity'], extra: Partial<SafetyEvent> = {}): SafetyEvent => ({
  id,
  source,
  severity,
  title: id,
  summary: '',
  timestamp: 0,
  ...extra,
});

const events = [
  event('point-risky', 'restore_point', 'warning'),
  event('point', 'restore_point', 'info'),
  event('reset', 'reflog', 'warning'),
  event('checkout', 'reflog', 'attention'),
];

describe('safety timeline', () => {
  it.each([
    ['all', ['point-risky', 'point', 'reset', 'checkout']],
    // Only warnings need care; an event that merely asks for attention does not.
    ['care', ['point-risky', 'reset']],
    ['restore', ['point-risky', 'point']],
    ['reflog', ['reset', 'checkout']],
  ] as [SafetyFilter, string[]][])('the %s filter keeps %j in order', (filter, ids) => {
    expect(filterSafetyEvents(events, filter).map((shown) => shown.id)).toEqual(ids);
  });

  it.each([
    [{ beforeCommit: 'a', afterCommit: 'b' }, true],
    [{ beforeCommit: 'a', afterCommit: 'a' }, false],
    [{ afterCommit: 'b' }, false],
    [{ beforeCommit: 'a' }, false],
  ])('%j spans a diff: %s', (commits, expected) => {
    expect(hasRange(event('e', 'reflog', 'info', commits))).toBe(expected);
  });

  it.each([
    ['semantic', 2, 'safetyTimeline.toast.diffCopiedMixed'],
    ['semantic', 0, 'safetyTimeline.toast.semanticDiffCopied'],
    ['standard', 3, 'safetyTimeline.toast.diffCopied'],
  ])('a %s copy with %i fallback files says %s', (mode, fallback, id) => {
    expect(copiedDiffMessage(mode, fallback).id).toBe(id);
  });
});
