// Opening the safety timeline reads the latest restore point: a failed read reaches the person as
// an error notice with the core's text, instead of passing for "no restore point".
import { act, render, screen } from '@testing-library/react';
import { IntlProvider } from 'react-intl';
import { afterEach, describe, expect, it } from 'vitest';
import { SafetyTimeline } from '../../src/history/panel/SafetyTimeline';
import { useRepo } from '../../src/session/pageSession';
import { useToastStore } from '../../src/shared/notices/toastStore';
import { installFakeBridge } from './fakeBridge';

const errorNotices = () =>
  useToastStore
    .getState()
    .toasts.filter((toast) => toast.type === 'error')
    .map((toast) => toast.message);

async function openTimeline(checkpoint: () => unknown) {
  const bridge = installFakeBridge();
  bridge.reply('rpc_get_latest_rebase_checkpoint', checkpoint);
  bridge.reply('rpc_repo_list_reflog', () => []);
  useToastStore.setState({ toasts: [] });
  useRepo.setState({ repoId: 'r', path: '/repo', rebaseCheckpoint: null });
  render(
    <IntlProvider locale="en">
      <SafetyTimeline onClose={() => {}} />
    </IntlProvider>,
  );
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
  return bridge;
}

afterEach(() => {
  useRepo.setState({ repoId: null, path: null, rebaseCheckpoint: null });
});

describe('the restore point read of the safety timeline', () => {
  it('says a failed read, with the failure text', async () => {
    const bridge = await openTimeline(() => {
      throw new Error('UNAVAILABLE: git-core is not running');
    });
    expect(bridge.calls.map((call) => call.name)).toContain('rpc_get_latest_rebase_checkpoint');
    expect(errorNotices()).toEqual(['Could not read the restore point: UNAVAILABLE: git-core is not running']);
  });

  it.each([
    { name: 'none', point: null, count: '0 / 0 events' },
    {
      name: 'one',
      point: { operation: 'reset', before_commit: 'aaaaaaa1111111', after_commit: 'bbbbbbb2222222', created_at: 1_700_000_000, can_undo: true },
      count: '1 / 1 events',
    },
  ])('says nothing when the read finds $name, and lists what it found', async ({ point, count }) => {
    await openTimeline(() => point);
    expect(errorNotices()).toEqual([]);
    expect(screen.getByTestId('safety-count').textContent).toBe(count);
  });
});
