// What the stash inspector shows of a stash: its message, author, time and every file it changed
// against its base. The core answers a huge stash's files in windows; all of them are gathered.
import type { CommandArgs } from '../../bridge/commands';

export interface StashFile {
  path: string;
  status: string;
  binary: boolean;
  additions: number;
  deletions: number;
}

export interface StashDetails {
  message: string;
  author: string;
  timestamp: number;
  files: StashFile[];
}

type Call = (command: 'rpc_commit_details', args: CommandArgs<'rpc_commit_details'>) => Promise<unknown>;

const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

function readFiles(raw: Record<string, unknown>): StashFile[] {
  const files = Array.isArray(raw.files) ? (raw.files as Record<string, unknown>[]) : [];
  return files.map((file) => ({
    path: String(file.path ?? ''),
    status: String(file.status ?? 'modified'),
    binary: file.binary === true,
    additions: count(file.additions),
    deletions: count(file.deletions),
  }));
}

/** The stash's details with every window of its files; `onWindow` sees the list as it grows. */
export async function readStashDetails(call: Call, repoId: string, stash: string, onWindow?: (partial: StashDetails) => void): Promise<StashDetails> {
  const ask = async (filesOffset: number) =>
    (await call('rpc_commit_details', {
      repoId,
      commitSha: stash,
      baseCommitSha: `${stash}^1`,
      ...(filesOffset ? { filesOffset } : {}),
    })) as Record<string, unknown> | null;
  const raw = (await ask(0)) ?? {};
  const details: StashDetails = {
    message: String(raw.message ?? ''),
    author: String(raw.author ?? ''),
    timestamp: count(raw.timestamp),
    files: readFiles(raw),
  };
  let total = count(raw.filesTotal);
  while (details.files.length < total) {
    onWindow?.({ ...details });
    const next = (await ask(details.files.length)) ?? {};
    const window = readFiles(next);
    // A stash that shrank meanwhile (or an answer without files) ends the list where it is.
    if (window.length === 0) break;
    details.files = [...details.files, ...window];
    total = count(next.filesTotal);
  }
  return details;
}
