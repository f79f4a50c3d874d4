import { fireEvent, render, screen } from '@testing-library/react';
import { IntlProvider } from 'react-intl';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Avatar } from '../../src/shared/avatars/Avatar';
import { avatarColour, avatarHash, avatarInitials } from '../../src/shared/avatars/avatarModel';
import {
  branchRelationBadge,
  branchRelationSummary,
  branchSectionLayout,
  partitionBranchesByFocus,
  refDisplayName,
} from '../../src/refs/branches/branchRelations';
import { useBranchContextMenu, useFileContextMenu, useTagContextMenu } from '../../src/shared/menus/contextMenuStores';
import { FileIcon } from '../../src/shared/fileIcons/FileIcon';
import { fileIconEntry } from '../../src/shared/fileIcons/fileIconTable';
import { openRepositoryPath } from '../../src/session/openRepositoryPath';
import { markActionHandled } from '../../src/shared/recovery/handled';
import { joinRepoPath } from '../../src/shared/repoPaths/pathKey';
import type { BranchDetail } from '../../src/session/refs/referenceRecords';
import { SecuritySidePanelContent } from '../../src/frame/sidePanel/SidePanelContents';
import { createSubmoduleOpener, submodulePathInRepo } from '../../src/repo/submodules/openSubmodule';
import { createRepoTabsStore } from '../../src/session/tabs/repoTabs';

afterEach(() => vi.restoreAllMocks());

describe('avatars', () => {
  // The colour hash as plain JavaScript writes it: the shift wraps to 32 bits, the rest does not.
  const oracle = (name: string) => {
    let hash = 0;
    for (let i = 0; i < name.length; i += 1) hash = name.charCodeAt(i) + ((hash << 5) - hash);
    return hash;
  };
  const longName = Array.from({ length: 10_000 }, (_, i) => String.fromCharCode(32 + ((i * 7919) % 20000))).join('');

  it.each<[string, string, number | undefined, string]>([
    ['', '', 0, 'red'],
    ['abc', 'ABC'.slice(0, 2), 96354, 'pink'],
    ['gpg', 'GP', 102558, 'fuchsia'],
    ['ada lovelace', 'AL', undefined, ''],
    ['x509', 'X5', undefined, ''],
    ['  grace   brewster  hopper ', 'GH', undefined, ''],
    ['😀smile', '😀S', undefined, ''],
    ['😀 🎉', '😀🎉', undefined, ''],
  ])('%j', (name, initials, hash, colour) => {
    expect(avatarInitials(name)).toBe(initials);
    expect(avatarHash(name)).toBe(oracle(name));
    if (hash !== undefined) expect(avatarHash(name)).toBe(hash);
    if (colour) expect(avatarColour(name)).toBe(colour);
  });

  it('a 10,000-character name gives the same hash as plain JavaScript, and always the same colour', () => {
    expect(avatarHash(longName)).toBe(oracle(longName));
    expect(avatarColour(longName)).toBe(avatarColour(longName.slice(0)));
  });

  it('shows initials in white bold on the colour, the name as tooltip, at each size', () => {
    render(
      <>
        <Avatar name="gpg" />
        <Avatar name="ada lovelace" size="lg" className="ring-1" />
      </>,
    );
    const small = screen.getByTitle('gpg');
    expect(small.textContent).toBe('GP');
    expect(small.className).toContain('bg-fuchsia-500');
    expect(small.className).toContain('h-5 w-5 text-[9px]');
    expect(screen.getByTitle('ada lovelace').className).toMatch(/h-10 w-10 text-sm.* ring-1$/);
  });
});

