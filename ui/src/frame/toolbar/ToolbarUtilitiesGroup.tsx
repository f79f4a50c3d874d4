// The toolbar's utilities: the workspace presentation, stash, terminal, file browser and the sync guide.
import { Archive, FolderOpen, Info, Terminal } from 'lucide-react';
import { BUTTON, type RepoToolbarModel } from './useRepoToolbar';

export function ToolbarUtilitiesGroup({ tb }: { tb: RepoToolbarModel }) {
  const { t, clean, layout, repoId, state, setDialog, repoPath, open, showHelp } = tb;
  return (
    <>
      <button
        type="button"
        className={BUTTON}
        title={
          clean
            ? t('repoToolbar.workspacePresentation.title.clean', 'Switch to the guided workspace with hints.')
            : t('repoToolbar.workspacePresentation.title.guided', 'Switch to the clean workspace without hints.')
        }
        onClick={() => layout.setWorkspacePresentationMode(clean ? 'guided' : 'clean')}
      >
        {clean ? t('repoToolbar.action.guided', 'Guided') : t('repoToolbar.action.clean', 'Clean')}
      </button>
      <button type="button" className={BUTTON} disabled={!repoId || !state.dirty} onClick={() => setDialog('stash')}>
        <Archive size={13} />
        {t('repoToolbar.action.stash', 'Stash')}
      </button>
      <button
        type="button"
        className={BUTTON}
        title={t('repoToolbar.terminal.title', 'Open Terminal')}
        disabled={!repoPath}
        onClick={() => void open('rpc_open_terminal')}
      >
        <Terminal size={13} />
        {t('repoToolbar.action.terminal', 'Terminal')}
      </button>
      <button
        type="button"
        className={BUTTON}
        title={t('repoToolbar.explorer.title', 'Open in Explorer')}
        disabled={!repoPath}
        onClick={() => void open('rpc_open_path')}
      >
        <FolderOpen size={13} />
        {t('repoToolbar.action.explorer', 'Explorer')}
      </button>
      {!showHelp && !clean ? (
        <button
          type="button"
          className="rounded-full border border-border p-1"
          aria-label={t('repoToolbar.syncGuide.show', 'Show sync guide')}
          onClick={() => layout.setToolbarShowHelp(true)}
        >
          <Info size={13} />
        </button>
      ) : null}
    </>
  );
}
