import { act, render, screen } from '@testing-library/react';
import { IntlProvider } from 'react-intl';
import { afterEach, describe, expect, it } from 'vitest';
import CommitComposer from '../../src/commit/CommitComposer';
import { RepoToolbar } from '../../src/frame/toolbar/RepoToolbar';
import { useSubmodules } from '../../src/repo';
import { useRepo } from '../../src/session/pageSession';
import { installFakeBridge } from './fakeBridge';

const lib = (repo: string) => ({ name: `${repo}-lib`, path: 'lib', head_oid: 'abc', is_dirty: true });

describe('views of the shown repository’s submodules', () => {
  afterEach(() => {
    useRepo.setState({ repoId: null, path: null, head: null, remotes: [] });
    useSubmodules.getState().clear();
  });

  it.each([
    ['the repository toolbar', () => <RepoToolbar />, () => screen.getByTestId('repo-toolbar')],
    ['the commit composer', () => <CommitComposer />, () => screen.getByPlaceholderText('Summary (required)')],
  ])('%s stays drawn while the submodule store holds another repository’s list', async (_name, view, drawn) => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_list_submodules', () => [lib('b')]);
    useRepo.setState({ repoId: 'rb', path: '/repos/b', head: 'refs/heads/main', remotes: [] });
    await act(async () => {
      await useSubmodules.getState().load('rb');
    });
    render(<IntlProvider locale="en">{view()}</IntlProvider>);
    expect(drawn()).toBeTruthy();
    // Another repository's list arriving in the store, as a late load would put it.
    act(() => useSubmodules.setState({ repoId: 'ra', items: [lib('a')] }));
    expect(drawn()).toBeTruthy();
  });
});
