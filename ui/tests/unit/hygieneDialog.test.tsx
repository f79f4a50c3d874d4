import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { IntlProvider } from 'react-intl';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import HygieneDialog from '../../src/repo/hygiene/HygieneDialog';
import { hygieneContext } from '../../src/repo/hygiene/hygieneModel';
import { useRepoHygiene } from '../../src/repo/hygiene/hygieneStore';
import { useToastStore } from '../../src/shared/notices/toastStore';
import { useBranches } from '../../src/session/refs/referenceStores';
import { useRemoteManager } from '../../src/shared/surfaces/remoteManagerStore';
import { useRepo } from '../../src/session/pageSession';
import { installFakeBridge } from './fakeBridge';

describe('hygiene dialog context', () => {
  const base = { dialogRepoId: 'r', sessionRepoId: 'r', head: 'refs/heads/main', remotes: [] as string[], localDetails: [], syncUpstream: null };
  it.each([
    ['fresh repository, no remote', {}, { showNextSteps: true, publishReady: false, hasRemote: false, pushBranch: 'main' }],
    ['remote but no upstream', { remotes: ['backup', 'origin'] }, { showNextSteps: true, publishReady: true, pushRemote: 'origin' }],
    ['first remote when none is origin', { remotes: ['backup', 'mirror'] }, { pushRemote: 'backup' }],
    [
      'upstream from the branch details wins',
      {
        remotes: ['origin', 'upstream'],
        head: 'refs/heads/x',
        localDetails: [{ fullRef: 'refs/heads/x', upstream: 'refs/remotes/upstream/feature/x' }],
        syncUpstream: 'origin/x',
      },
      { showNextSteps: false, publishReady: false, pushRemote: 'upstream', pushBranch: 'feature/x', upstream: 'upstream/feature/x' },
    ],
    [
      'short upstream of the sync store',
      { remotes: ['origin'], syncUpstream: 'origin/main' },
      { hasUpstream: true, upstreamRef: 'refs/remotes/origin/main', showNextSteps: false },
    ],
    ['detached head cannot publish', { remotes: ['origin'], head: 'abc123' }, { currentBranch: undefined, showNextSteps: true, publishReady: false }],
    ['another repository than the open one', { sessionRepoId: 'other' }, { concernsOpenRepo: false, showNextSteps: false, publishReady: false }],
  ])('%s', (_name, change, expected) => {
    expect(hygieneContext({ ...base, ...change })).toMatchObject(expected);
  });
});

describe('hygiene dialog', () => {
  const file = (exists: boolean, content = '') => ({ exists, path: exists ? '/r/.gitignore' : '', content, suggested_lines: [] });
  let saveFails = false;
  let bridge: ReturnType<typeof installFakeBridge>;

  beforeEach(() => {
    saveFails = false;
    bridge = installFakeBridge();
    bridge.reply('rpc_repo_hygiene_get', () => ({ gitignore: file(false), gitattributes: file(false) }));
    bridge.reply('rpc_repo_hygiene_save', () => {
      if (saveFails) throw new Error('disk full');
      return null;
    });
    useToastStore.setState({ toasts: [] });
  });
  afterEach(() => {
    useRepoHygiene.getState().close();
    useRemoteManager.getState().close();
    useRepo.setState({ repoId: null, path: null, head: null, remotes: [] });
  });

  const show = async (remotes: string[]) => {
    useRepo.setState({ repoId: 'r', path: '/r', head: 'refs/heads/main', remotes: remotes.map((name) => ({ name, urls: [`file:///tmp/${name}.git`] })) });
    useBranches.setState({ localDetails: [] } as never);
    render(
      <IntlProvider locale="en" onError={() => {}}>
        <HygieneDialog />
      </IntlProvider>,
    );
    await useRepoHygiene.getState().open('r');
  };

  it('a fresh repository without a remote asks for one and saves before opening the remote manager', async () => {
    await show([]);
    expect(await screen.findByText('Remote needed')).toBeTruthy();
    expect(screen.getByText('Publish pending')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Skip for now' })).toBeTruthy();
    expect(screen.queryByText('Save and publish current branch')).toBeNull();
    saveFails = true;
    fireEvent.click(screen.getByRole('button', { name: 'Save and continue to Remotes & Accounts' }));
    expect(await screen.findByText('disk full')).toBeTruthy();
    expect(useRemoteManager.getState().view).toBe('closed');
    saveFails = false;
    fireEvent.click(screen.getByRole('button', { name: 'Save and continue to Remotes & Accounts' }));
    await waitFor(() => expect(useRemoteManager.getState().view).toBe('manager'));
  });

  it('with a remote but no upstream, a saved publish opens the push dialog with set upstream ticked', async () => {
    await show(['origin']);
    expect(await screen.findByText('Remote ready')).toBeTruthy();
    expect(screen.getByText('Publish ready')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Save and publish current branch' }));
    await waitFor(() => expect(bridge.calls.some((call) => call.name === 'rpc_repo_hygiene_save')).toBe(true));
    const upstream = (await screen.findByRole('checkbox', { name: /upstream/i })) as HTMLInputElement;
    expect(upstream.checked).toBe(true);
  });

  it('a repository with both files and an upstream shows neither quick start nor next steps', async () => {
    bridge.reply('rpc_repo_hygiene_get', () => ({ gitignore: file(true, 'x\n'), gitattributes: file(true, '* text=auto\n') }));
    useBranches.setState({ localDetails: [{ fullRef: 'refs/heads/main', upstream: 'origin/main' }] } as never);
    useRepo.setState({ repoId: 'r', path: '/r', head: 'refs/heads/main', remotes: [{ name: 'origin', urls: [] }] });
    render(
      <IntlProvider locale="en" onError={() => {}}>
        <HygieneDialog />
      </IntlProvider>,
    );
    await useRepoHygiene.getState().open('r');
    expect(await screen.findByRole('button', { name: 'Close' })).toBeTruthy();
    expect(screen.queryByTestId('hygiene-quick-start')).toBeNull();
    expect(screen.queryByTestId('hygiene-next-steps')).toBeNull();
  });
});
