// A path dropped onto the sparse checkout lists, turned into one pattern. Sparse patterns are
// relative to the repository's root, while a file manager drops absolute paths: a path inside the
// repository is made relative, one outside it is refused, since as a pattern it would match nothing
// and empty the working tree.
import { normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';

export const PATH_PAYLOAD_TYPE = 'application/x-ostrel-path';

export interface DroppedItem {
  path: string;
  isDir?: boolean;
}

export interface DropData {
  getData(type: string): string;
  files?: ArrayLike<{ name: string; type: string; path?: string; webkitRelativePath?: string }>;
}

/** Percent-decoding that keeps the raw text of a malformed escape. */
function decodeLenient(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text.replace(/(%[0-9A-Fa-f]{2})+/g, (run) => {
      try {
        return decodeURIComponent(run);
      } catch {
        return run;
      }
    });
  }
}

const withDirFlag = (path: string): DroppedItem => (path.endsWith('/') ? { path, isDir: true } : { path });

export function droppedItem(data: DropData): DroppedItem | undefined {
  const own = data.getData(PATH_PAYLOAD_TYPE);
  if (own) {
    try {
      const parsed = JSON.parse(own) as { path?: unknown; isDir?: unknown };
      if (typeof parsed.path === 'string' && parsed.path) return { path: parsed.path, ...(typeof parsed.isDir === 'boolean' ? { isDir: parsed.isDir } : {}) };
    } catch {
      // Not ours after all: fall through to the other forms.
    }
  }
  const uriList = data.getData('text/uri-list');
  if (uriList) {
    const line = uriList
      .split(/\r?\n/)
      .map((entry) => entry.trim())
      .find((entry) => entry && !entry.startsWith('#'));
    if (line) {
      if (/^file:/i.test(line)) {
        // "file:///home/u/x" and "file://host/x": the path is what follows the authority.
        const rest = line.replace(/^file:(\/\/[^/]*)?/i, '');
        return withDirFlag(decodeLenient(rest));
      }
      return withDirFlag(line);
    }
  }
  const plain = data.getData('text/plain');
  if (plain && plain.trim()) return withDirFlag(plain.trim());
  const file = data.files?.[0];
  if (file) {
    const path = file.path || file.webkitRelativePath || file.name;
    if (path) return { path, isDir: !file.type };
  }
  return undefined;
}

const ABSOLUTE = /^(?:[A-Za-z]:[\\/]|\\\\|\/)/;

/** The dropped path relative to the repository root; an error text when it lies outside. */
export function repoRelativePath(path: string, repoRoot: string | null | undefined): { path: string } | { error: string } {
  const text = path.trim();
  if (!ABSOLUTE.test(text)) return { path: text };
  const root = normalizeRepoPathKey(repoRoot);
  const key = normalizeRepoPathKey(text);
  const slashed = text.replace(/\\/g, '/');
  if (root && (key === root || key.startsWith(root === '/' ? '/' : `${root}/`))) {
    // The key only lower-cases a Windows path, so lengths agree with the text.
    return { path: slashed.slice(root.length) };
  }
  return { error: `${text} is outside this repository. Sparse checkout patterns name paths inside the repository.` };
}

export function normalizeDroppedPath(path: string): string {
  let text = path.trim().replace(/\\/g, '/');
  for (;;) {
    if (text.startsWith('./')) text = text.slice(2);
    else if (text.startsWith('/')) text = text.slice(1);
    else break;
  }
  return text.trim();
}

export function dropPattern(item: DroppedItem, cone: boolean): string {
  const path = normalizeDroppedPath(item.path);
  const isDir = item.isDir ?? path.endsWith('/');
  if (!isDir) return path;
  const bare = path.replace(/\/+$/, '');
  if (!cone) return bare;
  return bare ? `${bare}/**` : '**';
}

/**
 * The include list as git takes it in cone mode. Git reads every cone line as a folder name, so
 * "src/**" (what a dropped folder shows) would select a folder literally named "**" and leave out
 * every folder below "src"; the folder itself is meant.
 */
export function coneIncludes(patterns: readonly string[], cone: boolean): string[] {
  if (!cone) return [...patterns];
  const folders = patterns.map((pattern) => (/^.+\/\*\*$/.test(pattern) ? pattern.slice(0, -3) : pattern));
  return [...new Set(folders)];
}

export type DropOutcome = { kind: 'added'; text: string; pattern: string } | { kind: 'unchanged' } | { kind: 'error'; message: string };

/** The pattern list text after a drop: one pattern more, the same text, or why nothing changed. */
export function applyDrop(listText: string, data: DropData, cone: boolean, repoRoot: string | null | undefined): DropOutcome {
  const item = droppedItem(data);
  if (!item) return { kind: 'unchanged' };
  const relative = repoRelativePath(item.path, repoRoot);
  if ('error' in relative) return { kind: 'error', message: relative.error };
  const pattern = dropPattern({ ...item, path: relative.path }, cone);
  if (!pattern) return { kind: 'unchanged' };
  const lines = splitPatternText(listText);
  if (lines.includes(pattern)) return { kind: 'unchanged' };
  return { kind: 'added', pattern, text: [...lines, pattern].join('\n') };
}

export const splitPatternText = (text: string) =>
  text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line.length > 0);

/** The list's text without the lines that name `pattern`; the chip's remove button. */
export const withoutPattern = (text: string, pattern: string) =>
  text
    .split('\n')
    .filter((line) => line.trim() !== pattern)
    .join('\n');

/** The confirmation's note on how many patterns the profile applies. */
export function sparseApplyNote(count: number): string {
  if (count === 0) return 'Add at least one include or exclude pattern before confirming.';
  if (count === 1) return 'You are about to apply 1 pattern to this repository.';
  return `You are about to apply ${count} patterns to this repository.`;
}
