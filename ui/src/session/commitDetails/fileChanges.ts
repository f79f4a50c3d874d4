// A changed file as the inspector lists it, from a commit's reply or from a status record.
import type { ChangeRecord } from '../status/changeRecords';
import type { FileChange, FileStatus } from './commitDetailsTypes';

const STATUS_LETTERS: Record<string, FileStatus> = { added: 'A', deleted: 'D', renamed: 'R', untracked: 'U' };
export const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export function fileChangeFromCommit(raw: Record<string, unknown>): FileChange {
  const status = STATUS_LETTERS[String(raw.status ?? '').toLowerCase()] ?? 'M';
  const change: FileChange = {
    path: String(raw.path ?? ''),
    status,
    additions: num(raw.additions),
    deletions: num(raw.deletions),
    binary: raw.binary === true,
  };
  if (typeof raw.fromPath === 'string' && raw.fromPath) change.fromPath = raw.fromPath;
  return change;
}

export function fileChangeFromStatus(record: ChangeRecord): FileChange {
  const status: FileStatus = record.change === 1 ? (record.tracked === false ? 'U' : 'A') : record.change === 3 ? 'D' : record.change === 4 ? 'R' : 'M';
  const change: FileChange = { path: record.path, status, additions: record.additions ?? 0, deletions: record.deletions ?? 0, binary: record.binary === true };
  if (status === 'R' && record.fromPath) change.fromPath = record.fromPath;
  return change;
}
