import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import type { BranchDetail } from '../../src/session/refs/referenceRecords';
import {
  branchesInOtherWorktrees,
  createSectionAutoOpen,
  groupRemoteBranches,
  isSectionOpen,
  nameWithinRemote,
  nonCommitTargetType,
  sortSubmodules,
  sortWorktrees,
  tagMenuTarget,
} from '../../src/session/refs/sidebarModel';
import { placeMenu } from '../../src/shared/menus/menuPlacement';
import { displayRemoteUrl, remoteUrls, trackingText } from '../../src/remote/menus/remoteMenuModel';
import { currentCheckoutText, stashIndexOf, stashMenuErrorText, stashTitle, suggestStashBranchName } from '../../src/refs/menus/stashText';
import { addSubmoduleRefusal, normalizeSubmodulePath, submoduleName, transportPreview } from '../../src/repo/submodules/addSubmoduleModel';
import { SUBMODULE_MENU_TEXT as SM, submoduleActionTitle, type SubmoduleAction } from '../../src/repo/submodules/submoduleMenuText';
import { ignoreLineForPath, parentFolder } from '../../src/repo/fileTree/ignoreLine';
import { entriesUnder, fileTargetFlags, menuStatus, pathsUnder, statusDot } from '../../src/repo/fileTree/fileTarget';
import { removesShownFile, systemOpenPath } from '../../src/repo/fileTree/fileMenuModel';
import type { ChangeRecord } from '../../src/session/status/changeRecords';

