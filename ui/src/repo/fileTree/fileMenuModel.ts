// The file menu's decisions about paths: where the system opener points, and whether a removal
// takes the file the diff panel shows with it.
import { joinRepoPath } from '../../shared/repoPaths/pathKey';

/** The file itself, or (to reveal it) its folder, falling back to the repository root. */
export function systemOpenPath(repoPath: string, path: string, parent: string, reveal: boolean): string {
  if (!reveal) return joinRepoPath(repoPath, path);
  return parent ? joinRepoPath(repoPath, parent) : repoPath;
}

/** Whether deleting `path` removes the file shown at `shown`: the path itself, or anything under a folder. */
export function removesShownFile(shown: string | undefined, path: string, isDir: boolean): boolean {
  if (!shown) return false;
  return shown === path || (isDir && shown.startsWith(`${path.replace(/\/+$/, '')}/`));
}
