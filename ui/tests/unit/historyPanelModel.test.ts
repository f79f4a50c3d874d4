import { describe, expect, it } from 'vitest';
import type { HistoryEntry } from '../../src/session/history/historyEntries';
import { computeGraphLayout } from '../../src/history/graph/graphLayout';
import type { BranchDetail } from '../../src/session/refs/referenceRecords';
import {
  applyFilter,
  buildRefContext,
  classifyHistoryRef,
  compareDistance,
  currentCheckoutEntryId,
  filterRefsForScope,
  hiddenRefCounts,
  hiddenRefLine,
  hiddenRefMatches,
  refBadgeTitle,
  refBadgeTooltip,
  highlightSegments,
  horizontalGraphHeight,
  horizontalStripSize,
  stripCanvasOffset,
  MAX_CANVAS_SIDE,
  jumpTo,
  navigate,
  sortRefBadges,
  splitVisibleRefs,
  stepMatch,
  stripTimeRange,
  verticalGraphWidths,
  fitVerticalColumns,
  visibleEntries,
  type FilterMemory,
} from '../../src/history/panel/historyPanelModel';

const entry = (id: string, summary: string, extra: Partial<HistoryEntry> = {}): HistoryEntry => ({
  id,
  summary,
  refs: [],
  parents: [],
  isMerge: false,
  timestamp: 0,
  isWip: false,
  isAiAuthored: false,
  ...extra,
});

