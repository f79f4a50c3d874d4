// The toolbar's sync actions: fetch, pull, the push split button and the history scope.
import { ArrowDown, ArrowUp, ChevronDown, RefreshCw } from 'lucide-react';
import { useHistory } from '../../session/history/historyStore';
import { LtrData } from '../../shared/DataText';
import { useSync } from '../../remote';
import { BADGE, BUTTON, type RepoToolbarModel } from './useRepoToolbar';

export function ToolbarSyncGroup({ tb }: { tb: RepoToolbarModel }) {
  const { t, fetchTitle, busy, run, repoId, pullTitle, setRebase, setDialog, state, pushTitle, pressPush, pushLabel, revision, head } = tb;
  return (
    <>
      <button
        type="button"
        className={BUTTON}
        title={fetchTitle}
        disabled={!repoId || busy}
        onClick={() => void run(t('repoToolbar.action.fetch', 'Fetch'), () => useSync.getState().fetch(repoId))}
      >
        <RefreshCw size={13} className={busy ? 'animate-spin' : ''} />
        {t('repoToolbar.action.fetch', 'Fetch')}
      </button>
      <button
        type="button"
        className={BUTTON}
        title={pullTitle}
        disabled={!state.canPull || busy}
        onClick={() => {
          setRebase(false);
          setDialog('pull');
        }}
      >
        <ArrowDown size={13} />
        {t('repoToolbar.action.pull', 'Pull')}
        {state.behind > 0 ? (
          <LtrData data-testid="pull-badge" className={BADGE}>
            {state.behind}
          </LtrData>
        ) : null}
      </button>
      <span role="group" aria-label={t('repoToolbar.pushSplit.ariaLabel', 'Push actions')} className="inline-flex">
        <button type="button" className={`${BUTTON} rounded-e-none`} title={pushTitle} disabled={!state.canPush || busy} onClick={pressPush}>
          <ArrowUp size={13} />
          {pushLabel}
          {state.ahead > 0 ? (
            <LtrData data-testid="push-badge" className={BADGE}>
              {state.ahead}
            </LtrData>
          ) : null}
        </button>
        <button
          type="button"
          className={`${BUTTON} rounded-s-none border-s-0`}
          aria-label={t('repoToolbar.pushOptions.title', 'Open push options for remote, branch, tags, upstream and force-with-lease.')}
          title={state.canPush ? t('repoToolbar.pushOptions.title', 'Open push options for remote, branch, tags, upstream and force-with-lease.') : pushTitle}
          disabled={!state.canPush || busy}
          onClick={() => setDialog('push')}
        >
          <ChevronDown size={12} />
        </button>
      </span>
      <button
        type="button"
        className={`${BUTTON} ${revision === 'ALL' ? 'bg-accent/15' : ''}`}
        aria-pressed={revision === 'ALL'}
        disabled={!repoId}
        onClick={() => void useHistory.getState().setRevision(revision === 'ALL' ? (head ?? 'HEAD') : 'ALL')}
      >
        {revision === 'ALL' ? t('repoToolbar.action.onlyCurrent', 'Only Current') : t('repoToolbar.action.showAll', 'Show All')}
      </button>
    </>
  );
}