const branch = (fullRef: string, extra: Partial<BranchDetail> = {}): BranchDetail => ({
  fullRef,
  shortName: fullRef.replace(/^refs\/(heads|remotes)\//, ''),
  isRemote: fullRef.startsWith('refs/remotes/'),
  isActive: false,
  isActiveUpstream: false,
  relation: 'unspecified',
  ahead: 0,
  behind: 0,
  trackedBy: [],
  ...extra,
});

describe('sidebar sections', () => {
  it('falls back to each section default and honours the layout record', () => {
    expect(['local', 'remote', 'tags', 'stashes', 'files', 'submodules', 'worktrees'].map((id) => isSectionOpen({}, id as never))).toEqual([
      true,
      true,
      true,
      true,
      true,
      false,
      false,
    ]);
    expect(isSectionOpen({ tags: false, worktrees: true }, 'tags')).toBe(false);
    expect(isSectionOpen({ tags: false, worktrees: true }, 'worktrees')).toBe(true);
  });

  it('opens a section once per repository and kind, then leaves it as the user set it', () => {
    const memory = createSectionAutoOpen();
    expect(memory.shouldOpen('A', 'tags', 0)).toBe(false);
    expect(memory.shouldOpen('A', 'tags', 2)).toBe(true);
    // Closed by the user, the list reloads: no second opening in the same repository.
    expect(memory.shouldOpen('A', 'tags', 3)).toBe(false);
    expect(memory.shouldOpen('A', 'stashes', 1)).toBe(true);
    expect(memory.shouldOpen('B', 'tags', 1)).toBe(true);
    expect(memory.shouldOpen('A', 'tags', 1)).toBe(true);
    memory.reset();
    expect(memory.shouldOpen('A', 'tags', 1)).toBe(true);
    expect(memory.shouldOpen(null, 'tags', 1)).toBe(false);
  });
});

describe('remote groups', () => {
  const remotes = [
    { name: 'origin', urls: ['https://example.test/a.git'] },
    { name: 'backup', urls: ['file:///srv/a.git'] },
  ];
  const details = [
    branch('refs/remotes/origin/HEAD'),
    branch('refs/remotes/origin/zeta'),
    branch('refs/remotes/origin/main'),
    branch('refs/remotes/lonely'),
    branch('refs/remotes/upstream/feature/x'),
    branch('refs/remotes/backup/old'),
  ];

  it.each([
    ['all', ['upstream', 'backup', 'origin'], { origin: ['main', 'zeta'], upstream: ['feature/x'], backup: ['old'] }],
    ['focused-only', ['upstream', 'backup', 'origin'], { origin: ['main', 'zeta'], upstream: ['feature/x'], backup: ['old'] }],
  ])('mode %s orders focused groups first, then by name', (mode, order, names) => {
    const focused = new Set(['refs/remotes/upstream/feature/x']);
    const groups = groupRemoteBranches(remotes, details, focused, mode);
    expect(groups.map((group) => group.name)).toEqual(order);
    for (const group of groups) expect(group.branches.map(nameWithinRemote).sort()).toEqual((names as Record<string, string[]>)[group.name]);
    expect(groups.find((group) => group.name === 'upstream')).toMatchObject({ configured: false, urls: [], hasFocused: true });
  });

  it('puts focused branches first in their group and shows only them in focused-only mode', () => {
    const focused = new Set(['refs/remotes/origin/zeta']);
    const all = groupRemoteBranches(remotes, details, focused, 'split');
    expect(all[0].name).toBe('origin');
    expect(all[0].branches.map((detail) => detail.shortName)).toEqual(['origin/zeta', 'origin/main']);
    const only = groupRemoteBranches(remotes, details, focused, 'focused-only');
    expect(only[0].branches.map((detail) => detail.shortName)).toEqual(['origin/zeta']);
    // A group without focused branches keeps them all.
    expect(only.find((group) => group.name === 'backup')!.branches).toHaveLength(1);
  });
});

describe('worktrees, submodules and tags', () => {
  const current = (path: string) => path === '/r/main';
  const worktrees = [
    { path: '/r/b', head: 'refs/heads/b' },
    { path: '/r/main', head: 'refs/heads/main', is_main: true },
    { path: '/r/a', head: 'refs/heads/a', is_dirty: true },
    { path: '/r/detached', commit: 'abc' },
  ];

  it('marks a branch checked out elsewhere, never by the repository own worktree', () => {
    const map = branchesInOtherWorktrees(worktrees, current);
    expect([...map.entries()]).toEqual([
      ['b', '/r/b'],
      ['a', '/r/a'],
    ]);
  });

  it('orders worktrees current, dirty, main, then by HEAD', () => {
    expect(sortWorktrees(worktrees, current).map((item) => item.path)).toEqual(['/r/main', '/r/a', '/r/detached', '/r/b']);
    expect(sortWorktrees(worktrees, () => false).map((item) => item.path)).toEqual(['/r/a', '/r/main', '/r/detached', '/r/b']);
  });

  it('orders submodules dirty first, then by path without case', () => {
    const items = [
      { name: 'b', path: 'Vendor/b', head_oid: '1', is_dirty: false },
      { name: 'a', path: 'vendor/a', head_oid: '2', is_dirty: false },
      { name: 'z', path: 'z', head_oid: '3', is_dirty: true },
    ];
    expect(sortSubmodules(items).map((item) => item.name)).toEqual(['z', 'a', 'b']);
  });

  it.each([
    [{ targetIsCommit: true, targetObjectType: 'commit' }, undefined, true],
    [{}, undefined, undefined],
    [{ targetIsCommit: false, targetObjectType: 'tree' }, 'tree', false],
    [{ targetObjectType: 'blob' }, 'blob', false],
    [{ targetIsCommit: false }, 'unknown', false],
  ] as const)('tag %o points to %s', (fields, type, isCommit) => {
    expect(nonCommitTargetType(fields as never)).toBe(type);
    expect(tagMenuTarget({ fullRef: 'refs/tags/t', name: 't', kind: 'lightweight', ...fields } as never, false).targetIsCommit).toBe(isCommit);
  });
});

describe('menu placement', () => {
  const view = { width: 200, height: 100, viewportWidth: 1000, viewportHeight: 800 };
  it.each([
    ['top left', 5, 5, false, { left: 5, top: 5 }],
    ['bottom right', 950, 780, false, { left: 750, top: 680 }],
    ['top right', 950, 5, false, { left: 750, top: 5 }],
    ['bottom left', 5, 780, false, { left: 5, top: 680 }],
    ['bottom right pinned', 950, 780, true, { left: 750, top: 680 }],
  ])('%s', (_name, x, y, pin, expected) => {
    expect(placeMenu({ x, y, ...view, pinBottom: pin })).toEqual(expected);
  });

  it('keeps 10 px from the top and left, and pins a tall menu 10 px above the bottom', () => {
    const tall = { x: 150, y: 60, width: 400, height: 90, viewportWidth: 500, viewportHeight: 120 };
    expect(placeMenu(tall)).toEqual({ left: 10, top: 10 });
    expect(placeMenu({ ...tall, height: 115, pinBottom: true })).toEqual({ left: 10, top: -5 });
    expect(placeMenu({ ...tall, width: 495, pinRight: true })).toEqual({ left: -5, top: 10 });
  });
});

describe('remote menu values', () => {
  const remotes = [
    { name: 'origin', urls: ['https://h/a.git', 'ssh://git@h/a.git'] },
    { name: 'solo', urls: ['https://h/b.git'] },
  ];
  it('reads fetch and push URLs: edit vs set push URL', () => {
    expect(remoteUrls(remotes, 'origin', undefined)).toEqual({ current: 'https://h/a.git', push: 'ssh://git@h/a.git' });
    expect(remoteUrls(remotes, 'solo', 'x')).toEqual({ current: 'https://h/b.git', push: '' });
    expect(remoteUrls(remotes, 'gone', 'https://given')).toEqual({ current: 'https://given', push: '' });
    expect(remoteUrls([], 'gone', undefined)).toEqual({ current: '', push: '' });
  });

  it('names the tracking branches: none, one, "main +2"', () => {
    const local = [
      branch('refs/heads/main', { upstream: 'refs/remotes/origin/main' }),
      branch('refs/heads/a', { upstream: 'refs/remotes/origin/a' }),
      branch('refs/heads/b', { upstream: 'refs/remotes/origin/b' }),
      branch('refs/heads/c', { upstream: 'refs/remotes/originx/c' }),
    ];
    expect(trackingText(local, 'origin', 'No local branches')).toBe('main +2');
    expect(trackingText(local, 'originx', 'No local branches')).toBe('c');
    expect(trackingText(local, 'backup', 'No local branches')).toBe('No local branches');
  });

  it.each([
    ['https://user:s3cret@example.test/a.git', 'https://example.test/a.git'],
    ['https://tok@en:x@h:8443/p?q#f', 'https://h:8443/p?q#f'],
    ['git@example.test:o/a.git', 'git@example.test:o/a.git'],
    ['file:///srv/a.git', 'file:///srv/a.git'],
    ['/srv/a.git', '/srv/a.git'],
  ])('shows %s as %s', (url, shown) => expect(displayRemoteUrl(url)).toBe(shown));
});

describe('stash texts', () => {
  it.each([
    [2, 'On main: WIP parser fix', 'stash/wip-parser-fix'],
    [0, 'stash@{0}: On feature/x: Fix: the <b>thing</b>!', 'stash/fix-the-b-thing-/b'],
    [4, '!!! ...', 'stash/restore-4'],
    [1, 'WIP on main: 1234567 keep/this_path', 'stash/wip-on-main-1234567-keep/this_path'],
    [null, 'anything', 'stash/restore'],
  ])('stash %s "%s" suggests %s', (index, message, name) => expect(suggestStashBranchName(index, message)).toBe(name));

  it.each([
    [
      'error: Your local changes would be overwritten; Uncommitted changes',
      'Cannot apply stash: You have uncommitted changes. Please commit or stash them first.',
    ],
    ['working tree is dirty', 'Cannot apply stash: You have uncommitted changes. Please commit or stash them first.'],
    ['GIT.STASH.POP_FAILED: conflict in a.txt', 'conflict in a.txt'],
    ['GIT.STASH.BRANCH_FAILED: branch exists', 'branch exists'],
    ['other failure', 'other failure'],
  ])('menu error %s', (text, shown) => expect(stashMenuErrorText(text)).toBe(shown));

  it('reads titles, indices and the current checkout', () => {
    expect(stashTitle('STASH@{3}: On main: x ', undefined, 'stash@{3}')).toBe('On main: x');
    expect(stashTitle('', 'from details', 'stash@{1}')).toBe('from details');
    expect([stashIndexOf('stash@{12}'), stashIndexOf('stash@{1}^1'), stashIndexOf('refs/stash')]).toEqual([12, null, null]);
    const labels = { tag: (name: string) => `tag: ${name}`, detached: 'Detached HEAD' };
    expect([currentCheckoutText('refs/heads/a/b', labels), currentCheckoutText('refs/tags/v1', labels), currentCheckoutText(null, labels)]).toEqual([
      'a/b',
      'tag: v1',
      'Detached HEAD',
    ]);
  });
});

describe('submodule menu titles', () => {
  it.each<[string, SubmoduleAction | null, boolean, keyof typeof SM, keyof typeof SM | undefined, keyof typeof SM]>([
    ['idle with the shell', null, true, 'openTitle', 'openNoBridge', 'openTitle'],
    ['idle without the shell, where it matters', null, false, 'termTitle', 'termNoBridge', 'termNoBridge'],
    ['idle without the shell, where it does not', null, false, 'updateTitle', undefined, 'updateTitle'],
    ['opening: the open button says so', 'open', true, 'openTitle', 'openNoBridge', 'openRunning'],
    ['opening a dirty submodule: its own title is busy', 'open', true, 'openDirtyTitle', 'openNoBridge', 'busy'],
    ['opening: the other actions are busy', 'open', true, 'removeTitle', undefined, 'busy'],
    ['updating: busy outranks the missing shell', 'update', false, 'revealTitle', 'revealNoBridge', 'busy'],
  ])('%s', (_case, running, bridgeReady, text, noBridge, shown) => {
    expect(submoduleActionTitle(running, bridgeReady, SM[text], noBridge ? SM[noBridge] : undefined)).toBe(SM[shown]);
  });
});

describe('add-submodule checks', () => {
  it('normalises the path and names the submodule', () => {
    expect(normalizeSubmodulePath('  \\vendor\\lib\\  ')).toBe('vendor/lib');
    expect(submoduleName('vendor/lib', 'x')).toBe('lib');
    expect(submoduleName('', 'git@example.test:owner/lib.GIT')).toBe('lib');
    expect(submoduleName('', '')).toBe('submodule');
  });

  it.each([
    ['', 'Pending', 'Pending'],
    ['git@example.test:owner/lib.git', 'SSH', 'example.test'],
    ['git@:x', 'SSH', 'SSH host'],
    ['https://example.test:8443/a.git', 'HTTPS', 'example.test:8443'],
    ['file:///srv/lib.git', 'FILE', ''],
    ['../relative.git', 'Git', 'Custom host'],
  ])('previews %s as %s on %s', (url, transport, host) => expect(transportPreview(url)).toEqual({ transport, host }));

  it.each([
    [{ repoOpen: false, url: 'u', path: 'p' }, 'Open a repository before adding a submodule.'],
    [{ url: '', path: 'p' }, 'Provide both the submodule URL and a relative path.'],
    [{ url: '-uhelp', path: 'p' }, 'The repository URL must not start with "-".'],
    [{ url: 'u', path: 'a/../b' }, 'The submodule path must stay inside the repository: ".." and ".git" segments are not allowed.'],
    [{ url: 'u', path: 'x/.GIT/hooks' }, 'The submodule path must stay inside the repository: ".." and ".git" segments are not allowed.'],
    [{ url: 'u', path: 'Vendor/Lib' }, 'A submodule already exists at Vendor/Lib.'],
    [{ url: 'u', path: 'vendor/other' }, undefined],
  ])('refuses %o with its text', (fields, text) => {
    expect(addSubmoduleRefusal({ repoOpen: true, existing: [{ path: 'vendor/lib/' }], ...fields })).toBe(text);
  });
});

describe('file targets', () => {
  const record = (change: number, staged: boolean, tracked?: boolean) =>
    ({ path: 'a', change, staged, ...(tracked === undefined ? {} : { tracked }) }) as ChangeRecord;
  it.each([
    [[record(2, false), record(1, true)], 'both', 'staged'],
    [[record(2, false)], 'modified', 'modified'],
    [[record(1, false, false)], 'added', 'untracked'],
    [[record(1, false, true)], 'added', 'added'],
    [[record(3, false)], 'other', 'deleted'],
    [[record(4, false)], 'other', 'unstaged'],
  ])('entries %o give dot %s and status %s', (entries, dot, status) => {
    expect(statusDot(entries)).toBe(dot);
    expect(menuStatus(entries)).toBe(status);
  });

  it('derives the menu flags from entries, or from the status alone', () => {
    expect(fileTargetFlags([record(1, true)], 'staged')).toMatchObject({ hasStaged: true, hasUnstaged: false });
    expect(fileTargetFlags([record(3, false)], 'deleted')).toMatchObject({ hasUnstaged: true, deleted: true });
    expect(fileTargetFlags(undefined, 'untracked')).toMatchObject({ hasStaged: false, hasUnstaged: true, untracked: true });
    expect(fileTargetFlags(undefined, undefined)).toMatchObject({ hasStaged: false, hasUnstaged: false, entry: undefined });
  });

  it('covers every changed path under a folder, not a sibling with the same prefix', () => {
    expect(pathsUnder('src/', ['src/a.ts', 'src/deep/b.ts', 'srcx/c.ts', 'src'])).toEqual(['src/a.ts', 'src/deep/b.ts', 'src']);
    expect(pathsUnder('docs', ['src/a.ts'])).toEqual(['docs']);
  });

  it('gives a folder the stage flags of the paths under it', () => {
    const changes = new Map([
      ['src/a.ts', [record(2, false)]],
      ['src/deep/b.ts', [record(1, true)]],
      ['srcx/c.ts', [record(2, false)]],
    ]);
    expect(fileTargetFlags(entriesUnder('src', changes), undefined)).toMatchObject({ hasStaged: true, hasUnstaged: true });
    expect(fileTargetFlags(entriesUnder('src/deep/', changes), undefined)).toMatchObject({ hasStaged: true, hasUnstaged: false });
    expect(fileTargetFlags(entriesUnder('docs', changes), undefined)).toMatchObject({ hasStaged: false, hasUnstaged: false });
  });

  it.each([
    ['the deleted file itself', 'src/a.ts', 'src/a.ts', false, true],
    ['a different file', 'src/b.ts', 'src/a.ts', false, false],
    ['a file under a deleted folder', 'src/deep/b.ts', 'src', true, true],
    ['a file under a folder given with a slash', 'src/deep/b.ts', 'src/', true, true],
    ['a sibling sharing the folder prefix', 'srcx/c.ts', 'src', true, false],
    ['a file named like a deleted file prefix', 'src/a.ts.bak', 'src/a.ts', false, false],
    ['no diff shown', undefined, 'src', true, false],
  ])('a deletion closes the diff of %s', (_case, shown, path, isDir, closes) => {
    expect(removesShownFile(shown, path, isDir)).toBe(closes);
  });

  it.each([
    ['opens the file itself', 'docs/a.md', 'docs', false, '/repo/docs/a.md'],
    ['reveals the containing folder', 'docs/a.md', 'docs', true, '/repo/docs'],
    ['reveals the root for a top-level file', 'a.md', '', true, '/repo'],
  ])('the system opener %s', (_case, path, parent, reveal, where) => {
    expect(systemOpenPath('/repo', path, parent, reveal)).toBe(where);
  });
});

describe('ignore line', () => {
  const root = mkdtempSync(join(tmpdir(), 'ostrel-ui-ignore-'));
  afterAll(() => rmSync(root, { recursive: true, force: true }));
  const files = [
    'pages/[id].tsx',
    'pages/i.tsx',
    '#notes',
    '!keep',
    'build.log',
    'sub/build.log',
    'trail ',
    'trail',
    'star*',
    'stark',
    'out/x.o',
    'outx/y.o',
    'q?',
  ];
  for (const file of files) {
    mkdirSync(dirname(join(root, file)), { recursive: true });
    writeFileSync(join(root, file), '');
  }
  const ignored = (line: string) => {
    writeFileSync(join(root, '.gitignore'), `${line}\n`);
    const env = { PATH: process.env.PATH, HOME: root, GIT_CONFIG_NOSYSTEM: '1', GIT_CONFIG_GLOBAL: '/dev/null' };
    let output = '';
    try {
      output = execFileSync('git', ['check-ignore', '--no-index', '--stdin', '-z', '-v'], { cwd: root, env, input: files.join('\0') }).toString();
    } catch (error) {
      output = String((error as { stdout?: Buffer }).stdout ?? '');
    }
    const fields = output.split('\0');
    const hits: string[] = [];
    for (let index = 0; index + 3 < fields.length; index += 4) if (fields[index + 2]) hits.push(fields[index + 3]);
    return hits.sort();
  };
  execFileSync('git', ['init', '-q', root]);

  it.each([
    ['pages/[id].tsx', false, ['pages/[id].tsx']],
    ['#notes', false, ['#notes']],
    ['!keep', false, ['!keep']],
    ['build.log', false, ['build.log']],
    ['trail ', false, ['trail ']],
    ['star*', false, ['star*']],
    ['q?', false, ['q?']],
    ['out', true, ['out/x.o']],
  ])('the line for %s ignores exactly that path (git check-ignore)', (path, isDir, expected) => {
    expect(ignored(ignoreLineForPath(path, isDir))).toEqual(expected);
  });

  it('finds the containing folder', () => {
    expect([parentFolder('a/b/c.txt'), parentFolder('top.txt'), parentFolder('a/b/')]).toEqual(['a/b', '', 'a']);
  });
});

describe('branch and tag menu helpers', async () => {
  const { isNonCommitTag, tagPointsToCommit, tagTargetObjectType, shownRef, remoteOfBranchRef, suggestedLocalName, pushRemoteFor } =
    await import('../../src/refs/menus/refOperations');
  it.each([
    [undefined, false, false, undefined],
    [{ targetObjectType: 'tree' }, true, false, 'tree'],
    [{ targetIsCommit: false }, true, false, 'non-commit'],
    [{ targetIsCommit: true, targetObjectType: 'commit' }, false, true, 'commit'],
    [{}, false, true, 'non-commit'],
  ])('tag %o: non-commit %s, commit %s', (tag, nonCommit, commit, type) => {
    expect(isNonCommitTag(tag)).toBe(nonCommit);
    expect(tagPointsToCommit(tag)).toBe(commit);
    if (tag) expect(tagTargetObjectType(tag)).toBe(type);
  });

  it.each([
    ['has an upstream', true, [{ name: 'origin' }], undefined],
    ['no upstream, one remote', false, [{ name: 'upstream' }], 'upstream'],
    ['no upstream, no remote', false, [], undefined],
    ['no upstream, two remotes', false, [{ name: 'origin' }, { name: 'fork' }], undefined],
  ])("the branch menu's push remote when the branch %s", (_case, hasUpstream, remotes, wanted) => {
    expect(pushRemoteFor(hasUpstream, remotes)).toBe(wanted);
  });

  it('names remote refs for the tracking dialog', () => {
    expect(suggestedLocalName('refs/remotes/origin/feature/x')).toBe('feature/x');
    expect(remoteOfBranchRef('refs/remotes/origin/feature/x')).toBe('origin');
    expect(remoteOfBranchRef('refs/heads/main')).toBeUndefined();
    expect([shownRef(undefined), shownRef('refs/remotes/origin/main'), shownRef('refs/tags/v1')]).toEqual(['None', 'origin/main', 'v1']);
  });
});
