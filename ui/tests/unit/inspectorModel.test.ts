// What the commit inspector shows: the commit's facts from its entry and read details, and the
// form its changes and file tree take.
import { describe, expect, it } from 'vitest';
import type { HistoryEntry } from '../../src/session/history/historyEntries';
import { changesForm, commitFacts, treeForm } from '../../src/history/inspector/inspectorModel';

const entry = (extra: Partial<HistoryEntry> = {}): HistoryEntry => ({
  id: 'c1',
  summary: 'Fix the parser',
  author: 'Ann',
  refs: [],
  parents: ['p1', 'p2'],
  isMerge: true,
  timestamp: 5000,
  isWip: false,
  isAiAuthored: false,
  ...extra,
});

describe('the commit facts', () => {
  it.each([
    {
      name: 'read details win over the list entry',
      entry: entry(),
      info: { author: 'Bo', message: 'Fix the parser\n\nbody', timestamp: 7 },
      facts: { author: 'Bo', message: 'Fix the parser\n\nbody', date: 7000, parents: ['p1', 'p2'] },
    },
    { name: 'without details, the entry', entry: entry(), info: null, facts: { author: 'Ann', message: 'Fix the parser', date: 5000, parents: ['p1', 'p2'] } },
    {
      name: 'empty details fall back field by field',
      entry: entry({ author: '' }),
      info: { author: '', message: '', timestamp: 0 },
      facts: { author: undefined, message: 'Fix the parser', date: 5000, parents: ['p1', 'p2'] },
    },
    {
      name: 'the uncommitted entry has no parents to go to',
      entry: entry({ isWip: true, parents: ['c0'] }),
      info: null,
      facts: { author: 'Ann', message: 'Fix the parser', date: 5000, parents: [] },
    },
  ])('$name', ({ entry: shown, info, facts }) => {
    expect(commitFacts(shown, info)).toEqual(facts);
  });
});

describe('the form of the changes', () => {
  it.each([
    { name: 'a read failure, even while loading', error: 'boom', loading: true, count: 5, view: 'list' as const, open: 0, form: 'error' },
    { name: 'loading', error: null, loading: true, count: 5, view: 'tree' as const, open: 0, form: 'loading' },
    { name: 'no changes', error: null, loading: false, count: 0, view: 'tree' as const, open: 0, form: 'empty' },
    { name: 'the folder tree', error: null, loading: false, count: 500, view: 'tree' as const, open: 0, form: 'tree' },
    { name: 'a short list', error: null, loading: false, count: 79, view: 'list' as const, open: 0, form: 'list' },
    { name: 'a long list, windowed', error: null, loading: false, count: 80, view: 'list' as const, open: 0, form: 'windowed' },
    // Inline diffs give rows of changing height: the list is drawn whole.
    { name: 'a long list with a diff open inline', error: null, loading: false, count: 500, view: 'list' as const, open: 1, form: 'list' },
  ])('$name', ({ error, loading, count, view, open, form }) => {
    expect(changesForm({ error, changesLoading: loading, count }, view, open)).toBe(form);
  });
});

describe('the form of the file tree', () => {
  it.each([
    { name: 'a read failure', error: 'boom', loading: false, count: 3, form: 'error' },
    { name: 'loading with nothing shown', error: null, loading: true, count: 0, form: 'loading' },
    // A folder read as it opens keeps what is shown.
    { name: 'loading a folder while entries show', error: null, loading: true, count: 3, form: 'tree' },
    { name: 'an empty snapshot', error: null, loading: false, count: 0, form: 'empty' },
  ])('$name', ({ error, loading, count, form }) => {
    expect(treeForm({ error, treeLoading: loading, count })).toBe(form);
  });
});
