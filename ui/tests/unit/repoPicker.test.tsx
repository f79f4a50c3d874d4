import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { Profiler, useState } from 'react';
import { IntlProvider } from 'react-intl';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useRecoveryDialog } from '../../src/shared/recovery/recoveryStore';
import { CloneForm } from '../../src/repo/picker/CloneForm';
import { RepoPicker } from '../../src/repo/picker/RepoPicker';
import { useRepoHygiene } from '../../src/repo/hygiene/hygieneStore';
import { BridgeContext } from '../../src/shared/contexts';
import { useHistory } from '../../src/session/history/historyStore';
import { useRepo } from '../../src/session/pageSession';
import { useRecents } from '../../src/session/tabs/repoTabs';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

const flush = () => act(async () => {});

function withProviders(node: React.ReactNode) {
  return (
    <IntlProvider locale="en" messages={{}}>
      <BridgeContext.Provider value>{node}</BridgeContext.Provider>
    </IntlProvider>
  );
}

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
  bridge.reply('rpc_credentials_list', () => []);
  bridge.reply('rpc_credentials_storage_status', () => ({ available: true }));
  useRecoveryDialog.getState().close();
});

const type = (testId: string, value: string) => fireEvent.change(screen.getByTestId(testId), { target: { value } });
const cloneCalls = () => bridge.calls.filter((call) => call.name === 'rpc_clone_repo');

describe('clone form', () => {
  it('suggests the folder from the URL, keeps a typed one, and follows the URL again once cleared', async () => {
    render(withProviders(<CloneForm onCloned={vi.fn()} />));
    await flush();
    type('clone-url', 'git@gitlab.com:group/sub/name.git');
    expect((screen.getByTestId('clone-folder') as HTMLInputElement).value).toBe('name');
    type('clone-folder', 'mine');
    type('clone-url', 'https://github.com/acme/tool.git');
    expect((screen.getByTestId('clone-folder') as HTMLInputElement).value).toBe('mine');
    type('clone-folder', '');
    type('clone-url', 'https://github.com/acme/other.git');
    expect((screen.getByTestId('clone-folder') as HTMLInputElement).value).toBe('other');
  });

  it.each([
    ['depth 0', (set: typeof type) => set('clone-depth', '0'), 'Shallow clone depth must be a positive number, such as 1.'],
    ['a blank filter', (set: typeof type) => set('clone-filter', '  '), 'Partial clone needs a filter such as `blob:none`.'],
  ])('refuses %s inline and calls nothing; the next edit clears the error', async (_case, breakIt, message) => {
    render(withProviders(<CloneForm onCloned={vi.fn()} />));
    type('clone-url', 'https://github.com/acme/tool.git');
    type('clone-parent', '/tmp/dest');
    fireEvent.click(document.querySelector('[data-preset="quick"]')!);
    breakIt(type);
    fireEvent.submit(screen.getByTestId('clone-form'));
    await flush();
    expect(screen.getByTestId('clone-error').textContent).toBe(message);
    expect(cloneCalls()).toHaveLength(0);
    type('clone-folder', 'tool2');
    expect(screen.queryByTestId('clone-error')).toBeNull();
  });

  it('sends the plan, then hands the final path on', async () => {
    bridge.reply('rpc_clone_repo', () => null);
    const onCloned = vi.fn();
    render(withProviders(<CloneForm onCloned={onCloned} />));
    type('clone-url', 'https://github.com/acme/tool.git');
    type('clone-parent', '/tmp/dest/');
    fireEvent.click(document.querySelector('[data-preset="large"]')!);
    fireEvent.click(screen.getByTestId('clone-submit'));
    await flush();
    expect(cloneCalls().map((call) => call.args)).toEqual([
      { url: 'https://github.com/acme/tool.git', path: '/tmp/dest/tool', partialFilter: 'blob:none', recurseSubmodules: true },
    ]);
    expect(onCloned).toHaveBeenCalledWith('/tmp/dest/tool');
  });

  it('opens the clone recovery with the URL shown without its user-info and keeps every field', async () => {
    bridge.reply('rpc_clone_repo', () => {
      throw 'fatal: destination path already exists and is not an empty directory.';
    });
    render(withProviders(<CloneForm onCloned={vi.fn()} />));
    type('clone-url', 'https://alice:s3cret@git.example.org/team/app.git');
    type('clone-parent', '/tmp/dest');
    fireEvent.click(screen.getByTestId('clone-submit'));
    await flush();
    const recovery = useRecoveryDialog.getState();
    expect(recovery.isOpen).toBe(true);
    expect(JSON.stringify(recovery.spec)).not.toContain('s3cret');
    expect(JSON.stringify(recovery.spec)).toContain('https://git.example.org/team/app.git');
    expect((screen.getByTestId('clone-url') as HTMLInputElement).value).toBe('https://alice:s3cret@git.example.org/team/app.git');
    expect((screen.getByTestId('clone-submit') as HTMLButtonElement).disabled).toBe(false);
  });
});