const detail = (fullRef: string, extra: Partial<BranchDetail> = {}): BranchDetail => ({
  fullRef,
  shortName: fullRef.replace(/^refs\/(heads|remotes)\//, ''),
  isRemote: fullRef.startsWith('refs/remotes/'),
  isActive: false,
  isActiveUpstream: false,
  relation: '',
  ahead: 0,
  behind: 0,
  trackedBy: [],
  ...extra,
});

describe('panel: filter', () => {
  const entries = [
    entry('a', 'Fix [parser] crash', { author: 'Ana <ana@x>' }),
    entry('b', 'glob *.ts support', { author: 'Bo' }),
    entry('c', 'path\\to\\file', { refs: ['refs/heads/Feature-X'] }),
    entry('d', 'plain'),
  ];
  it.each([
    ['[', ['a']],
    ['*', ['b']],
    ['\\', ['c']],
    ['feature-x', ['c']],
    ['ANA', ['a']],
    ['   ', ['a', 'b', 'c', 'd']],
  ])('"%s" is a literal, case-blind substring of summary, author or reference', (filter, ids) => {
    expect(visibleEntries(entries, filter).map((e) => e.id)).toEqual(ids);
  });

  it('marks every occurrence, whatever its case', () => {
    expect(highlightSegments('aXa xa', 'xA')).toEqual([
      { text: 'a', match: false },
      { text: 'Xa', match: true },
      { text: ' ', match: false },
      { text: 'xa', match: true },
    ]);
  });

  it('remembers the selection when a filter starts, moves a hidden selection to the first match, restores it when cleared', () => {
    let memory: FilterMemory = { filter: '', remembered: null, pendingTarget: null };
    const started = applyFilter(memory, 'fix', 'd', ['a']);
    expect(started.select).toBe('a');
    memory = started.memory;
    const cleared = applyFilter(memory, '', 'a', ['a', 'b', 'c', 'd']);
    expect(cleared).toEqual({ memory: { filter: '', remembered: null, pendingTarget: null }, select: 'd' });
  });

  it('a jump to a commit hidden by the filter clears the filter and selects it once visible', () => {
    const memory: FilterMemory = { filter: 'fix', remembered: 'd', pendingTarget: null };
    expect(jumpTo(memory, 'a', ['a'])).toEqual({ memory, select: 'a', clearFilter: false });
    const jump = jumpTo(memory, 'b', ['a']);
    expect(jump.clearFilter).toBe(true);
    expect(applyFilter(jump.memory, '', 'a', ['a', 'b', 'c', 'd']).select).toBe('b');
    expect(jumpTo({ filter: '', remembered: null, pendingTarget: null }, 'zz', ['a'])).toMatchObject({ select: 'zz', clearFilter: false });
  });
});

describe('panel: keys', () => {
  it.each([
    ['ArrowDown', -1, 0],
    ['ArrowUp', -1, 29],
    ['ArrowDown', 29, 29],
    ['ArrowUp', 0, 0],
    ['PageDown', 5, 17],
    ['PageDown', 25, 29],
    ['PageUp', 5, 0],
    ['Home', 12, 0],
    ['End', 3, 29],
  ] as const)('%s from row %i of 30 goes to %i', (key, from, to) => {
    expect(navigate(key, from, 30)).toBe(to);
  });

  it('Enter on the last of 5 matches wraps to the first; Shift+Enter on the first to the last', () => {
    expect([stepMatch(4, 5, 1), stepMatch(0, 5, -1), stepMatch(-1, 5, 1), stepMatch(0, 0, 1)]).toEqual([0, 4, 1, -1]);
  });
});

describe('panel: reference badges', () => {
  const context = buildRefContext(
    [detail('refs/heads/main', { upstream: 'refs/remotes/origin/main', relation: 'tracked-synced' }), detail('refs/heads/topic')],
    [detail('refs/remotes/origin/main', { isActiveUpstream: true, counterpartRef: 'refs/heads/main', relation: 'tracked-synced' })],
    ['v1.0', 'refs/tags/v2.0'],
    'refs/heads/main',
  );
  const refs = ['refs/tags/v2.0', 'refs/remotes/origin/main', 'refs/tags/v1.0', 'refs/heads/main', 'HEAD'];

  it('classifies by prefix, then by short name', () => {
    expect(
      ['HEAD', 'refs/heads/main', 'refs/remotes/origin/main', 'refs/tags/v2.0', 'v1.0', 'topic', 'up/stream', 'odd'].map((ref) => {
        const badge = classifyHistoryRef(ref, context);
        return [badge.kind, badge.relation ?? null, badge.isCurrentCheckout];
      }),
    ).toEqual([
      ['head', null, true],
      ['local', 'tracked-synced', true],
      ['remote', 'tracked-synced', false],
      ['tag', null, false],
      ['tag', null, false],
      ['local', 'local-only', false],
      ['remote', 'remote-only', false],
      ['other', null, false],
    ]);
  });

  it('HEAD, main, origin/main and two tags in compact rows show one badge and four behind "+4"', () => {
    const sorted = sortRefBadges(refs.map((ref) => classifyHistoryRef(ref, context)));
    expect(sorted.map((b) => b.shortName)).toEqual(['HEAD', 'main', 'origin/main', 'v1.0', 'v2.0']);
    const { shown, hidden } = splitVisibleRefs(sorted, true);
    expect([shown.length, hidden.length]).toEqual([1, 4]);
    expect(splitVisibleRefs(sorted.slice(0, 3), false).hidden).toEqual([]);
  });

  it('the current-branch scope keeps HEAD, tags, the current branch, its upstream and active upstreams', () => {
    const badges = ['HEAD', 'refs/heads/main', 'refs/heads/topic', 'refs/remotes/origin/main', 'refs/remotes/origin/other', 'refs/tags/v2.0'].map((ref) =>
      classifyHistoryRef(ref, context),
    );
    const kept = filterRefsForScope(badges, false, { ref: 'refs/heads/main', upstream: 'refs/remotes/origin/main' });
    expect(kept.map((b) => b.shortName)).toEqual(['HEAD', 'main', 'origin/main', 'v2.0']);
    expect(filterRefsForScope(badges, true, { ref: null })).toHaveLength(6);
  });

  it('the refs behind "+n": which ones, their counts by kind, filter matches and the one-line list', () => {
    const sorted = sortRefBadges([...refs, 'refs/remotes/origin/topic', 'FETCH_HEAD'].map((ref) => classifyHistoryRef(ref, context)));
    const { shown, hidden } = splitVisibleRefs(sorted, false);
    expect(shown.map((b) => b.fullRef)).toEqual(['HEAD', 'refs/heads/main']);
    expect(hidden.map((b) => b.shortName)).toEqual(['origin/main', 'origin/topic', 'v1.0', 'v2.0', 'FETCH_HEAD']);
    expect(hiddenRefCounts(hidden)).toEqual([
      { kind: 'remote', count: 2 },
      { kind: 'tag', count: 2 },
      { kind: 'ref', count: 1 },
    ]);
    // HEAD behind the button counts as a ref; kinds with none are left out.
    expect(hiddenRefCounts(splitVisibleRefs(sorted, true).hidden.slice(0, 1))).toEqual([{ kind: 'local', count: 1 }]);
    expect(hiddenRefCounts([classifyHistoryRef('HEAD', context)])).toEqual([{ kind: 'ref', count: 1 }]);
    expect([hiddenRefMatches(hidden, ' ORIGIN/ '), hiddenRefMatches(hidden, 'v2'), hiddenRefMatches(hidden, '  '), hiddenRefMatches(hidden, 'main')]).toEqual([
      2, 1, 0, 1,
    ]);
    expect(hiddenRefLine(hidden, (b) => b.kind[0].toUpperCase())).toBe('R origin/main, R origin/topic, T v1.0, T v2.0, O FETCH_HEAD');
  });

  it('titles say the kind and, for branches, how each stands to its pair', () => {
    const branches = buildRefContext(
      [
        detail('refs/heads/main', { upstream: 'refs/remotes/origin/main', relation: 'tracked-ahead', ahead: 2 }),
        detail('refs/heads/solo', { relation: 'local-only' }),
        detail('refs/heads/twin', { counterpartRef: 'refs/remotes/origin/twin', relation: 'paired-untracked' }),
      ],
      [
        detail('refs/remotes/origin/main', { isActiveUpstream: true, counterpartRef: 'refs/heads/main', relation: 'tracked-ahead', ahead: 2 }),
        detail('refs/remotes/origin/bare', { isActiveUpstream: true, relation: 'odd' }),
        detail('refs/remotes/origin/twin', { counterpartRef: 'refs/heads/twin', relation: 'paired-untracked' }),
        detail('refs/remotes/origin/gone', { relation: 'remote-only', trackedBy: ['refs/heads/a', 'refs/heads/b'] }),
        detail('refs/remotes/origin/strange', { relation: 'odd' }),
      ],
      ['refs/tags/v1.0'],
      'refs/heads/main',
    );
    const cases: Array<[string, string, string]> = [
      ['HEAD', 'Current HEAD', 'Checked-out commit: HEAD'],
      ['refs/heads/main', 'Local branch main • Tracking origin/main | +2', 'Local branch: refs/heads/main'],
      ['refs/heads/solo', 'Local branch solo • Only local branch', 'Local branch: refs/heads/solo'],
      ['refs/heads/twin', 'Local branch twin • Matching remote origin/twin exists', 'Local branch: refs/heads/twin'],
      ['refs/remotes/origin/main', 'Remote branch origin/main • upstream of current branch • Local main +2', 'Remote branch: refs/remotes/origin/main'],
      ['refs/remotes/origin/bare', 'Remote branch origin/bare is the upstream of the current branch', 'Remote branch: refs/remotes/origin/bare'],
      ['refs/remotes/origin/twin', 'Remote branch origin/twin • Local twin exists without tracking', 'Remote branch: refs/remotes/origin/twin'],
      ['refs/remotes/origin/gone', 'Remote branch origin/gone • Tracked by a, b', 'Remote branch: refs/remotes/origin/gone'],
      ['refs/remotes/origin/strange', 'Remote branch origin/strange', 'Remote branch: refs/remotes/origin/strange'],
      ['refs/tags/v1.0', 'Tag v1.0', 'Tag: refs/tags/v1.0'],
      ['FETCH_HEAD', 'Reference FETCH_HEAD', 'Reference: FETCH_HEAD'],
    ];
    expect(
      cases.map(([ref]) => {
        const badge = classifyHistoryRef(ref, branches);
        return [ref, refBadgeTitle(badge), refBadgeTooltip(badge)];
      }),
    ).toEqual(cases);
  });
});

describe('panel: checkout row, distance and geometry', () => {
  const rows = [
    entry('WIP_NODE', 'wip', { isWip: true }),
    entry('abc123', 'one', { refs: ['refs/heads/topic'] }),
    entry('def456', 'two', { refs: ['refs/heads/main'] }),
  ];
  it('finds the checkout by HEAD, reference name or id prefix', () => {
    expect(currentCheckoutEntryId(rows, 'refs/heads/main')).toBe('def456');
    expect(currentCheckoutEntryId(rows, 'topic')).toBe('abc123');
    expect(currentCheckoutEntryId(rows, 'def4')).toBe('def456');
    expect(currentCheckoutEntryId([...rows, entry('h', 'h', { refs: ['HEAD'] })], 'nothing')).toBe('h');
    expect(currentCheckoutEntryId(rows, null)).toBeNull();
  });

  it('counts rows to the compare base with a direction', () => {
    expect(compareDistance(['a', 'b', 'c', 'd'], 'a', 'd')).toEqual({ count: 3, direction: 'newer' });
    expect(compareDistance(['a', 'b', 'c', 'd'], 'c', 'b')).toEqual({ count: 1, direction: 'older' });
    expect(compareDistance(['a'], 'a', 'zz')).toBeNull();
  });

  it.each([
    // list width, wanted refs and graph -> what the row gets
    [1200, 240, 600, { refs: 240, graph: 600 }],
    [760, 240, 252, { refs: 240, graph: 160 }],
    [550, 240, 600, { refs: 126, graph: 64 }],
    [550, 240, 80, { refs: 126, graph: 64 }],
    // Too little room for a refs column of its least width beside the summary: it goes whole.
    [500, 240, 600, { refs: 0, graph: 64 }],
    [364, 240, 600, { refs: 0, graph: 64 }],
    [168, 240, 600, { refs: 0, graph: 64 }],
    [40, 240, 600, { refs: 0, graph: 20 }],
    [0, 240, 600, { refs: 240, graph: 600 }],
  ])('a %i px list keeps the summary its room: refs %i and graph %i become %o', (width, refs, graph, expected) => {
    const fitted = fitVerticalColumns(width, refs, graph);
    expect(fitted).toEqual(expected);
    if (width > 0) expect(fitted.refs + fitted.graph).toBeLessThanOrEqual(width);
    // The summary keeps its room whenever the list has it beside a graph of its least width.
    if (width >= 360 + 64) expect(width - fitted.refs - fitted.graph).toBeGreaterThanOrEqual(360);
  });

  it.each([
    // list width, wanted refs and graph, the width the person set -> what the row gets
    [612, 240, 120, 120, { refs: 132, graph: 120 }],
    [612, 240, 300, 120, { refs: 132, graph: 120 }],
    [550, 240, 80, 80, { refs: 0, graph: 80 }],
    [400, 240, 200, 200, { refs: 0, graph: 64 }],
  ])('a %i px list gives a set graph width its room before the refs: refs %i, graph %i set to %i become %o', (width, refs, graph, set, expected) => {
    const fitted = fitVerticalColumns(width, refs, graph, set);
    expect(fitted).toEqual(expected);
    expect(fitted.refs + fitted.graph).toBeLessThanOrEqual(Math.max(64, width - 360));
  });

  it('hundreds of lanes stay within the 600 px column; stored sizes out of range clamp', () => {
    expect(verticalGraphWidths(300, 0, true)).toEqual({ minimum: 6060, full: 6060, column: 600 });
    expect(verticalGraphWidths(1, -50, true).full).toBe(80);
    expect(verticalGraphWidths(1, 5000, false).column).toBe(0);
    expect([horizontalGraphHeight(50, 0), horizontalGraphHeight(50, 9999), horizontalGraphHeight(200, 10)]).toEqual([180, 420, 212]);
  });

  it('at 100,000 commits the strip scrolls its whole length while its canvas stays the visible window', () => {
    const commits = Array.from({ length: 100_000 }, (_, i) =>
      entry(`c${i}`, `c${i}`, { parents: i + 1 < 100_000 ? [`c${i + 1}`] : [], timestamp: (2_000_000_000 - i * 60) * 1000 }),
    );
    const layout = computeGraphLayout(commits, 'horizontal');
    expect(layout.width).toBeGreaterThan(2_000_000);
    const strip = horizontalStripSize(layout.width, 1200, 1184);
    expect(strip).toEqual({ content: layout.width + 32, canvas: 1184 });
    // Before the strip is measured it takes the list's width; a huge screen is still held to the limit.
    expect(horizontalStripSize(layout.width, 1200, 0).canvas).toBe(1200);
    expect(horizontalStripSize(layout.width, 40_000, 40_000).canvas).toBe(MAX_CANVAS_SIDE);
    // A short history: the canvas is no wider than what it draws.
    expect(horizontalStripSize(100, 900, 0)).toEqual({ content: 884, canvas: 884 });
    // The canvas follows the scroll but stays within the graph when a wider neighbour scrolls further.
    expect([0, 5000, strip.content - 1184, strip.content].map((left) => stripCanvasOffset(left, strip))).toEqual([
      0,
      5000,
      strip.content - 1184,
      strip.content - 1184,
    ]);
  });

  it('the strip runs from the repository epoch (else the oldest commit) to the newest', () => {
    const dated = [entry('n', 'n', { timestamp: 5000_000 }), entry('o', 'o', { timestamp: 1000_000 })];
    expect(stripTimeRange(dated, 0, 9999)).toEqual({ startTime: 1000, endTime: 5000 });
    expect(stripTimeRange(dated, 10, 9999)).toEqual({ startTime: 10, endTime: 5000 });
    expect(stripTimeRange([], 0, 700000)).toEqual({ startTime: 700000 - 168 * 3600, endTime: 700000 });
  });
});