describe('file icons', () => {
  it.each<[string, string | undefined, string | undefined]>([
    ['Dockerfile.dev', 'docker', '#2496ED'],
    ['CARGO.TOML', 'rust', '#DEA584'],
    ['Cargo.toml', 'rust', '#DEA584'],
    ['other.toml', 'toml', '#9C4221'],
    ['.gitignore', 'git', '#F05032'],
    ['a.tar.gz', 'archive', '#AAAAAA'],
    ['tsconfig.json', 'typescript', '#3178C6'],
    ['data.json', 'json', '#CBCBCB'],
    ['styles.SCSS', 'stylesheet', '#CC6699'],
    ['vite.config.ts', 'vite', '#646CFF'],
    ['noext', undefined, undefined],
    ['x.', undefined, undefined],
    ['constructor', undefined, undefined],
  ])('%s', (name, group, colour) => {
    expect(fileIconEntry(name)?.group).toBe(group);
    expect(fileIconEntry(name)?.colour).toBe(colour);
  });

  it('draws the entry colour, the generic page in the text colour, a submodule in the accent colour', () => {
    const { container } = render(
      <>
        <FileIcon name="main.rs" />
        <FileIcon name="noext" />
        <FileIcon name="main.rs" isSubmodule className="h-5 w-5" />
      </>,
    );
    const [rust, generic, submodule] = Array.from(container.querySelectorAll('svg'));
    expect(rust.getAttribute('data-icon')).toBe('rust');
    expect(rust.style.color).toBe('rgb(222, 165, 132)');
    expect(generic.getAttribute('data-icon')).toBe('generic');
    expect(generic.getAttribute('class')).toContain('text-current');
    expect(submodule.getAttribute('data-icon')).toBe('submodule');
    expect(submodule.getAttribute('class')).toContain('text-accent');
    expect(submodule.getAttribute('class')).toContain('h-5 w-5');
  });
});

describe('side panel navigation', () => {
  it('scrolls the section into view, and does nothing before the section has rendered', () => {
    render(
      <IntlProvider locale="en" messages={{ 'app.security.nav.hooks': 'Hooks' }}>
        <SecuritySidePanelContent />
      </IntlProvider>,
    );
    expect(screen.getAllByRole('button').map((button) => button.textContent)).toEqual(['Trust & Overview', 'Policies', 'Credentials', 'Hooks']);
    fireEvent.click(screen.getByText('Hooks'));
    const section = document.createElement('section');
    section.id = 'sec-hooks';
    section.scrollIntoView = vi.fn();
    document.body.append(section);
    fireEvent.click(screen.getByText('Hooks'));
    expect(section.scrollIntoView).toHaveBeenCalledWith({ behavior: 'smooth', block: 'start' });
    section.remove();
  });
});

const branch = (fullRef: string, extra: Partial<BranchDetail> = {}): BranchDetail => ({
  fullRef,
  shortName: refDisplayName(fullRef),
  isRemote: fullRef.startsWith('refs/remotes/'),
  isActive: false,
  isActiveUpstream: false,
  relation: 'local-only',
  ahead: 0,
  behind: 0,
  trackedBy: [],
  ...extra,
});

