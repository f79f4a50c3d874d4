// Opens a submodule as a workspace tab linked to its parent repository. The path comes from
// ".gitmodules", which is anyone's content: only a relative path that stays inside the parent is
// opened, so a declared "../other" or "/home/x/repo" cannot open an unrelated repository as a child.
import { isAbsoluteRepoPath, joinRepoPath, normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import { openRepositoryPath, type OpenRepo } from '../../session/openRepositoryPath';
import type { RepoTab, TabParentLink } from '../../session/tabs/repoTabs';
import { useRepoTabs } from '../../session/tabs/repoTabs';

export interface OpenSubmoduleInput {
  repoPath: string;
  submodulePath: string;
  openRepo: OpenRepo;
  stagePendingTabParentLink(path: string, link: TabParentLink): void;
  clearPendingTabParentLink(path: string): void;
}

export interface OpenSubmoduleResult {
  opened: boolean;
  submoduleRepoPath: string;
}

export interface SubmoduleOpenerDependencies {
  tabs(): RepoTab[];
  setTabParentLink(id: string, link: TabParentLink): void;
  activateTab(id: string): void;
  openPath(input: { path: string; openRepo: OpenRepo }): Promise<boolean>;
}

export function unsafeSubmodulePathMessage(path: string): string {
  return `Cannot open submodule path "${path}": it must be a relative path inside the repository.`;
}

export function isSafeSubmodulePath(path: string): boolean {
  const trimmed = path.trim();
  if (!trimmed || isAbsoluteRepoPath(trimmed)) return false;
  return !trimmed.split(/[\\/]/).some((segment) => segment === '..');
}

/**
 * The submodule's path relative to the repository, or null when it would leave it. The listing
 * gives the working directory joined with the declared path, so an absolute path is accepted
 * only under the repository's own folder, and the rest is checked like a declared path.
 */
export function submodulePathInRepo(repoPath: string, path: string): string | null {
  const trimmed = path.trim();
  if (isAbsoluteRepoPath(trimmed)) {
    const base = repoPath.trim().replace(/[\\/]+$/, '');
    if (!base || (!trimmed.startsWith(`${base}/`) && !trimmed.startsWith(`${base}\\`))) return null;
    const rest = trimmed.slice(base.length + 1);
    return isSafeSubmodulePath(rest) ? rest : null;
  }
  return isSafeSubmodulePath(trimmed) ? trimmed : null;
}

function lastSegment(path: string): string {
  const parts = path.split(/[\\/]/).filter(Boolean);
  return parts.length ? parts[parts.length - 1] : path;
}

const microtask = () => Promise.resolve();

export function createSubmoduleOpener(dependencies: SubmoduleOpenerDependencies) {
  const running = new Map<string, Promise<OpenSubmoduleResult>>();

  const findTab = (path: string) => {
    const key = normalizeRepoPathKey(path);
    return dependencies.tabs().find((tab) => normalizeRepoPathKey(tab.path) === key);
  };

  async function attachLink(path: string, link: TabParentLink, clear: (path: string) => void): Promise<void> {
    for (let attempt = 0; attempt < 2; attempt += 1) {
      await microtask();
      const tab = findTab(path);
      if (tab) {
        dependencies.setTabParentLink(tab.id, link);
        dependencies.activateTab(tab.id);
        clear(path);
        return;
      }
    }
    // Still no tab: the staged link stays pending and the tabs store attaches it when it comes.
  }

  async function open(input: OpenSubmoduleInput, path: string, link: TabParentLink): Promise<OpenSubmoduleResult> {
    input.stagePendingTabParentLink(path, link);
    let opened = false;
    try {
      opened = await dependencies.openPath({ path, openRepo: input.openRepo });
    } finally {
      if (!opened) input.clearPendingTabParentLink(path);
    }
    if (opened) await attachLink(path, link, input.clearPendingTabParentLink);
    return { opened, submoduleRepoPath: path };
  }

  return function openSubmoduleWithParentLink(input: OpenSubmoduleInput): Promise<OpenSubmoduleResult> {
    const relative = submodulePathInRepo(input.repoPath, input.submodulePath);
    if (relative === null) return Promise.reject(new Error(unsafeSubmodulePathMessage(input.submodulePath)));
    const path = joinRepoPath(input.repoPath, relative);
    const link: TabParentLink = {
      kind: 'submodule',
      parentPath: input.repoPath,
      parentName: lastSegment(input.repoPath),
      relativePath: relative,
    };
    const key = normalizeRepoPathKey(path) || path;
    const existing = running.get(key);
    if (existing) return existing;
    const promise = open(input, path, link);
    running.set(key, promise);
    const drop = () => {
      if (running.get(key) === promise) running.delete(key);
    };
    promise.then(drop, drop);
    return promise;
  };
}

export const openSubmoduleWithParentLink = createSubmoduleOpener({
  tabs: () => useRepoTabs.getState().tabs,
  setTabParentLink: (id, link) => useRepoTabs.getState().actions.setTabParentLink(id, link),
  activateTab: (id) => useRepoTabs.getState().actions.activateTab(id),
  openPath: (input) => openRepositoryPath(input),
});
