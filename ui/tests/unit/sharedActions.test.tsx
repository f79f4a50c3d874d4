import { fireEvent, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { checkoutRefByName, MISSING_REF_MESSAGE, unsupportedRefMessage } from '../../src/session/refs/checkoutRefByName';
import { discardWorkingTreeChanges } from '../../src/session/status/discardWorkingTree';
import { MenuSurface } from '../../src/shared/menus/MenuSurface';
import { useRecoveryDialog } from '../../src/shared/recovery/recoveryStore';

describe('discarding working-tree changes', () => {
  it('restores tracked paths, deletes untracked ones, and hides them before and after the refresh', async () => {
    const log: string[] = [];
    await discardWorkingTreeChanges(
      {
        repoId: 'r',
        targetChanges: [
          { path: 'mod.txt', change: 2, staged: false },
          { path: 'new.txt', change: 1, staged: false },
          { path: 'ignored-flag.txt', change: 2, staged: false, tracked: false },
          { path: 'mod.txt', change: 2, staged: false },
        ],
        activeDiff: { path: 'new.txt' },
        closeDiff: () => log.push('close diff'),
        refreshStatus: async () => void log.push('refresh'),
        emitTreeRefresh: () => log.push('tree'),
      },
      {
        call: async (command, args) => void log.push(`${command} ${JSON.stringify(args)}`),
        removePaths: (_repoId, paths, options) => void log.push(`hide ${paths.join(',')} ${options?.preserveStaged}`),
        waitForPaths: async () => (log.push('wait'), true),
      },
    );
    expect(log).toEqual([
      'rpc_git_restore_paths {"repoId":"r","paths":["mod.txt"],"staged":false,"worktree":true}',
      'rpc_repo_delete_paths {"repoId":"r","paths":["new.txt","ignored-flag.txt"],"recursive":true}',
      'tree',
      'hide mod.txt,new.txt,ignored-flag.txt true',
      'close diff',
      'wait',
      'refresh',
      'hide mod.txt,new.txt,ignored-flag.txt true',
    ]);
  });

  it('discarding everything takes a file written after the list was shown, and names one that keeps coming back', async () => {
    const calls: string[] = [];
    let tree = [{ path: 'mod.txt', change: 2, staged: false }];
    const call = async (command: string, args: Record<string, unknown>) => {
      calls.push(`${command} ${(args.paths as string[]).join(',')}`);
      tree = tree.filter((entry) => !(args.paths as string[]).includes(entry.path));
      if (calls.length === 1) tree.push({ path: 'late.txt', change: 1, staged: false, tracked: false } as never);
    };
    const deps = { call, removePaths: () => {}, waitForPaths: async () => true };
    const input = { repoId: 'r', targetChanges: [...tree], refreshStatus: async () => {}, readUnstaged: async () => tree };
    await discardWorkingTreeChanges(input, deps);
    expect(calls).toEqual(['rpc_git_restore_paths mod.txt', 'rpc_repo_delete_paths late.txt']);
    expect(tree).toEqual([]);

    const stubborn = { path: 'log.txt', change: 2, staged: false };
    const failing = discardWorkingTreeChanges(
      { repoId: 'r', targetChanges: [stubborn], refreshStatus: async () => {}, readUnstaged: async () => [stubborn] },
      { call: async () => {}, removePaths: () => {}, waitForPaths: async () => true },
    );
    await expect(failing).rejects.toThrow('These changes kept coming back and were not discarded: log.txt');
  });

  it('passes a command failure on without hiding anything', async () => {
    const hidden: string[][] = [];
    const discard = discardWorkingTreeChanges(
      { repoId: 'r', targetChanges: [{ path: 'a', change: 2, staged: false }], refreshStatus: async () => {} },
      { call: async () => Promise.reject('error: pathspec did not match'), removePaths: (_r, paths) => void hidden.push(paths) },
    );
    await expect(discard).rejects.toBe('error: pathspec did not match');
    expect(hidden).toEqual([]);
  });
});

describe('checkoutRefByName', () => {
  it.each([
    { name: 'a missing name', refName: undefined, result: false, messages: [`error ${MISSING_REF_MESSAGE}`] },
    { name: 'a bare commit id', refName: 'a'.repeat(40), result: false, messages: [`error ${unsupportedRefMessage('a'.repeat(40))}`] },
    { name: 'the current branch', refName: 'refs/heads/main', result: true, messages: ['info Already on main.'] },
    { name: 'a tag', refName: 'refs/tags/v1.0', result: true, messages: ['checkout refs/tags/v1.0', 'success Checked out tag v1.0 in detached HEAD.'] },
    { name: 'a branch', refName: 'refs/remotes/origin/dev', result: true, messages: ['flow refs/remotes/origin/dev'] },
  ])('$name', async ({ refName, result, messages }) => {
    const log: string[] = [];
    const handled = await checkoutRefByName({
      refName,
      headRef: 'refs/heads/main',
      checkout: async (ref) => void log.push(`checkout ${ref}`),
      requestRefCheckout: async (ref) => (log.push(`flow ${ref}`), true),
      onSuccess: (message) => log.push(`success ${message}`),
      onError: (message) => log.push(`error ${message}`),
      onInfo: (message) => log.push(`info ${message}`),
    });
    expect([handled, log]).toEqual([result, messages]);
  });

  it('a failed tag checkout opens the recovery and reports the cleaned text', async () => {
    useRecoveryDialog.getState().close();
    const errors: string[] = [];
    const handled = await checkoutRefByName({
      refName: 'refs/tags/v1',
      checkout: async () => Promise.reject(new Error('Error:  pathspec did not match ')),
      onError: (message) => errors.push(message),
    });
    expect([handled, errors, useRecoveryDialog.getState().spec?.action]).toEqual([true, ['pathspec did not match'], 'checkout']);
  });
});

describe('MenuSurface', () => {
  it('focuses the first usable item and closes on Escape', () => {
    const dismiss = vi.fn();
    const { getByText } = render(
      <MenuSurface onDismiss={dismiss} aria-label="Actions">
        <button disabled>Off</button>
        <button>First</button>
      </MenuSurface>,
    );
    expect(document.activeElement).toBe(getByText('First'));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(dismiss).toHaveBeenCalledTimes(1);
  });
});
