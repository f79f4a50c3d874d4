// The remote flows' contract (command, session update, recovery on failure) and the add-remote and
// remote manager dialogs over a scripted bridge.
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { IntlProvider } from 'react-intl';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useRemoteAccounts } from '../../src/security/credentials/remoteAccountsStore';
import { useToastStore } from '../../src/shared/notices/toastStore';
import { isActionHandled, markActionHandled } from '../../src/shared/recovery/handled';
import { useRecoveryDialog } from '../../src/shared/recovery/recoveryStore';
import { AddRemoteDialog } from '../../src/remote/manager/AddRemoteDialog';
import { ADD_REMOTE_TEXT, addRemoteRefusal } from '../../src/remote/manager/addRemoteText';
import { removeRemoteFlow, renameRemoteFlow, setRemoteUrlFlow } from '../../src/remote/manager/remoteFlows';
import { RepoRemoteManagerDialog } from '../../src/remote/manager/RepoRemoteManagerDialog';
import { BridgeContext } from '../../src/shared/contexts';
import { useRepo } from '../../src/session/pageSession';
import { useSync } from '../../src/remote/sync/syncStore';
import { installFakeBridge } from './fakeBridge';

const originalFetchRemote = useSync.getState().fetchRemote;

afterEach(() => {
  useRepo.setState({ repoId: null, path: null, remotes: [] });
  useRecoveryDialog.getState().close();
  useToastStore.setState({ toasts: [] });
  useRemoteAccounts.getState().clear();
  useSync.setState({ fetchRemote: originalFetchRemote });
});

describe('remote flows', () => {
  it('clears a dedicated push URL and the session follows', async () => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_repo_set_remote_url', () => null);
    useRepo.setState({ repoId: 'r1', remotes: [{ name: 'origin', urls: ['https://a/x.git', 'ssh://b/x.git'] }] });
    await setRemoteUrlFlow({
      repoId: 'r1',
      remoteName: 'origin',
      nextUrl: '',
      target: 'push',
      clearPushUrl: true,
      updateRemoteUrl: useRepo.getState().updateRemoteUrl,
    });
    expect(bridge.calls[0]).toEqual({ name: 'rpc_repo_set_remote_url', args: { repoId: 'r1', name: 'origin', url: '', pushUrl: true, clearPushUrl: true } });
    expect(useRepo.getState().remotes[0].urls).toEqual(['https://a/x.git']);
  });

  it('opens the recovery on a refused rename, leaves the session alone and throws handled', async () => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_repo_rename_remote', () => {
      throw "error: '-x' is not a valid remote name";
    });
    useRepo.setState({ repoId: 'r1', remotes: [{ name: 'origin', urls: ['https://a/x.git'] }] });
    const failure = await renameRemoteFlow({
      repoId: 'r1',
      remoteName: 'origin',
      nextName: '-x',
      currentUrl: 'https://a/x.git',
      renameRemote: useRepo.getState().renameRemote,
    }).catch((error) => error);
    expect(isActionHandled(failure)).toBe(true);
    expect(useRecoveryDialog.getState().spec?.action).toBe('remote-rename');
    expect(useRecoveryDialog.getState().spec?.errorMessage).toContain('not a valid remote name');
    expect(useRepo.getState().remotes.map((remote) => remote.name)).toEqual(['origin']);
  });

  it('without the desktop bridge shows one notice instead of a recovery', async () => {
    const failure = await removeRemoteFlow({ repoId: 'r1', remoteName: 'origin', removeRemote: () => {} }).catch((error) => error);
    expect(isActionHandled(failure)).toBe(true);
    expect(useRecoveryDialog.getState().isOpen).toBe(false);
    expect(useToastStore.getState().toasts[0].message).toMatch(/^Remove remote requires the Ostrel desktop backend/);
  });
});

const wrap = (node: React.ReactNode) => (
  <IntlProvider locale="en" messages={{}}>
    <BridgeContext.Provider value>{node}</BridgeContext.Provider>
  </IntlProvider>
);

