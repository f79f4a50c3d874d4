// Saved sparse profiles: the application's record is the reference, web storage keeps a copy for
// when it cannot answer. Saves and deletes the application has not confirmed are kept in their
// own record, sent again on the next successful load and merged over the application's list, so
// an offline save is not lost and a failed delete does not come back.
import { readStored, writeStored } from '../../shared/storage';

export interface SparseProfile {
  name: string;
  include: string[];
  exclude: string[];
  cone: boolean;
}

export type UnconfirmedChange = { kind: 'save'; profile: SparseProfile } | { kind: 'delete'; name: string };

export const profilesKey = (repoId: string) => `ostrel.sparseProfiles.${repoId}`;
export const unconfirmedKey = (repoId: string) => `ostrel.sparseProfilesUnconfirmed.${repoId}`;

const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === 'string') : []);

export function readProfile(raw: unknown): SparseProfile | undefined {
  if (typeof raw !== 'object' || raw === null) return undefined;
  const record = raw as Record<string, unknown>;
  if (typeof record.name !== 'string') return undefined;
  return { name: record.name, include: texts(record.include), exclude: texts(record.exclude), cone: record.cone !== false };
}

function readJson(key: string): unknown {
  const text = readStored(key);
  if (!text) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export function readProfileList(raw: unknown): SparseProfile[] {
  return Array.isArray(raw) ? raw.map(readProfile).filter((entry): entry is SparseProfile => !!entry) : [];
}

export const readStoredProfiles = (repoId: string) => readProfileList(readJson(profilesKey(repoId)));
export const writeStoredProfiles = (repoId: string, profiles: SparseProfile[]) => writeStored(profilesKey(repoId), JSON.stringify(profiles));

export function readUnconfirmed(repoId: string): UnconfirmedChange[] {
  const raw = readJson(unconfirmedKey(repoId));
  if (!Array.isArray(raw)) return [];
  const changes: UnconfirmedChange[] = [];
  for (const entry of raw) {
    const record = (entry ?? {}) as Record<string, unknown>;
    if (record.kind === 'delete' && typeof record.name === 'string') changes.push({ kind: 'delete', name: record.name });
    const profile = record.kind === 'save' ? readProfile(record.profile) : undefined;
    if (profile) changes.push({ kind: 'save', profile });
  }
  return changes;
}

export const writeUnconfirmed = (repoId: string, changes: UnconfirmedChange[]) => writeStored(unconfirmedKey(repoId), JSON.stringify(changes));

const changeName = (change: UnconfirmedChange) => (change.kind === 'save' ? change.profile.name : change.name);

/** The latest change per name wins: a newer save or delete replaces an older unconfirmed one. */
export function withChange(changes: UnconfirmedChange[], change: UnconfirmedChange): UnconfirmedChange[] {
  return [...changes.filter((entry) => changeName(entry) !== changeName(change)), change];
}

export function withoutChange(changes: UnconfirmedChange[], change: UnconfirmedChange): UnconfirmedChange[] {
  const text = JSON.stringify(change);
  return changes.filter((entry) => JSON.stringify(entry) !== text);
}

/** A profile list with the changes applied in order: a save replaces the profile of its name at the end. */
export function applyChanges(profiles: SparseProfile[], changes: UnconfirmedChange[]): SparseProfile[] {
  let list = profiles;
  for (const change of changes) {
    list = list.filter((profile) => profile.name !== changeName(change));
    if (change.kind === 'save') list = [...list, change.profile];
  }
  return list;
}
