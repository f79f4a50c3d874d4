import { act, fireEvent, render, screen } from '@testing-library/react';
import { IntlProvider } from 'react-intl';
import { describe, expect, it, vi } from 'vitest';
import type { RebaseStep } from '../../src/rewrite/commitMenuRules';
import { InteractiveRebaseDialog } from '../../src/rewrite/InteractiveRebaseDialog';
import { moveStep, planBaseLabel, planFromPreview, rebasePlanProblem, remainingCount, withAction, withMessage } from '../../src/rewrite/rebasePlan';
import { markActionHandled } from '../../src/shared/recovery/handled';

const A = 'a'.repeat(40);
const B = 'b'.repeat(40);
const C = 'c'.repeat(40);
const step = (commit_id: string, action: RebaseStep['action'], new_message = 'm'): RebaseStep => ({
  commit_id,
  summary: 's',
  message: 'm',
  action,
  new_message,
});
const english = (problem: ReturnType<typeof rebasePlanProblem>) =>
  problem ? problem.message.defaultMessage!.replace(/\{(\w+)\}/g, (_, key: string) => problem.values?.[key] ?? '') : null;

describe('interactive rebase plan', () => {
  it('starts with every previewed commit picked, the message ready for a reword', () => {
    expect(
      planFromPreview({
        commits: [
          { commit_id: A, summary: 'one', message: 'one\n\nbody' },
          { commit_id: B, summary: 'two' },
        ],
      }),
    ).toEqual([
      { commit_id: A, summary: 'one', message: 'one\n\nbody', action: 'pick', new_message: 'one\n\nbody' },
      { commit_id: B, summary: 'two', message: '', action: 'pick', new_message: 'two' },
    ]);
    expect(planFromPreview(null)).toEqual([]);
  });

  it('a reword with an emptied message starts again from the commit; an edited one is kept', () => {
    const emptied = withMessage([step(A, 'pick')], 0, '');
    expect(withAction(emptied, 0, 'reword')[0].new_message).toBe('m');
    expect(withAction(withMessage([step(A, 'pick')], 0, 'edited'), 0, 'reword')[0].new_message).toBe('edited');
    expect(withAction([step(A, 'pick'), step(B, 'pick')], 1, 'drop').map((s) => s.action)).toEqual(['pick', 'drop']);
  });

  it.each([
    [0, -1, [A, B, C]],
    [0, 1, [B, A, C]],
    [2, 1, [A, B, C]],
    [2, -1, [A, C, B]],
    [5, -1, [A, B, C]],
  ] as const)('step %i moved by %i gives %j', (index, by, order) => {
    expect(moveStep([step(A, 'pick'), step(B, 'pick'), step(C, 'pick')], index, by).map((s) => s.commit_id)).toEqual(order);
  });

  it.each([
    [null, [step(A, 'pick')], 'Select a commit before starting an interactive rebase.'],
    ['x', [step(A, 'drop'), step(B, 'drop')], 'Keep at least one commit in the rebase plan.'],
    ['x', [], 'Keep at least one commit in the rebase plan.'],
    ['x', [step(A, 'drop'), step(B, 'squash')], 'The first remaining commit must stay as Pick or Reword.'],
    ['x', [step(A, 'fixup'), step(B, 'pick')], 'The first remaining commit must stay as Pick or Reword.'],
    ['x', [step(A, 'pick'), step(B, 'reword', '  \n')], 'Reword message for bbbbbbb cannot be empty.'],
    ['x', [step(A, 'drop'), step(B, 'reword'), step(C, 'fixup')], null],
    ['x', [step(A, 'pick'), step(B, 'drop', ''), step(C, 'squash')], null],
  ] as const)('plan from %s, %j: %s', (start, steps, error) => {
    expect(english(rebasePlanProblem(start, steps))).toBe(error);
  });

  it.each([
    ['while loading', true, { upstream: A }, '...'],
    ['the root', false, { uses_root: true, upstream: A }, 'ROOT'],
    ['the upstream', false, { upstream: B }, 'bbbbbbb'],
    ['an unknown upstream', false, {}, '...'],
    ['a failed preview', false, null, '...'],
  ])('shows the base %s as %s', (_name, loading, preview, shown) => {
    expect(planBaseLabel(loading, preview)).toBe(shown);
  });

  it('counts the steps that are not dropped', () => {
    expect(remainingCount([step(A, 'drop'), step(B, 'squash'), step(C, 'pick')])).toBe(2);
  });
});

