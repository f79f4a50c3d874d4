// A commit's (or a range's) diff as one patch text for the clipboard. The standard text is git's
// own patch, verbatim: it carries what `git apply` needs and the display hunks cannot (mode
// changes, renames, carriage returns, a missing final newline, binary data). Between two commits
// it is one patch of the range; otherwise per-file diffs run at most four at a time, and the text
// keeps file order whatever order the replies arrive in.
import { callCommand } from '../../bridge/bridge';
import { loadSemanticDiff as pageSemanticLoader, loadTextPatch as pagePatchLoader } from '../../session/diff/diffRequests';
import type { DiffRequest, PatchRequest } from '../../session/diff/diffRequests';
import { semanticHunksToPatch } from '../../diff';
import type { SemanticHunk } from '../../diff';
import type { HistoryEntry } from '../../session/history/historyEntries';
import { fileChangeFromCommit } from '../../session/commitDetails/commitDetailsStore';
import type { FileChange } from '../../session/commitDetails/commitDetailsTypes';

export const EMPTY_TREE_ID = '4b825dc642cb6eb9a060e54bf8d69288fbee4904';
export const EXPORT_PARALLELISM = 4;

export type DiffKind = 'standard' | 'semantic';

export interface ExportFile {
  path: string;
  status: string;
  additions: number;
  deletions: number;
  binary: boolean;
  /** The old path of a renamed file. */
  fromPath?: string;
}

export interface CommitDiffResult {
  text: string;
  includedFiles: number;
  semanticFiles: number;
  fallbackFiles: number;
}

export interface ExportLoaders {
  /** git's patch of one file (text as git wrote it). */
  loadTextPatch: (request: PatchRequest) => Promise<string>;
  loadSemanticDiff: (request: DiffRequest) => Promise<{ fallback_to_text?: boolean; hunks?: SemanticHunk[] } | null | undefined>;
  call: <T>(command: string, args: Record<string, unknown>) => Promise<T>;
}

const pageLoaders: ExportLoaders = {
  loadTextPatch: (request) => pagePatchLoader(request),
  loadSemanticDiff: (request) => pageSemanticLoader(request),
  call: (command, args) => callCommand(command, args),
};

export interface CommitDiffInput {
  repoId: string;
  files: ExportFile[];
  oldSha?: string | null;
  newSha?: string | null;
  diffKind: DiffKind;
}

const EMPTY_RESULT: CommitDiffResult = { text: '', includedFiles: 0, semanticFiles: 0, fallbackFiles: 0 };

// The header above a semantic diff, which no tool applies; it names the file for a reader.
function semanticHeader(file: ExportFile): string {
  return [
    '# Semantic diff',
    `diff --git a/${file.path} b/${file.path}`,
    `--- ${file.status === 'A' ? '/dev/null' : `a/${file.path}`}`,
    `+++ ${file.status === 'D' ? '/dev/null' : `b/${file.path}`}`,
  ].join('\n');
}

interface FileText {
  text: string;
  kind: 'semantic' | 'fallback' | 'standard';
  /** git's bytes: a trailing blank context line or carriage return belongs to the patch. */
  verbatim: boolean;
}

async function fileText(input: CommitDiffInput, file: ExportFile, loaders: ExportLoaders): Promise<FileText> {
  const request: DiffRequest = { repoId: input.repoId, path: file.path, oldSha: input.oldSha, newSha: input.newSha };
  const semantic = input.diffKind === 'semantic';
  if (semantic && !file.binary) {
    let reply: { fallback_to_text?: boolean; hunks?: SemanticHunk[] } | null | undefined;
    try {
      reply = await loaders.loadSemanticDiff(request);
    } catch {
      reply = { fallback_to_text: true, hunks: [] };
    }
    if (reply && !reply.fallback_to_text && (reply.hunks ?? []).length > 0) {
      const body = semanticHunksToPatch(reply.hunks).trim();
      return { text: body ? `${semanticHeader(file)}\n${body}\n` : '', kind: 'semantic', verbatim: false };
    }
  }
  const kind = semantic ? 'fallback' : 'standard';
  const label = semantic ? '# Standard diff fallback' : '# Standard diff';
  const patch = await loaders.loadTextPatch(file.fromPath ? { ...request, fromPath: file.fromPath } : request);
  if (patch.trim()) return { text: `${label}\n${patch.endsWith('\n') ? patch : `${patch}\n`}`, kind, verbatim: true };
  // No "diff --git" header without a patch under it: git apply refuses such a file.
  return { text: `${label}\n# ${file.path}\n# No textual hunks were returned for this file.\n`, kind, verbatim: false };
}

/** git's patch split before each "diff --git" line; no line of a hunk or of binary data starts so. */
export function splitPatchFiles(patch: string): string[] {
  const starts = [...patch.matchAll(/^diff --git /gm)].map((match) => match.index ?? 0);
  return starts.map((start, i) => patch.slice(start, starts[i + 1] ?? patch.length));
}

// Between two commits git patches the whole range at once, so a rename (which the file list
// shows as a deletion and an addition) stays one rename, as in git's own patch.
async function rangeTexts(input: CommitDiffInput, loaders: ExportLoaders): Promise<FileText[]> {
  const patch = await loaders.loadTextPatch({ repoId: input.repoId, path: '', oldSha: input.oldSha, newSha: input.newSha });
  return splitPatchFiles(patch).map((section) => ({
    text: `# Standard diff\n${section.endsWith('\n') ? section : `${section}\n`}`,
    kind: 'standard',
    verbatim: true,
  }));
}

