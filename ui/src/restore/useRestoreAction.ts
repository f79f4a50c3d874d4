// Undo and redo from the dialog: the repository's latest restore point is read first, and the
// caller's command runs only when that is still the one shown and still allows the action.
import { useState } from 'react';
import { cleanErrorMessage } from '../shared/recovery/handled';
import { restorePointKey, type RestorePoint } from '../session/tabs/repoTabs';
import { freshness } from './restorePointModel';
import type { Notice } from './restorePointTexts';

export interface RestoreActionInput {
  checkpoint: RestorePoint;
  readLatest: () => Promise<RestorePoint | null>;
  onUndo(): unknown;
  onRedo(): unknown;
}

export function useRestoreAction({ checkpoint, readLatest, onUndo, onRedo }: RestoreActionInput) {
  // The restore point the repository reported when the user last asked to act, when it differs
  // from the one given: the user must see it before anything runs.
  const [fresh, setFresh] = useState<RestorePoint | null>(null);
  const [notice, setNotice] = useState<Notice | null>(null);
  const [busy, setBusy] = useState(false);
  // The given restore point wins once it names the same one (its flags may be newer).
  const point = fresh && restorePointKey(fresh) !== restorePointKey(checkpoint) ? fresh : checkpoint;

  async function act(which: 'undo' | 'redo') {
    if (busy) return;
    setBusy(true);
    setNotice(null);
    try {
      let latest: RestorePoint | null;
      try {
        latest = await readLatest();
      } catch (error) {
        setNotice({ kind: 'failed', message: cleanErrorMessage(error) });
        return;
      }
      const state = freshness(point, latest);
      if (state !== 'current' || !latest) {
        if (latest) setFresh(latest);
        setNotice({ kind: state === 'gone' ? 'gone' : 'newer' });
        return;
      }
      // Same restore point, but its state may have moved on (undone or redone elsewhere).
      if (which === 'undo' ? latest.can_undo !== true : latest.can_redo !== true) {
        setFresh(latest);
        setNotice({ kind: 'unavailable' });
        return;
      }
      await (which === 'undo' ? onUndo() : onRedo());
    } finally {
      setBusy(false);
    }
  }

  return { point, notice, busy, act };
}