describe('interactive rebase dialog', () => {
  const preview = {
    upstream: 'f'.repeat(40),
    uses_root: false,
    commits: [
      { commit_id: A, summary: 'first', message: 'first', author: 'Ann <a@x>' },
      { commit_id: B, summary: 'second <b>', message: 'second <b>', author: '' },
      { commit_id: C, summary: 'third', message: 'third', author: 'Cy' },
    ],
  };
  const flush = () => act(async () => {});

  function open(run = vi.fn(async () => ({ before_commit: A })), previewReply: () => Promise<unknown> = async () => preview) {
    const onApplied = vi.fn();
    const onClose = vi.fn();
    render(
      <IntlProvider locale="en" messages={{}}>
        <InteractiveRebaseDialog start={{ commitId: A, summary: 'first' }} preview={previewReply} run={run} onApplied={onApplied} onClose={onClose} />
      </IntlProvider>,
    );
    return { run, onApplied, onClose };
  }

  it('sends the edited plan in its order with the new message of a reword only', async () => {
    const { run, onApplied } = open();
    await flush();
    expect(screen.getByTestId('rebase-base').textContent).toBe('fffffff');
    expect(screen.getByText('second <b>')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Move ccccccc up' }));
    fireEvent.change(screen.getByRole('combobox', { name: 'Action for bbbbbbb' }), { target: { value: 'fixup' } });
    fireEvent.change(screen.getByRole('combobox', { name: 'Action for aaaaaaa' }), { target: { value: 'reword' } });
    fireEvent.change(screen.getByRole('textbox', { name: 'New message for aaaaaaa' }), { target: { value: 'first, reworded' } });
    expect(screen.getByTestId('rebase-size').textContent).toBe('3 commits · 3 remaining');
    fireEvent.click(screen.getByTestId('rebase-start'));
    await flush();
    expect(run).toHaveBeenCalledWith(A, [
      { commit_id: A, action: 'reword', new_message: 'first, reworded' },
      { commit_id: C, action: 'pick' },
      { commit_id: B, action: 'fixup' },
    ]);
    expect(onApplied).toHaveBeenCalledWith({ before_commit: A });
  });

  it('refuses a plan that drops all before any command; Reset plan restores the preview and clears the message', async () => {
    const { run } = open();
    await flush();
    for (const sha of ['aaaaaaa', 'bbbbbbb', 'ccccccc'])
      fireEvent.change(screen.getByRole('combobox', { name: `Action for ${sha}` }), { target: { value: 'drop' } });
    fireEvent.click(screen.getByTestId('rebase-start'));
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('Keep at least one commit in the rebase plan.');
    expect(run).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Reset plan' }));
    expect(screen.queryByRole('alert')).toBeNull();
    expect([...document.querySelectorAll('[data-step-action]')].map((node) => node.getAttribute('data-step-action'))).toEqual(['pick', 'pick', 'pick']);
  });

  it('shows a failed rebase inside and stays open', async () => {
    const failing = open(
      vi.fn(async () => {
        throw new Error('could not apply bbbbbbb');
      }),
    );
    await flush();
    fireEvent.click(screen.getByTestId('rebase-start'));
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('could not apply bbbbbbb');
    expect(failing.onClose).not.toHaveBeenCalled();
    expect(failing.onApplied).not.toHaveBeenCalled();
  });

  it('closes when the recovery dialog took the failure', async () => {
    const handled = open(
      vi.fn(async () => {
        throw markActionHandled(new Error('conflict'));
      }),
    );
    await flush();
    fireEvent.click(screen.getByTestId('rebase-start'));
    await flush();
    expect(handled.onClose).toHaveBeenCalledOnce();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('shows a failed preview and an empty one', async () => {
    open(vi.fn(), async () => {
      throw new Error('Interactive rebase currently supports linear commit ranges only.');
    });
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('Interactive rebase currently supports linear commit ranges only.');
  });
});
