// Opens a linked worktree as a workspace tab linked to its main worktree, the way a submodule
// opens under its parent. One open per path runs at a time.
import { openRepositoryPath, type OpenRepo } from '../openRepositoryPath';
import { normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import type { TabParentLink } from './repoTabs';

export interface OpenWorktreeOptions {
  openRepo: OpenRepo;
  parentRepoPath: string;
  stagePendingTabParentLink(path: string, link: TabParentLink): void;
  clearPendingTabParentLink(path: string): void;
}

const running = new Map<string, Promise<boolean>>();

export function openWorktreeTab(path: string, options: OpenWorktreeOptions): Promise<boolean> {
  const key = normalizeRepoPathKey(path) || path;
  const existing = running.get(key);
  if (existing) return existing;
  const parentName = options.parentRepoPath.split(/[\\/]/).filter(Boolean).pop() ?? options.parentRepoPath;
  const link: TabParentLink = { kind: 'worktree', parentPath: options.parentRepoPath, parentName, relativePath: path } as TabParentLink;
  options.stagePendingTabParentLink(path, link);
  const promise = openRepositoryPath({ path, openRepo: options.openRepo }).then((opened) => {
    if (!opened) options.clearPendingTabParentLink(path);
    return opened;
  });
  running.set(key, promise);
  const drop = () => running.delete(key);
  promise.then(drop, drop);
  return promise;
}