describe('add remote dialog', () => {
  const open = () => {
    const onClose = vi.fn();
    const onSuccess = vi.fn();
    render(wrap(<AddRemoteDialog isOpen onClose={onClose} onSuccess={onSuccess} />));
    return {
      onClose,
      onSuccess,
      name: () => document.querySelector<HTMLInputElement>('input[name="remote-name"]')!,
      url: () => document.querySelector<HTMLInputElement>('input[name="remote-url"]')!,
    };
  };

  it('suggests a free name, refuses a clash and previews the address', () => {
    installFakeBridge();
    useRepo.setState({
      repoId: 'r1',
      remotes: [
        { name: 'origin', urls: ['u'] },
        { name: 'upstream', urls: ['v'] },
      ],
    });
    const form = open();
    expect(form.name().value).toBe('origin-2');
    fireEvent.change(form.url(), { target: { value: 'git@git.example.com:team/app.git' } });
    expect(screen.getByTestId('add-remote-preview').textContent).toContain('git.example.com');
    fireEvent.change(form.name(), { target: { value: 'upstream ' } });
    expect((screen.getByTestId('add-remote-submit') as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByTestId('add-remote-existing').textContent).toBe('Existing remotes: origin, upstream. Choose a different name before continuing.');
  });

  it('adds, then reports a fetch already shown elsewhere as needing attention and closes', async () => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_repo_add_remote', () => null);
    useRepo.setState({ repoId: 'r1', remotes: [] });
    useSync.setState({ fetchRemote: async () => Promise.reject(markActionHandled(new Error('auth failed'))) });
    const form = open();
    fireEvent.change(form.url(), { target: { value: '  https://git.example.com/a.git ' } });
    await act(async () => fireEvent.click(screen.getByTestId('add-remote-submit')));
    expect(bridge.calls[0].args).toEqual({ repoId: 'r1', name: 'origin', url: 'https://git.example.com/a.git' });
    expect(form.onSuccess).toHaveBeenCalledWith({ name: 'origin', url: 'https://git.example.com/a.git' });
    expect(useToastStore.getState().toasts.map((toast) => toast.message)).toEqual(['Added remote origin. Fetch needs attention before refs are available.']);
    expect(form.onClose).toHaveBeenCalled();
  });

  it('with no repository open says so, not that a field is missing, and calls nothing', async () => {
    const bridge = installFakeBridge();
    useRepo.setState({ repoId: null, remotes: [] });
    const form = open();
    fireEvent.change(form.url(), { target: { value: 'https://git.example.com/a.git' } });
    await act(async () => fireEvent.click(screen.getByTestId('add-remote-submit')));
    expect(screen.getByRole('alert').textContent).toBe('Open a repository before adding a remote.');
    expect(bridge.calls).toEqual([]);
  });

  it('keeps the dialog open with the text of an unreported fetch failure', async () => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_repo_add_remote', () => null);
    useRepo.setState({ repoId: 'r1', remotes: [] });
    useSync.setState({ fetchRemote: async () => Promise.reject(new Error('could not resolve host')) });
    const form = open();
    fireEvent.change(form.url(), { target: { value: 'https://nowhere.invalid/a.git' } });
    await act(async () => fireEvent.click(screen.getByTestId('add-remote-submit')));
    expect(screen.getByRole('alert').textContent).toBe('could not resolve host');
    expect(form.onClose).not.toHaveBeenCalled();
  });
});

describe('remote manager', () => {
  it('counts coverage, clears a push URL, and forgets check results when reopened', async () => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_credentials_storage_status', () => ({ available: true }));
    bridge.reply('rpc_credentials_list', () => []);
    bridge.reply('rpc_repo_remote_account_bindings_list', () => [
      { remote_name: 'origin', provider_id: 'github', host: 'github.com', credential_id: 'c1', credential_label: 'Work' },
    ]);
    bridge.reply('rpc_repo_remote_account_test', () => ({ message: 'Token accepted for jane.' }));
    bridge.reply('rpc_repo_set_remote_url', () => null);
    useRepo.setState({
      repoId: 'r1',
      path: '/r1',
      remotes: [
        { name: 'origin', urls: ['https://github.com/o/r.git', 'git@github.com:o/r.git'] },
        { name: 'fork', urls: ['https://me:tok_pass1234@github.com/me/r.git'] },
      ],
    });
    const view = render(wrap(<RepoRemoteManagerDialog isOpen onClose={() => {}} />));
    const banner = await screen.findByTestId('readiness-banner');
    await waitFor(() => expect(banner.textContent).toContain('1 of 2 remotes linked'));
    expect(banner.textContent).toContain('1 remote still needs an account binding.');
    expect(document.querySelector('[data-remote="fork"] [data-field="fetch-url"]')!.textContent).toBe('https://github.com/me/r.git');

    const origin = document.querySelector<HTMLElement>('[data-remote="origin"]')!;
    await act(async () => fireEvent.click(within(origin).getByRole('button', { name: 'Validate forge access' })));
    expect(within(origin).getByText('Token accepted for jane.')).toBeTruthy();

    fireEvent.click(within(origin).getByRole('button', { name: 'Edit push URL' }));
    const field = await screen.findByDisplayValue('git@github.com:o/r.git');
    fireEvent.change(field, { target: { value: '   ' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Update push URL' })));
    await waitFor(() => expect(origin.querySelector('[data-field="push-url"]')!.textContent).toBe('Uses the fetch URL'));
    expect(bridge.calls.find((call) => call.name === 'rpc_repo_set_remote_url')!.args).toMatchObject({ clearPushUrl: true });

    view.rerender(wrap(<RepoRemoteManagerDialog isOpen={false} onClose={() => {}} />));
    view.rerender(wrap(<RepoRemoteManagerDialog isOpen onClose={() => {}} />));
    await screen.findByTestId('readiness-banner');
    expect(screen.queryByText('Token accepted for jane.')).toBeNull();
  });
});

describe('add-remote refusals', () => {
  const M = ADD_REMOTE_TEXT;
  it.each([
    ['no repository outranks blank fields', null, '', '', M.noRepo, undefined],
    ['a blank name', 'r', '', 'https://h/x.git', M.missing, undefined],
    ['a blank URL', 'r', 'upstream', '', M.missing, undefined],
    ['a taken name', 'r', 'origin', 'https://h/x.git', M.duplicate, { name: 'origin' }],
  ])('%s', (_case, repoId, name, url, text, values) => {
    expect(addRemoteRefusal(repoId, name, url, ['origin'])).toEqual({ text, values });
  });

  it('lets a new name through, even one an existing name starts with', () => {
    expect(addRemoteRefusal('r', 'origin2', 'https://h/x.git', ['origin'])).toBeNull();
  });
});
