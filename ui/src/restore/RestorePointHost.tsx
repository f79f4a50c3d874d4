// Opens the restore point dialog for a tab whose recovery signal was chosen, once that tab is the
// active one and shows the open repository. The dialog closes when another tab becomes active or
// the tab is removed.
import { useEffect, useRef } from 'react';
import { useHistory } from '../session/history/historyStore';
import { isActionHandled } from '../shared/recovery/handled';
import { normalizeRepoPathKey } from '../shared/repoPaths/pathKey';
import { useRepo } from '../session/pageSession';
import { useTabRecovery } from '../session/tabs/tabRecovery';
import { getRecoveryTimeline, useRecoveryTimeline, useRepoTabs, type RestorePoint } from '../session/tabs/repoTabs';
import { RestorePointDialog } from './RestorePointDialog';
import { logFailure } from '../shared/notices/failures';

export default function RestorePointHost() {
  const requestedTabId = useTabRecovery((state) => state.requestedTabId);
  const clear = useTabRecovery((state) => state.clear);
  const tab = useRepoTabs((state) => state.tabs.find((entry) => entry.id === requestedTabId));
  const activeTabId = useRepoTabs((state) => state.activeTabId);
  const signal = useRepoTabs((state) => (requestedTabId ? state.tabSignals[requestedTabId] : undefined));
  const repoId = useRepo((state) => state.repoId);
  const repoPath = useRepo((state) => state.path);
  const sessionPoint = useRepo((state) => state.rebaseCheckpoint) as RestorePoint | null;
  const byPath = useRecoveryTimeline((state) => state.checkpointsByRepoPath);
  const timeline = repoPath ? getRecoveryTimeline({ checkpointsByRepoPath: byPath }, repoPath) : [];
  const loadedFor = useRef<string | null>(null);

  const ready = !!tab && tab.id === activeTabId && !!repoId && normalizeRepoPathKey(tab.path) === normalizeRepoPathKey(repoPath);
  const point = ready ? (sessionPoint ?? timeline[0] ?? null) : null;

  useEffect(() => {
    if (!requestedTabId) return;
    // The remembered tab went away, or the user moved to another tab after it was shown.
    if (!tab) clear();
  }, [requestedTabId, tab, clear]);

  const wasActive = useRef(false);
  useEffect(() => {
    if (!requestedTabId) {
      wasActive.current = false;
      return;
    }
    if (activeTabId === requestedTabId) wasActive.current = true;
    else if (wasActive.current) clear();
  }, [requestedTabId, activeTabId, clear]);

  useEffect(() => {
    if (!ready || point || !repoId || !signal?.checkpointAvailable) return;
    if (loadedFor.current === repoId) return;
    loadedFor.current = repoId;
    useRepo.getState().loadRebaseCheckpoint().catch(logFailure('Reading the restore point failed'));
  }, [ready, point, repoId, signal?.checkpointAvailable]);

  if (!requestedTabId || !point) return null;

  const onCompare = (checkpoint: RestorePoint) => {
    const history = useHistory.getState();
    if (typeof checkpoint.before_commit === 'string') history.setCompareBase(checkpoint.before_commit);
    if (typeof checkpoint.after_commit === 'string') {
      history.selectCommit(checkpoint.after_commit);
      history.requestRevealCommit(checkpoint.after_commit);
    }
    clear();
  };
  const run = (direction: 'undo' | 'redo') => () =>
    (direction === 'undo' ? useRepo.getState().undoLatestRebase() : useRepo.getState().redoLatestRebase()).catch((error) => {
      if (!isActionHandled(error)) console.error(error);
    });

  return (
    <RestorePointDialog
      isOpen
      checkpoint={point}
      recentCheckpoints={timeline}
      onClose={clear}
      onCompare={onCompare}
      onUndo={run('undo')}
      onRedo={run('redo')}
    />
  );
}
