// The hygiene dialog offered by itself after an ordinary open comes up once per repository: the
// repositories it has come up for are remembered, so reopening one does not bring it back.
import { normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import { readStored, writeStored } from '../../shared/storage';

export const HYGIENE_OFFERED_STORAGE_KEY = 'ostrel-repo-hygiene-offered';

function readOffered(): string[] {
  try {
    const parsed: unknown = JSON.parse(readStored(HYGIENE_OFFERED_STORAGE_KEY) ?? '[]');
    return Array.isArray(parsed) ? parsed.filter((entry): entry is string => typeof entry === 'string') : [];
  } catch {
    return [];
  }
}

/** True the first time for a repository path (and records it), false ever after. */
export function takeHygieneOffer(path: string): boolean {
  const key = normalizeRepoPathKey(path);
  const offered = readOffered();
  if (offered.includes(key)) return false;
  writeStored(HYGIENE_OFFERED_STORAGE_KEY, JSON.stringify([...offered, key]));
  return true;
}
