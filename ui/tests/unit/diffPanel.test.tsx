import { act, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { IntlProvider } from 'react-intl';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { DiffPanel } from '../../src/diff/panel/DiffPanel';
import type { TextHunk } from '../../src/diff/lines/diffLines';
import { useRecoveryDialog } from '../../src/shared/recovery/recoveryStore';
import { useRepo } from '../../src/session/pageSession';
import { useStatus } from '../../src/session/status/statusStore';
import { useToastStore } from '../../src/shared/notices/toastStore';
import type { ChangeRecord } from '../../src/session/status/changeRecords';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

const hunk = (line: string, start = 3): TextHunk => ({
  old_start: start,
  old_lines: 2,
  new_start: start,
  new_lines: 2,
  ops: [
    { kind: 1, value: 'same' },
    { kind: 3, value: 'before' },
    { kind: 2, value: line },
  ],
});

// The whole suite runs in parallel; a loaded machine needs more than the default second.
configure({ asyncUtilTimeout: 5000 });

let bridge: FakeBridge;
let diffs: TextHunk[][];

function mount(props: { oldSha?: string; newSha?: string }, changes: Partial<ChangeRecord>[] = [{ path: 'a b.txt', change: 2, staged: false, tracked: true }]) {
  useStatus.setState({ changes: changes as ChangeRecord[], refresh: async () => {} });
  return render(
    <IntlProvider locale="en" messages={{}}>
      <DiffPanel path="a b.txt" {...props} />
    </IntlProvider>,
  );
}

beforeEach(() => {
  bridge = installFakeBridge();
  diffs = [[hunk('one'), hunk('two', 20)]];
  bridge.reply('rpc_diff_get', () => ({ hunks: diffs.length > 1 ? diffs.shift() : diffs[0] }));
  for (const command of ['rpc_stage_hunk', 'rpc_unstage_hunk', 'rpc_stage_change', 'rpc_discard_hunk']) bridge.reply(command, () => ({}));
  useRepo.setState({ repoId: 'r1' });
  useRecoveryDialog.getState().close();
});

afterEach(() => {
  useRepo.setState({ repoId: null });
});

const sent = () => bridge.calls.filter((call) => call.name !== 'rpc_diff_get');

describe('diff panel', () => {
  it('stages the hunk it shows, naming it by index and starts, then reloads', async () => {
    mount({});
    const buttons = await screen.findAllByRole('button', { name: 'Stage hunk' });
    expect(screen.getAllByRole('button', { name: 'Discard hunk' })).toHaveLength(2);
    expect(screen.getByRole('button', { name: 'Discard file' })).toBeTruthy();
    fireEvent.click(buttons[1]);
    await waitFor(() => expect(sent()).toHaveLength(1));
    expect(sent()[0]).toEqual({ name: 'rpc_stage_hunk', args: { repoId: 'r1', path: 'a b.txt', hunkIndex: 1, oldStart: 20, newStart: 20 } });
    await waitFor(() => expect(bridge.calls.filter((call) => call.name === 'rpc_diff_get')).toHaveLength(3));
  });

  it('sends nothing, shows the new diff and opens the stale-patch recovery when the file changed since it was shown', async () => {
    mount({});
    const buttons = await screen.findAllByRole('button', { name: 'Stage change' });
    diffs = [[hunk('one'), hunk('edited outside', 20)]];
    fireEvent.click(buttons[1]);
    await waitFor(() => expect(useRecoveryDialog.getState().spec?.scenario).toBe('stale-patch'));
    expect(sent()).toEqual([]);
    await waitFor(() => expect(document.body.textContent).toContain('edited outside'));
  });

  it('offers unstage without discards on the staged side, and nothing on a revision diff', async () => {
    const staged = mount({ newSha: ':INDEX:' });
    expect(await screen.findAllByRole('button', { name: 'Unstage hunk' })).toHaveLength(2);
    expect(screen.queryByRole('button', { name: /Discard/ })).toBeNull();
    staged.unmount();
    mount({ oldSha: 'a1', newSha: 'b2' });
    await screen.findByText('two');
    expect(screen.queryByRole('button', { name: /Stage|Unstage|Discard/ })).toBeNull();
  });

  it('offers no hunk or change staging for an untracked file, but keeps "Discard file"', async () => {
    diffs = [[{ old_start: 0, old_lines: 0, new_start: 1, new_lines: 1, ops: [{ kind: 2, value: '<img src=x onerror=alert(1)>' }] }]];
    mount({}, [{ path: 'a b.txt', change: 1, staged: false, tracked: false }]);
    expect(await screen.findByText('<img src=x onerror=alert(1)>')).toBeTruthy();
    expect(screen.queryByRole('button', { name: /Stage/ })).toBeNull();
    expect(screen.getByRole('button', { name: 'Discard file' })).toBeTruthy();
  });

  it('drops an overtaken load and shows the error card of a failed diff', async () => {
    let release: (value: unknown) => void = () => {};
    bridge.reply('rpc_diff_get', (args) => (args.path === 'slow' ? new Promise((resolve) => (release = resolve)) : Promise.reject('object not found')));
    useStatus.setState({ changes: [], refresh: async () => {} });
    const view = render(
      <IntlProvider locale="en" messages={{}}>
        <DiffPanel path="slow" oldSha="a1" newSha="b2" />
      </IntlProvider>,
    );
    view.rerender(
      <IntlProvider locale="en" messages={{}}>
        <DiffPanel path="fast" oldSha="a1" newSha="b2" />
      </IntlProvider>,
    );
    expect(await screen.findByText('Blob not available in this partial clone')).toBeTruthy();
    await act(async () => release({ hunks: [hunk('late')] }));
    expect(screen.queryByText('late')).toBeNull();
    expect(screen.getByTestId('diff-error').dataset.kind).toBe('partial-clone-object');
  });
  it("copies git's patch of the file as the application answers it, and says so when it cannot", async () => {
    const patch = 'diff --git a/a b.txt b/a b.txt\nold mode 100644\nnew mode 100755\n@@ -1 +1 @@\n-x\r\n+y\r\n\\ No newline at end of file\n';
    bridge.reply('rpc_diff_get', (args) => (args.patch ? (args.newSha === 'bad' ? Promise.reject('not UTF-8') : { patch }) : { hunks: diffs[0] }));
    const written: string[] = [];
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: async (text: string) => void written.push(text) }, configurable: true });
    try {
      const first = mount({ oldSha: 'a', newSha: 'b' });
      fireEvent.click(await screen.findByRole('button', { name: 'Copy patch' }));
      await waitFor(() => expect(written).toEqual([patch]));
      expect(bridge.calls.find((call) => call.args.patch)).toEqual({
        name: 'rpc_diff_get',
        args: { repoId: 'r1', path: 'a b.txt', oldSha: 'a', newSha: 'b', patch: true },
      });
      first.unmount();
      mount({ oldSha: 'a', newSha: 'bad' });
      fireEvent.click(await screen.findByRole('button', { name: 'Copy patch' }));
      await waitFor(() => expect(useToastStore.getState().toasts.map((toast) => toast.message)).toContain('Failed to copy diff: not UTF-8'));
      expect(written).toHaveLength(1);
    } finally {
      delete (navigator as unknown as Record<string, unknown>).clipboard;
    }
  });
});