describe('branch relations', () => {
  it.each<[string, Partial<BranchDetail>, boolean, string | undefined, string | undefined]>([
    ['local-only', {}, false, 'LOCAL', 'Only local branch'],
    ['remote-only', { trackedBy: ['refs/heads/a', 'refs/heads/b'] }, true, 'REMOTE', 'Tracked by a, b'],
    ['remote-only', {}, true, 'REMOTE', 'Only remote branch'],
    ['paired-untracked', { counterpartRef: 'refs/heads/topic' }, true, 'UNLINKED', 'Local topic exists without tracking'],
    ['paired-untracked', {}, true, 'UNLINKED', 'Matching local branch exists'],
    ['paired-untracked', { counterpartRef: 'refs/remotes/origin/topic' }, false, 'UNLINKED', 'Matching remote origin/topic exists'],
    ['paired-untracked', {}, false, 'UNLINKED', 'Matching remote exists'],
    ['tracked-synced', { counterpartRef: 'refs/heads/main' }, true, 'SYNC', 'Local main is in sync'],
    ['tracked-synced', {}, true, 'SYNC', 'Tracked and in sync'],
    ['tracked-synced', { upstream: 'refs/remotes/origin/main' }, false, 'SYNC', 'Tracking origin/main'],
    ['tracked-synced', {}, false, 'SYNC', 'Tracked and in sync'],
    ['tracked-ahead', { ahead: 2, upstream: 'refs/remotes/origin/main' }, false, '+2', 'Tracking origin/main | +2'],
    ['tracked-behind', { behind: 3 }, false, '-3', 'Tracked -3'],
    ['tracked-diverged', { ahead: 2, behind: 3, counterpartRef: 'refs/heads/main' }, true, '+2/-3', 'Local main +2/-3'],
    ['tracked-diverged', { ahead: 2, behind: 3 }, true, '+2/-3', 'Tracked +2/-3'],
    ['tracked-synced', { isActiveUpstream: true }, true, 'UPSTREAM', 'Tracked and in sync'],
    ['tracked-synced', { isActiveUpstream: true }, false, 'SYNC', 'Tracked and in sync'],
    ['unspecified', {}, false, undefined, undefined],
  ])('%s %j remote=%s', (relation, extra, isRemote, badge, summary) => {
    const detail = branch(isRemote ? 'refs/remotes/origin/x' : 'refs/heads/x', { relation, isRemote, ...extra });
    expect(branchRelationBadge(detail)).toBe(badge);
    expect(branchRelationSummary(detail)).toBe(summary);
  });

  it('display names strip heads, then remotes, and nothing else', () => {
    expect(['refs/heads/a/b', 'refs/remotes/origin/a', 'refs/tags/v1', '', undefined].map(refDisplayName)).toEqual(['a/b', 'origin/a', 'refs/tags/v1', '', '']);
  });

  it('focuses the active branch, main, and the chains of upstreams, counterparts and trackers', () => {
    const local = [
      branch('refs/heads/aaa'),
      branch('refs/heads/feature', { isActive: true, upstream: 'refs/remotes/origin/feature' }),
      branch('refs/heads/main', { upstream: 'refs/remotes/origin/main' }),
      branch('refs/heads/master'),
    ];
    const remote = [
      branch('refs/remotes/origin/main', { trackedBy: ['refs/heads/main'] }),
      branch('refs/remotes/origin/feature', { counterpartRef: 'refs/heads/feature', trackedBy: ['refs/heads/feature', 'refs/heads/gone'] }),
      branch('refs/remotes/upstream/feature', { isActive: false }),
    ];
    remote[1].upstream = 'refs/remotes/upstream/feature';
    const partition = partitionBranchesByFocus(local, remote);
    expect(partition.focusedLocal.map((d) => d.shortName)).toEqual(['feature', 'main']);
    expect(partition.focusedRemote.map((d) => d.shortName)).toEqual(['origin/feature', 'origin/main', 'upstream/feature']);
    expect(partition.otherLocal.map((d) => d.shortName)).toEqual(['aaa', 'master']);
    expect(partition.otherRemote).toEqual([]);
    expect(partition.focusedRefs.has('refs/heads/gone')).toBe(false);
  });

  it('an active remote branch alone does not pull in main', () => {
    const partition = partitionBranchesByFocus([branch('refs/heads/main')], [branch('refs/remotes/origin/x', { isActive: true })]);
    expect(partition.focusedLocal).toEqual([]);
    expect(partition.focusedRemote.map((d) => d.shortName)).toEqual(['origin/x']);
  });

  const labels = { default: 'Branches', focus: 'Focus', secondary: 'Other' };
  it.each<[string, string[], string[], object]>([
    ['all', ['f'], ['o'], { primary: ['f', 'o'], secondary: [], primaryLabel: 'Branches', secondaryLabel: undefined }],
    ['focused-only', ['f'], ['o'], { primary: ['f'], secondary: [], primaryLabel: 'Focus' }],
    ['focused-only', ['f'], [], { primary: ['f'], primaryLabel: 'Branches' }],
    ['focused-only', [], ['o'], { primary: ['f', 'o'], primaryLabel: 'Branches' }],
    ['split', ['f'], ['o'], { primary: ['f'], secondary: ['o'], primaryLabel: 'Focus', secondaryLabel: 'Other' }],
    ['split', [], ['o'], { primary: ['f', 'o'], secondary: [], primaryLabel: 'Branches', secondaryLabel: undefined }],
  ])('section layout %s focused=%j other=%j', (mode, focused, other, expected) => {
    expect(branchSectionLayout(['f', 'o'], focused, other, mode, labels)).toMatchObject(expected);
  });
});

