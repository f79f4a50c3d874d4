// Safety context of a commit: restore points, rescue references and merges. The badges decorate
// history rows and the inspector's safety card.
import type { HistoryEntry } from '../../session/history/historyEntries';
import { formatMessage } from '../../shared/messages';

export type SafetyTone = 'restore' | 'recovery' | 'merge';

export interface SafetyBadge {
  id: string;
  label: string;
  title: string;
  tone: SafetyTone;
}

const RESCUE_REFERENCE = /(?:^|[/_-])(?:rescue|recovery|recover|reflog)(?:[/_-]|$)/i;

const isRestoreReference = (ref: string) => ref.startsWith('refs/ostrel/') || ref.includes('/ostrel/checkpoints/');

export function commitSafetyBadges(entry: Pick<HistoryEntry, 'id' | 'refs' | 'parents' | 'isMerge'>): SafetyBadge[] {
  const badges: SafetyBadge[] = [];
  const refs = entry.refs ?? [];
  if (refs.some(isRestoreReference)) {
    badges.push({
      id: `${entry.id}:restore`,
      label: formatMessage({ id: 'commitSafety.restore.label', defaultMessage: 'Restore' }),
      title: formatMessage({
        id: 'commitSafety.restore.title',
        defaultMessage: 'Quarn restore point reference. Open the restore point flow for before/after and undo/redo when available.',
      }),
      tone: 'restore',
    });
  }
  if (refs.some((ref) => RESCUE_REFERENCE.test(ref))) {
    badges.push({
      id: `${entry.id}:recovery`,
      label: formatMessage({ id: 'commitSafety.rescue.label', defaultMessage: 'Rescue' }),
      title: formatMessage({
        id: 'commitSafety.rescue.title',
        defaultMessage: 'Recovery or rescue reference. This commit may be useful for restoring local work.',
      }),
      tone: 'recovery',
    });
  }
  if (entry.isMerge || (entry.parents ?? []).length > 1) {
    badges.push({
      id: `${entry.id}:merge`,
      label: formatMessage({ id: 'commitSafety.merge.label', defaultMessage: 'Merge' }),
      title: formatMessage({
        id: 'commitSafety.merge.title',
        defaultMessage: 'Merge commit. Inspect parents and conflict history before rewriting or reverting.',
      }),
      tone: 'merge',
    });
  }
  return badges;
}
