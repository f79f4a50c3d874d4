// The stored per-repository history workspace: scope, selected commit and compare base, kept
// under "ostrel-history-workspace" and keyed by the repository's path key.
import { readStored, writeStored } from '../../shared/storage';
import { WIP_NODE_ID } from './historyEntries';

export const HISTORY_WORKSPACE_KEY = 'ostrel-history-workspace';

export interface StoredHistoryWorkspace {
  currentRevision?: string | null;
  selectedCommitId?: string | null;
  compareBaseCommitId?: string | null;
}

export interface HistoryWorkspaceRecord {
  version: 1;
  workspaces: Record<string, StoredHistoryWorkspace>;
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

/** An unreadable record counts as empty. */
export function parseHistoryWorkspaceRecord(text: string | null): HistoryWorkspaceRecord {
  if (!text) return { version: 1, workspaces: {} };
  try {
    const parsed = JSON.parse(text) as unknown;
    if (!isObject(parsed) || !isObject(parsed.workspaces)) return { version: 1, workspaces: {} };
    const workspaces: Record<string, StoredHistoryWorkspace> = {};
    for (const [key, value] of Object.entries(parsed.workspaces)) {
      if (isObject(value)) workspaces[key] = value as StoredHistoryWorkspace;
    }
    return { version: 1, workspaces };
  } catch {
    return { version: 1, workspaces: {} };
  }
}

export function readHistoryWorkspaceRecord(storage?: Storage): HistoryWorkspaceRecord {
  return parseHistoryWorkspaceRecord(readStored(HISTORY_WORKSPACE_KEY, storage));
}

const storable = (id: string | null | undefined) => (id && id !== WIP_NODE_ID ? id : null);

/** The record's text with one workspace replaced; uncommitted-changes ids are never stored. */
export function historyWorkspaceRecordText(
  record: HistoryWorkspaceRecord,
  pathKey: string,
  workspace: { currentRevision: string | null; selectedCommitId: string | null; compareBaseCommitId: string | null },
): string {
  const next: HistoryWorkspaceRecord = {
    version: 1,
    workspaces: {
      ...record.workspaces,
      [pathKey]: {
        currentRevision: workspace.currentRevision ?? null,
        selectedCommitId: storable(workspace.selectedCommitId),
        compareBaseCommitId: storable(workspace.compareBaseCommitId),
      },
    },
  };
  return JSON.stringify(next);
}

export function writeHistoryWorkspaceRecord(text: string, storage?: Storage): boolean {
  return writeStored(HISTORY_WORKSPACE_KEY, text, storage);
}