describe('context menu stores', () => {
  it.each([
    ['file', useFileContextMenu, { path: 'src/a.ts' }],
    ['tag', useTagContextMenu, { fullRef: 'refs/tags/v1', name: 'v1' }],
    ['branch', useBranchContextMenu, { fullRef: 'refs/heads/a', shortName: 'a', isRemote: false }],
  ] as const)('%s: open sets all three, close keeps position and target', (_name, store, target) => {
    expect(store.getState()).toMatchObject({ isOpen: false, position: { x: 0, y: 0 }, target: undefined });
    store.getState().open(10, 20, target as never);
    expect(store.getState()).toMatchObject({ isOpen: true, position: { x: 10, y: 20 }, target });
    store.getState().close();
    expect(store.getState()).toMatchObject({ isOpen: false, position: { x: 10, y: 20 }, target });
  });
});

describe('repository paths', () => {
  it.each([
    ['/work/app', 'libs/core', '/work/app/libs/core'],
    ['/work/app/', '/libs/core/', '/libs/core/'],
    ['/work/app//', 'libs\\core', '/work/app/libs/core'],
    ['C:\\work\\app', 'libs/core', 'C:\\work\\app\\libs\\core'],
    ['C:\\work\\app', 'libs\\core', 'C:\\work\\app\\libs\\core'],
    ['C:\\work\\app', 'D:\\x', 'D:\\x'],
    ['/', 'x', '/x'],
    ['  ', ' x ', 'x'],
    [' /a ', '', '/a'],
  ])('join %j %j', (base, relative, expected) => {
    expect(joinRepoPath(base, relative)).toBe(expected);
  });

  it('opening a path reports an unreported failure once and gives false; never throws', async () => {
    const report = vi.fn();
    expect(await openRepositoryPath({ path: '/a', openRepo: async () => {} }, report)).toBe(true);
    expect(await openRepositoryPath({ path: '/b', openRepo: async () => Promise.reject(new Error('not a repo')) }, report)).toBe(false);
    expect(await openRepositoryPath({ path: '/c', openRepo: async () => Promise.reject(markActionHandled(new Error('shown'))) }, report)).toBe(false);
    expect(report).toHaveBeenCalledTimes(1);
    expect(report).toHaveBeenCalledWith('/b', new Error('not a repo'));
  });
});

