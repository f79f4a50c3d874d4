// A commit's (or a range's) diff as one patch text for the clipboard. Per-file diffs run at most
// four at a time; the text keeps file order whatever order the replies arrive in.
import { callCommand } from '../bridge/bridge';
import { loadSemanticDiff as pageSemanticLoader, loadTextDiff as pageTextLoader } from '../diff/diffRequests';
import type { DiffRequest } from '../diff/diffRequests';
import { semanticHunksToPatch, textHunksToPatch } from '../diff/diffLines';
import type { SemanticHunk, TextHunk } from '../diff/diffLines';
import type { HistoryEntry } from '../history/historyEntries';
import { fileChangeFromCommit } from '../inspector/commitDetailsStore';

export const EMPTY_TREE_ID = '4b825dc642cb6eb9a060e54bf8d69288fbee4904';
export const EXPORT_PARALLELISM = 4;

export type DiffKind = 'standard' | 'semantic';

export interface ExportFile {
  path: string;
  status: string;
  additions: number;
  deletions: number;
  binary: boolean;
}

export interface CommitDiffResult {
  text: string;
  includedFiles: number;
  semanticFiles: number;
  fallbackFiles: number;
}

export interface ExportLoaders {
  loadTextDiff: (request: DiffRequest) => Promise<{ hunks?: TextHunk[] } | null | undefined>;
  loadSemanticDiff: (request: DiffRequest) => Promise<{ fallback_to_text?: boolean; hunks?: SemanticHunk[] } | null | undefined>;
  call: <T>(command: string, args: Record<string, unknown>) => Promise<T>;
}

const pageLoaders: ExportLoaders = {
  loadTextDiff: (request) => pageTextLoader(request),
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

// After a "diff --git" line git reads an added or deleted file only from its mode line; without one
// it would apply a deletion as a file renamed to "dev/null". The mode is not known here: git takes
// 100644 for an executable file with a warning only.
function fileHeader(label: string, file: ExportFile): string {
  return [
    `# ${label}`,
    `diff --git a/${file.path} b/${file.path}`,
    ...(file.status === 'A' ? ['new file mode 100644'] : file.status === 'D' ? ['deleted file mode 100644'] : []),
    `--- ${file.status === 'A' ? '/dev/null' : `a/${file.path}`}`,
    `+++ ${file.status === 'D' ? '/dev/null' : `b/${file.path}`}`,
  ].join('\n');
}

interface FileText {
  text: string;
  kind: 'semantic' | 'fallback' | 'standard';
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
      return { text: body ? `${fileHeader('Semantic diff', file)}\n${body}\n` : '', kind: 'semantic' };
    }
  }
  const fallbackKind = semantic ? 'fallback' : 'standard';
  if (file.binary) {
    return { text: `${fileHeader(semantic ? 'Standard diff fallback' : 'Standard diff', file)}\nBinary files differ\n`, kind: fallbackKind };
  }
  const label = semantic ? 'Standard diff fallback' : 'Standard diff';
  const body = textHunksToPatch(await loaders.loadTextDiff(request)).trim();
  const text = body ? `${fileHeader(label, file)}\n${body}\n` : `${fileHeader(label, file)}\n# No textual hunks were returned for this file.\n`;
  return { text, kind: fallbackKind };
}

export async function buildCommitDiffText(input: CommitDiffInput, loaders: ExportLoaders = pageLoaders): Promise<CommitDiffResult> {
  if (input.files.length === 0) return { ...EMPTY_RESULT };
  const texts: FileText[] = new Array(input.files.length);
  let next = 0;
  const worker = async () => {
    while (next < input.files.length) {
      const index = next++;
      texts[index] = await fileText(input, input.files[index], loaders);
    }
  };
  await Promise.all(Array.from({ length: Math.min(EXPORT_PARALLELISM, input.files.length) }, worker));
  const kept = texts.filter((entry) => entry.text.trim() !== '');
  if (kept.length === 0) return { ...EMPTY_RESULT };
  const side = (sha: string | null | undefined) => (sha && sha.trim() ? sha : 'worktree');
  const head = [`# Ostrel commit diff`, `# Range: ${side(input.oldSha)}..${side(input.newSha)}`, `# Files: ${kept.length}`, ''].join('\n');
  return {
    text: `${head}\n${kept.map((entry) => entry.text.trimEnd()).join('\n\n')}\n`,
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

export async function buildCommitDiffTextForRange(input: RangeInput, loaders: ExportLoaders = pageLoaders): Promise<CommitDiffResult> {
  const reply = await loaders.call<{ files?: Array<Record<string, unknown>> }>('rpc_commit_details', {
    repoId: input.repoId,
    commitSha: input.newSha,
    baseCommitSha: input.oldSha,
  });
  const files = (reply?.files ?? []).map(fileChangeFromCommit);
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
