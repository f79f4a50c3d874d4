// Actions the user dismissed, remembered per repository under both its path key and its id, so a
// dismissal survives reopening the repository under another id or another path spelling.
import { readStored, writeStored } from '../../shared/storage';

export const DISMISSED_STORAGE_KEY = 'ostrel-proposed-actions-dismissed-v1';

export interface ProposedAction {
  name: string;
  run: string;
  description?: string;
  category?: string;
  severity?: string;
  primaryLabel?: string;
  guideOnly?: boolean;
}

export type DismissedRecord = Record<string, string[]>;

export function actionFingerprint(action: ProposedAction): string {
  return JSON.stringify([action.category ?? '', action.name, action.run, action.severity ?? '', action.guideOnly === true]);
}

export function dismissalKeys(repoId: string, pathKey: string | null): string[] {
  return pathKey ? [`path:${pathKey}`, `repo:${repoId}`] : [`repo:${repoId}`];
}

export function readDismissed(): DismissedRecord {
  const text = readStored(DISMISSED_STORAGE_KEY);
  if (!text) return {};
  try {
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return {};
    const record: DismissedRecord = {};
    for (const [key, value] of Object.entries(parsed)) {
      if (Array.isArray(value) && value.every((entry) => typeof entry === 'string')) record[key] = value;
    }
    return record;
  } catch {
    return {};
  }
}

export function addDismissed(record: DismissedRecord, keys: string[], fingerprints: string[]): DismissedRecord {
  const next = { ...record };
  for (const key of keys) next[key] = [...new Set([...(next[key] ?? []), ...fingerprints])];
  return next;
}

export function withoutDismissed(actions: ProposedAction[], record: DismissedRecord, keys: string[]): ProposedAction[] {
  const hidden = new Set(keys.flatMap((key) => record[key] ?? []));
  return actions.filter((action) => !hidden.has(actionFingerprint(action)));
}

export function writeDismissed(record: DismissedRecord): void {
  writeStored(DISMISSED_STORAGE_KEY, JSON.stringify(record));
}