export async function buildCommitDiffText(input: CommitDiffInput, loaders: ExportLoaders = pageLoaders): Promise<CommitDiffResult> {
  if (input.files.length === 0) return { ...EMPTY_RESULT };
  let texts: FileText[];
  if (input.diffKind === 'standard' && input.oldSha && input.newSha) {
    texts = await rangeTexts(input, loaders);
  } else {
    texts = new Array(input.files.length);
    let next = 0;
    const worker = async () => {
      while (next < input.files.length) {
        const index = next++;
        texts[index] = await fileText(input, input.files[index], loaders);
      }
    };
    await Promise.all(Array.from({ length: Math.min(EXPORT_PARALLELISM, input.files.length) }, worker));
  }
  const kept = texts.filter((entry) => entry.text.trim() !== '');
  if (kept.length === 0) return { ...EMPTY_RESULT };
  const side = (sha: string | null | undefined) => (sha && sha.trim() ? sha : 'worktree');
  const head = [`# Ostrel commit diff`, `# Range: ${side(input.oldSha)}..${side(input.newSha)}`, `# Files: ${kept.length}`, ''].join('\n');
  return {
    text: `${head}\n${kept.map((entry) => (entry.verbatim ? entry.text.slice(0, -1) : entry.text.trimEnd())).join('\n\n')}\n`,
    includedFiles: kept.length,
    semanticFiles: kept.filter((entry) => entry.kind === 'semantic').length,
    fallbackFiles: kept.filter((entry) => entry.kind === 'fallback').length,
  };
}

export interface RangeInput {
  repoId: string;
  oldSha: string;
  newSha: string;
  diffKind: DiffKind;
}

export interface CommitFilesInput {
  repoId: string;
  commitSha: string;
  /** The commit the changes are taken against; none for the commit's own parent. */
  baseCommitSha?: string | null;
  /** The files already in hand, from the first; the rest are asked from where they end. */
  loaded?: FileChange[];
  /** How many files the commit has, when known. */
  total?: number;
}

/** Every changed file of a commit, a page at a time as the application hands them out. */
export async function listCommitFiles(input: CommitFilesInput, loaders: ExportLoaders = pageLoaders): Promise<FileChange[]> {
  const files: FileChange[] = [...(input.loaded ?? [])];
  let total = input.total;
  while (total === undefined || files.length < total) {
    const reply = await loaders.call<{ files?: Array<Record<string, unknown>>; filesTotal?: number }>('rpc_commit_details', {
      repoId: input.repoId,
      commitSha: input.commitSha,
      baseCommitSha: input.baseCommitSha ?? undefined,
      filesOffset: files.length,
    });
    const page = (reply?.files ?? []).map(fileChangeFromCommit);
    files.push(...page);
    total = reply?.filesTotal ?? 0;
    if (page.length === 0) break;
  }
  return files;
}

export async function buildCommitDiffTextForRange(input: RangeInput, loaders: ExportLoaders = pageLoaders): Promise<CommitDiffResult> {
  const files = await listCommitFiles({ repoId: input.repoId, commitSha: input.newSha, baseCommitSha: input.oldSha }, loaders);
  return buildCommitDiffText({ ...input, files }, loaders);
}

export async function copyCommitDiffForRange(
  input: RangeInput,
  loaders: ExportLoaders = pageLoaders,
  writeText: (text: string) => Promise<void> = (text) => navigator.clipboard.writeText(text),
): Promise<CommitDiffResult> {
  const result = await buildCommitDiffTextForRange(input, loaders);
  if (result.text.trim()) await writeText(result.text);
  return result;
}

export interface DiffSidesInput {
  entry: Pick<HistoryEntry, 'id' | 'parents' | 'isWip'> | undefined;
  compareEntry?: Pick<HistoryEntry, 'id' | 'isWip'> | undefined;
  chosenParent?: string | null;
}

export interface DiffSides {
  rangeMode: boolean;
  /** The parent the diff is taken against for a merge commit. */
  mergeParent?: string;
  /** What the details store is asked to diff against. */
  detailsBase?: string;
  oldSha?: string;
  newSha?: string;
}

/** The two sides of the inspector's diffs: a range, a merge parent, "HEAD" for uncommitted changes, the empty tree for a root. */
export function commitDiffSides({ entry, compareEntry, chosenParent }: DiffSidesInput): DiffSides {
  if (!entry) return { rangeMode: false };
  const rangeMode = !!compareEntry && compareEntry.id !== entry.id && !entry.isWip && !compareEntry.isWip;
  const parents = entry.isWip ? [] : entry.parents;
  const mergeParent = parents.length > 1 ? (chosenParent && parents.includes(chosenParent) ? chosenParent : parents[0]) : undefined;
  const detailsBase = rangeMode ? compareEntry!.id : mergeParent;
  let oldSha: string;
  if (rangeMode) oldSha = compareEntry!.id;
  else if (entry.isWip) oldSha = 'HEAD';
  else oldSha = mergeParent ?? parents[0] ?? EMPTY_TREE_ID;
  return { rangeMode, mergeParent, detailsBase, oldSha, newSha: entry.isWip ? undefined : entry.id };
}
