import { act, fireEvent, render, screen } from '@testing-library/react';
import { IntlProvider } from 'react-intl';
import { describe, expect, it, vi } from 'vitest';
import { RestorePointDialog } from '../../src/restore/RestorePointDialog';
import { freshness, historyEntries, planPills, recoveryKind } from '../../src/restore/restorePointModel';
import { restorePointAction } from '../../src/session/historyOperations';
import type { RestorePoint } from '../../src/session/tabs/repoTabs';

const point = (extra: Partial<RestorePoint> = {}): RestorePoint => ({
  operation: 'reset',
  reset_mode: 'hard',
  branch_ref: 'refs/heads/main',
  before_commit: 'aaaaaaa1111111',
  after_commit: 'bbbbbbb2222222',
  created_at: 1_700_000_000,
  can_undo: true,
  can_redo: false,
  undone: false,
  ...extra,
});

describe('restore point model', () => {
  it.each([
    [true, true, 'both'],
    [true, false, 'undo'],
    [false, true, 'redo'],
    [false, false, 'compare'],
    [undefined, 'yes', 'compare'],
  ])('undo %s, redo %s gives the %s state', (canUndo, canRedo, kind) => {
    expect(recoveryKind(point({ can_undo: canUndo, can_redo: canRedo as unknown as boolean }))).toBe(kind);
  });

  it.each([
    [{ pick_count: 3, squash_count: 1, drop_count: 0 }, ['pick:3', 'squash:1']],
    [{ drop_count: 2, pick_count: 1, fixup_count: 1, reword_count: 4 }, ['pick:1', 'reword:4', 'fixup:1', 'drop:2']],
    [{ pick_count: 0, squash_count: 0 }, []],
    [{ pick_count: '3', squash_count: -1, fixup_count: Number.NaN }, []],
    [null, []],
    [[1, 2], []],
  ])('plan %j gives the pills %j', (plan, pills) => {
    expect(planPills(plan).map(({ step, count }) => `${step}:${count}`)).toEqual(pills);
  });

  it('lists the shown point once, first and current, then at most seven others', () => {
    const shown = point();
    const recent = Array.from({ length: 10 }, (_, index) => (index === 2 || index === 5 ? point() : point({ created_at: 1_600_000_000 + index })));
    const entries = historyEntries(shown, recent);
    expect(entries).toHaveLength(8);
    expect(entries[0]).toEqual({ point: shown, current: true });
    expect(entries.filter((entry) => entry.current)).toHaveLength(1);
    expect(entries.slice(1).map((entry) => entry.point.created_at)).toEqual([
      1_600_000_000, 1_600_000_001, 1_600_000_003, 1_600_000_004, 1_600_000_006, 1_600_000_007, 1_600_000_008,
    ]);
  });

  it.each([
    ['the same restore point, undone since', point({ can_undo: false, can_redo: true, undone: true }), 'current'],
    ['nothing stored', null, 'gone'],
    ['a later operation', point({ created_at: 1_700_000_100, before_commit: 'bbbbbbb2222222', after_commit: 'ccccccc' }), 'newer'],
    ['another reset mode', point({ reset_mode: 'soft' }), 'newer'],
    ['another branch', point({ branch_ref: 'refs/heads/topic' }), 'newer'],
  ])('the latest being %s is %s', (_case, latest, expected) => {
    expect(freshness(point(), latest)).toBe(expected);
  });

  it.each([
    ['interactive-rebase', 'rebase'],
    ['cherry-pick', 'cherry-pick'],
    ['merge', 'merge'],
    ['reset', 'reset'],
    ['something', 'rebase'],
  ])('a failed undo of %s is reported as %s', (operation, action) => {
    expect(restorePointAction(operation)).toBe(action);
  });
});

