import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { IntlProvider } from 'react-intl';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PushDialog } from '../../src/remote/push/PushDialog';
import { bindingState, pushEffects, pushRisk } from '../../src/remote/push/pushModel';
import { useRepo } from '../../src/session/pageSession';
import { displayRemoteUrl } from '../../src/shared/remoteUrl';

describe('remote URL display', () => {
  it.each([
    ['https://user:ghp_secret@example.com/o/r.git', 'https://example.com/o/r.git'],
    ['https://x-access-token:p@ss@host:8443/r?x=a@b', 'https://host:8443/r?x=a@b'],
    ['ssh://git@host/r.git', 'ssh://host/r.git'],
    ['https://host/path/a@b', 'https://host/path/a@b'],
    ['git@host:o/r.git', 'git@host:o/r.git'],
    ['file:///tmp/remote.git', 'file:///tmp/remote.git'],
    ['', ''],
  ])('%s', (url, shown) => {
    expect(displayRemoteUrl(url)).toBe(shown);
  });
});

describe('push choices', () => {
  it.each([
    [{ force: true, setUpstream: false, pushTags: true }, 'high', ['force.rewrite', 'force.safest', 'tags.all']],
    [{ force: false, setUpstream: true, pushTags: false }, 'medium', ['upstream.tracking', 'upstream.future', 'tags.branchOnly']],
    [{ force: true, setUpstream: true, pushTags: false }, 'high', ['force.rewrite', 'force.safest', 'tags.notPushed']],
    [{ force: false, setUpstream: false, pushTags: false }, 'low', ['push.selected', 'push.trackingUnchanged', 'tags.notPushed']],
  ])('%j', (choice, risk, effects) => {
    expect(pushRisk(choice)).toBe(risk);
    expect(pushEffects(choice)).toEqual(effects);
  });

  it('counts bindings only when loaded for the open repository', () => {
    expect(bindingState(null, { repoId: null, loading: false, error: null })).toBe('idle');
    expect(bindingState('r1', { repoId: 'r2', loading: false, error: null })).toBe('loading');
    expect(bindingState('r1', { repoId: 'r1', loading: false, error: 'no' })).toBe('error');
    expect(bindingState('r1', { repoId: 'r1', loading: false, error: null })).toBe('ready');
  });
});

describe('push dialog', () => {
  afterEach(() => useRepo.setState({ repoId: null, path: null, remotes: [] }));

  const open = (props: Partial<Parameters<typeof PushDialog>[0]> = {}) => {
    const onConfirm = vi.fn(async () => {});
    const onClose = vi.fn();
    render(
      <IntlProvider locale="en" messages={{}}>
        <PushDialog isOpen remotes={['origin']} branchName="main" onConfirm={onConfirm} onClose={onClose} {...props} />
      </IntlProvider>,
    );
    return { onConfirm, onClose };
  };

  it('sends a refspec of blanks as no branch, then closes; upstream on reads "Publish branch"', async () => {
    useRepo.setState({ repoId: 'r1', path: '/r', remotes: [{ name: 'origin', urls: ['https://me:tok@host/r.git'] }] });
    const { onConfirm, onClose } = open({ initialSetUpstream: true });
    expect(screen.getByTestId('push-remote-url').textContent).toBe('https://host/r.git');
    fireEvent.change(screen.getByTestId('push-branch'), { target: { value: '   ' } });
    expect(screen.getByTestId('push-confirm').textContent).toBe('Publish branch');
    fireEvent.click(screen.getByTestId('push-confirm'));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(onConfirm).toHaveBeenCalledWith({ remote: 'origin', setUpstream: true, pushTags: false, force: false });
  });

  it('a blank remote shows the error and pushes nothing; no remotes disables confirm', async () => {
    const { onConfirm } = open({ remotes: [' '], initialRemote: ' ' });
    fireEvent.click(screen.getByTestId('push-confirm'));
    await screen.findByText('Select a remote to push to.');
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it('disables confirm without remotes', () => {
    open({ remotes: [] });
    expect((screen.getByTestId('push-confirm') as HTMLButtonElement).disabled).toBe(true);
  });

  it('keeps the dialog open with a failure shown as text', async () => {
    const onConfirm = vi.fn(async () => Promise.reject('<b>rejected</b> non-fast-forward'));
    const { onClose } = open({ onConfirm });
    fireEvent.click(screen.getByTestId('push-confirm'));
    await screen.findByText('<b>rejected</b> non-fast-forward');
    expect(onClose).not.toHaveBeenCalled();
    expect(document.querySelector('b')).toBeNull();
  });
});