describe('diff overlay', () => {
  it('shows the active diff, hides in the studio, and closes on Escape unless a dialog took the key', async () => {
    const { DiffOverlay } = await import('../../src/diff/panel/DiffOverlay');
    const { useActiveDiff } = await import('../../src/session/diff/activeDiffStore');
    const { useLayoutStore } = await import('../../src/shared/layout/layoutStore');
    useStatus.setState({ changes: [], refresh: async () => {} });
    render(
      <IntlProvider locale="en" messages={{}}>
        <DiffOverlay />
      </IntlProvider>,
    );
    expect(screen.queryByTestId('diff-overlay')).toBeNull();
    act(() => useActiveDiff.getState().openDiff('a b.txt'));
    expect(await screen.findByTestId('diff-overlay')).toBeTruthy();
    act(() => useLayoutStore.setState({ activeMode: 'code', commitPanelMode: 'studio' }));
    expect(screen.queryByTestId('diff-overlay')).toBeNull();
    act(() => useLayoutStore.setState({ commitPanelMode: 'compact' }));
    const taken = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true });
    taken.preventDefault();
    act(() => void window.dispatchEvent(taken));
    expect(screen.getByTestId('diff-overlay')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByTestId('diff-overlay')).toBeNull();
    expect(useActiveDiff.getState().activeDiff).toBeNull();
  });
});