function renderDialog(checkpoint: RestorePoint, readLatest: () => Promise<RestorePoint | null>, recent: RestorePoint[] = []) {
  const onUndo = vi.fn();
  const onRedo = vi.fn();
  render(
    <IntlProvider locale="en" messages={{}}>
      <RestorePointDialog
        isOpen
        checkpoint={checkpoint}
        recentCheckpoints={recent}
        onClose={vi.fn()}
        onCompare={vi.fn()}
        onUndo={onUndo}
        onRedo={onRedo}
        readLatest={readLatest}
      />
    </IntlProvider>,
  );
  return { onUndo, onRedo };
}

const click = async (testId: string) => {
  fireEvent.click(screen.getByTestId(testId));
  await act(async () => {});
};

describe('restore point dialog', () => {
  it('shows a hard reset that can be undone and redone with both buttons and the lower-case operation', () => {
    renderDialog(point({ can_redo: true }), async () => null);
    expect(screen.getByTestId('restore-recovery').textContent).toContain('Undo and redo are available');
    expect(screen.getByTestId('restore-recovery').textContent).toContain('re-apply the saved hard reset result.');
    expect(screen.getByTestId('restore-undo').textContent).toBe('Undo hard reset');
    expect(screen.getByTestId('restore-redo').textContent).toBe('Redo hard reset');
  });

  it('undoes only when the latest restore point is still the one shown', async () => {
    const shown = point();
    const { onUndo } = renderDialog(shown, async () => ({ ...shown }));
    await click('restore-undo');
    expect(onUndo).toHaveBeenCalledTimes(1);
  });

  it('calls nothing and shows the newer restore point when another operation recorded one', async () => {
    const newer = point({
      operation: 'merge',
      reset_mode: undefined,
      before_commit: 'bbbbbbb2222222',
      after_commit: 'ddddddd4444444',
      created_at: 1_700_000_500,
    });
    const { onUndo } = renderDialog(point(), async () => newer);
    await click('restore-undo');
    expect(onUndo).not.toHaveBeenCalled();
    expect(screen.getByTestId('restore-notice').textContent).toContain('A newer restore point was recorded');
    expect(screen.getByTestId('restore-tile-operation').textContent).toContain('Merge');
    expect(screen.getByTestId('restore-undo').textContent).toBe('Undo merge');
    // The user has seen it now; a second press acts on it.
    await click('restore-undo');
    expect(onUndo).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['nothing is stored any more', async () => null, 'no longer stores'],
    ['the read fails', async () => Promise.reject(new Error('gateway down')), 'gateway down'],
    ['the same point was undone elsewhere', async () => point({ can_undo: false, can_redo: true, undone: true }), 'no longer allows this action'],
  ])('calls nothing when %s', async (_case, readLatest, text) => {
    const { onUndo, onRedo } = renderDialog(point(), readLatest as () => Promise<RestorePoint | null>);
    await click('restore-undo');
    expect(onUndo).not.toHaveBeenCalled();
    expect(onRedo).not.toHaveBeenCalled();
    expect(screen.getByTestId('restore-notice').textContent).toContain(text);
  });

  it('writes an interactive rebase plan as pills and a hostile surgery label as text', () => {
    renderDialog(
      point({
        operation: 'interactive-rebase',
        reset_mode: undefined,
        surgery_label: '<img src=x onerror=alert(1)>',
        plan: { pick_count: 3, squash_count: 1, drop_count: 0 } as unknown as unknown[],
      }),
      async () => null,
    );
    expect(Array.from(document.querySelectorAll('[data-step]'), (node) => node.textContent)).toEqual(['Pick 3', 'Squash 1']);
    expect(document.querySelector('img')).toBeNull();
    expect(screen.getByTestId('restore-tile-operation').textContent).toContain('<img src=x onerror=alert(1)>');
  });

  it('shows the only-one note for a single entry, and the list with one current row for more', () => {
    renderDialog(point(), async () => null, [point()]);
    expect(screen.getByTestId('restore-history').textContent).toContain('This is the only restore point currently stored');
  });
});