describe('submodule tabs', () => {
  function setup(options: { addTab?: 'at-once' | 'late' | 'never'; fail?: boolean } = {}) {
    const tabs = createRepoTabsStore();
    const actions = tabs.getState().actions;
    let release!: () => void;
    const gate = new Promise<void>((resolve) => {
      release = resolve;
    });
    const openRepo = vi.fn(async (path: string) => {
      await gate;
      if (options.fail) throw markActionHandled(new Error('open failed'));
      if ((options.addTab ?? 'at-once') === 'at-once') actions.addTab(path, path.split(/[\\/]/).pop()!);
    });
    const open = createSubmoduleOpener({
      tabs: () => tabs.getState().tabs,
      setTabParentLink: actions.setTabParentLink,
      activateTab: actions.activateTab,
      openPath: (input) => openRepositoryPath(input, () => {}),
    });
    const request = (repoPath: string, submodulePath: string) =>
      open({
        repoPath,
        submodulePath,
        openRepo,
        stagePendingTabParentLink: actions.stagePendingTabParentLink,
        clearPendingTabParentLink: actions.clearPendingTabParentLink,
      });
    return { tabs, actions, openRepo, release, request };
  }

  it.each([
    ['declared relative path', 'libs/core', 'libs/core'],
    ['listed absolute path under the repository', '/work/app/libs/core', 'libs/core'],
    ['absolute path of a sibling folder with the same prefix', '/work/application/x', null],
    ['absolute path elsewhere', '/home/x/repo', null],
    ['absolute path leaving through ..', '/work/app/../other', null],
    ['relative path leaving through ..', '../other', null],
    ['blank', '  ', null],
  ])('submodule path in the repository: %s', (_name, path, expected) => {
    expect(submodulePathInRepo('/work/app/', path)).toBe(expected);
  });

  it('opens a submodule listed by its absolute path with the relative link', async () => {
    const { tabs, release, request } = setup();
    const opening = request('/work/app', '/work/app/libs/core');
    release();
    expect(await opening).toEqual({ opened: true, submoduleRepoPath: '/work/app/libs/core' });
    expect(tabs.getState().tabs[0]).toMatchObject({ parentLink: { relativePath: 'libs/core' } });
    await expect(request('/work/app', '/elsewhere/repo')).rejects.toThrow('it must be a relative path inside the repository');
  });

  it('two quick opens of one submodule share one open and one result; the tab gets its link', async () => {
    const { tabs, openRepo, release, request } = setup();
    const first = request('/work/app', 'libs/core');
    const second = request('/work/app/', 'libs/core');
    expect(tabs.getState().pendingTabParentLinks['/work/app/libs/core']).toMatchObject({ kind: 'submodule', parentName: 'app' });
    release();
    const [a, b] = await Promise.all([first, second]);
    expect(a).toBe(b);
    expect(a).toEqual({ opened: true, submoduleRepoPath: '/work/app/libs/core' });
    expect(openRepo).toHaveBeenCalledTimes(1);
    expect(tabs.getState().tabs[0]).toMatchObject({
      path: '/work/app/libs/core',
      active: true,
      parentLink: { parentPath: '/work/app', relativePath: 'libs/core' },
    });
    expect(tabs.getState().pendingTabParentLinks).toEqual({});
  });

  it('two submodules open side by side, and a settled open can run again', async () => {
    const { openRepo, release, request } = setup();
    const both = Promise.all([request('/work/app', 'a'), request('/work/app', 'b')]);
    expect(openRepo).toHaveBeenCalledTimes(2);
    release();
    expect((await both).map((result) => result.submoduleRepoPath)).toEqual(['/work/app/a', '/work/app/b']);
    await request('/work/app', 'a');
    expect(openRepo).toHaveBeenCalledTimes(3);
  });

  it('a tab that comes late finds its link still pending', async () => {
    const { tabs, release, request } = setup({ addTab: 'never' });
    release();
    expect(await request('C:\\work\\app', 'libs\\core')).toEqual({ opened: true, submoduleRepoPath: 'C:\\work\\app\\libs\\core' });
    const link = tabs.getState().actions.consumePendingTabParentLink('c:/work/app/libs/core');
    expect(link).toEqual({ kind: 'submodule', parentPath: 'C:\\work\\app', parentName: 'app', relativePath: 'libs\\core' });
  });

  it('a failed open clears the staged link', async () => {
    const { tabs, release, request } = setup({ fail: true });
    const pending = request('/work/app', 'libs/core');
    release();
    expect(await pending).toEqual({ opened: false, submoduleRepoPath: '/work/app/libs/core' });
    expect(tabs.getState().pendingTabParentLinks).toEqual({});
    expect(tabs.getState().tabs).toEqual([]);
  });

  it.each(['', '  ', '/abs', '../x', 'a/../../x', 'a\\..\\x', 'C:\\other'])('refuses the declared path %j: nothing opens, no link is staged', async (path) => {
    const { tabs, openRepo, release, request } = setup();
    release();
    await expect(request('/work/app', path)).rejects.toThrow(`Cannot open submodule path "${path}": it must be a relative path inside the repository.`);
    expect(openRepo).not.toHaveBeenCalled();
    expect(tabs.getState().pendingTabParentLinks).toEqual({});
  });
});
