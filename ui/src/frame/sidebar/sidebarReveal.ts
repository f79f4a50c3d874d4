// A sidebar click shows the ref's commit in the history, reading pages until it is found.
import { sendCommand } from '../../bridge/commands';
import { revealRefInHistory } from '../../refs';
import { useHistory } from '../../session/history/historyStore';
import { M, toast, type Format } from './gitSidebarMessages';

export async function revealInHistory(repoId: string | null, f: Format, ref: string | undefined, target?: string) {
  if (!repoId) return;
  const history = useHistory.getState();
  const outcome = await revealRefInHistory(ref, target, {
    repoId,
    entries: () => useHistory.getState().entries,
    historyRepoId: () => useHistory.getState().repoId,
    currentRevision: () => useHistory.getState().currentRevision,
    subscribe: (id, revision) => history.subscribe(id, revision),
    jumpToDate: (seconds) => useHistory.getState().jumpToDate(seconds),
    requestRevealRef: (name, options) => useHistory.getState().requestRevealRef(name, options),
    fetchPage: (args) => sendCommand('rpc_history_fetch_page', { ...args }),
    loadMore: async () => {
      const before = useHistory.getState().entries.length;
      await useHistory.getState().loadMore();
      return useHistory.getState().entries.length > before;
    },
  });
  if (outcome.kind === 'missing') toast().show(f(M.refMissing), 'error', 5000);
  else if (outcome.kind === 'failed') toast().show(f(M.revealFailed, { ref: (ref ?? '').replace(/^refs\/(heads|remotes|tags)\//, '') }), 'info', 4000);
}