describe('repository picker', () => {
  beforeEach(async () => {
    await useRepo.getState().close();
    useRecents.getState().clear();
  });

  it('opens a pasted path, adds it to the recent list, offers hygiene to a repository without remotes and closes', async () => {
    bridge.reply('rpc_repo_open', () => ({ repo_id: 'r1', head: 'refs/heads/main', remotes: [] }));
    for (const name of ['subscribe_status', 'subscribe_history']) bridge.reply(name, () => null);
    const hygiene = vi.spyOn(useRepoHygiene.getState(), 'open').mockResolvedValue(undefined);
    const onOpenChange = vi.fn();
    const onRepoActivated = vi.fn();
    render(withProviders(<RepoPicker showTrigger={false} open onOpenChange={onOpenChange} onRepoActivated={onRepoActivated} />));
    type('picker-path', '  /work/app  ');
    fireEvent.click(screen.getByTestId('picker-submit'));
    await flush();
    await flush();
    expect(bridge.calls.find((call) => call.name === 'rpc_repo_open')?.args).toEqual({ path: '/work/app' });
    // No entries come for this listing: the picker closes after its short wait for them.
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect(useRecents.getState().repos.map((repo) => repo.path)).toEqual(['/work/app']);
    expect(hygiene).toHaveBeenCalledWith('r1');
    expect(onRepoActivated).toHaveBeenCalledWith('/work/app');
    expect(onOpenChange).toHaveBeenCalledWith(false);
    hygiene.mockRestore();
  });

  it.each([
    { name: 'the first rows', rows: 3 },
    { name: 'no rows at all (an empty listing)', rows: 0 },
  ])(
    'holds the frame beneath unpainted while the open runs, every request already sent, and paints it, with $name, in the commit that closes the picker',
    async ({ rows }) => {
      const repoId = `r-${rows}`;
      bridge.reply('rpc_repo_open', () => ({ repo_id: repoId, head: 'refs/heads/main', remotes: [{ name: 'origin', urls: ['/x'] }] }));
      bridge.reply('subscribe_status', () => null);
      let answer: (value: null) => void = () => {};
      bridge.reply('subscribe_history', () => new Promise((resolve) => (answer = resolve)));
      // What a person sees at each commit: the picker and whether it still reads as before the
      // submit (its description names the shown repository, its recent list), whether the frame
      // beneath is painted, the rows it holds.
      const seen: string[] = [];
      let before: string | null | undefined;
      const dialog = () => {
        const text = screen.queryByRole('dialog')?.textContent;
        before ??= text;
        return text === undefined ? 'closed' : text === before ? 'picker' : 'changed';
      };
      const look = () => `${dialog()} ${document.body.dataset.frameHeld ? 'held' : 'painted'} ${useHistory.getState().entries.length}`;
      function Host() {
        const [open, setOpen] = useState(true);
        return (
          <Profiler id="picker" onRender={() => seen.push(look())}>
            <RepoPicker showTrigger={false} open={open} onOpenChange={setOpen} />
          </Profiler>
        );
      }
      render(withProviders(<Host />));
      type('picker-path', `/work/large-${rows}`);
      fireEvent.click(screen.getByTestId('picker-submit'));
      await flush();
      await flush();
      expect(bridge.calls.map((call) => call.name)).toEqual(expect.arrayContaining(['rpc_repo_open', 'subscribe_status', 'subscribe_history']));
      expect(look()).toBe('picker held 0');
      // The listing answers before its first entries come: the picker waits for them a moment.
      await act(async () => answer(null));
      await flush();
      expect(look()).toBe('picker held 0');
      const records = Array.from({ length: rows }, (_, at) => ({ repo_id: repoId, commit_id: `c${at}`, parents: [`c${at + 1}`] }));
      if (rows) act(() => bridge.emit('history:update_batch', records));
      await waitFor(() => expect(screen.queryByTestId('repo-picker')).toBeNull(), { timeout: 2000 });
      expect(look()).toBe(`closed painted ${rows}`);
      // Never a commit with the picker gone and the frame still held or still without its rows,
      // nor one that changed what the picker reads while the open ran.
      expect(seen.filter((state, at) => state !== seen[at - 1])).toEqual(['picker painted 0', 'picker held 0', `closed painted ${rows}`]);
    },
  );

  it('stays open with the path when the open fails', async () => {
    bridge.reply('rpc_repo_open', () => {
      throw 'could not find repository at /work/none';
    });
    const onOpenChange = vi.fn();
    render(withProviders(<RepoPicker showTrigger={false} open onOpenChange={onOpenChange} />));
    type('picker-path', '/work/none');
    fireEvent.click(screen.getByTestId('picker-submit'));
    await flush();
    await flush();
    expect(onOpenChange).not.toHaveBeenCalled();
    expect((screen.getByTestId('picker-path') as HTMLInputElement).value).toBe('/work/none');
    expect(useRecents.getState().repos).toEqual([]);
    expect(useRecoveryDialog.getState().isOpen).toBe(true);
    // The frame beneath is painted again, with the failure shown over it.
    expect(document.body.dataset.frameHeld).toBeUndefined();
  });

  it('puts a folder chosen in the init flow into the field instead of opening it', async () => {
    bridge.reply('shell:pick_folder', () => ['/work/new', '/work/other']);
    render(withProviders(<RepoPicker showTrigger={false} open initialMode="init" />));
    fireEvent.click(screen.getByTestId('picker-browse'));
    await flush();
    expect((screen.getByTestId('picker-path') as HTMLInputElement).value).toBe('/work/new');
    expect(bridge.calls.some((call) => call.name === 'rpc_repo_open' || call.name === 'rpc_repo_init')).toBe(false);
  });
});
