// The commit menu: checkout, copy, branch and tag creation, compare base, graph style and the
// history-changing actions for one commit, and the batch menu for a multi-selection. Shift held
// shows the advanced variants. Every text from the repository renders as text.
import { useIntl } from 'react-intl';
import { WIP_NODE_ID } from '../../session/history/historyEntries';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useRepo } from '../../session/pageSession';
import { batchCommits, isAlreadyCheckedOut } from '../../rewrite';
import type { RestorePoint } from '../../session/tabs/repoTabs';
import { useCommitContextMenu } from './commitMenuStore';
import { CommitMenuDialogs, useCommitMenuDialogs } from './CommitMenuDialogs';
import { MENU_WIDTH, useCommitMenuFrame } from './useCommitMenuFrame';
import type { CommitMenuContext } from './commitMenuCommands';
import { BatchCommitMenu } from './BatchCommitMenu';
import { SingleCommitMenu } from './SingleCommitMenu';

export function CommitContextMenu() {
  const intl = useIntl();
  const t = intl.formatMessage;
  const { isOpen, position, targetCommit, closeMenu } = useCommitContextMenu();
  const selectedCommitIds = useHistory((s) => s.selectedCommitIds);
  const entries = useHistory((s) => s.entries);
  const compareBase = useHistory((s) => s.compareBaseCommitId);
  const graphStyle = useLayoutStore((s) => s.graphStyle);
  const { menuRef, place, advanced } = useCommitMenuFrame(isOpen, position, closeMenu);
  const menuDialogs = useCommitMenuDialogs();
  const head = useRepo((s) => s.head);
  const restorePoint = useRepo((s) => s.rebaseCheckpoint) as RestorePoint | null;

  const dialogs = <CommitMenuDialogs dialogs={menuDialogs} />;
  if (!isOpen || !targetCommit) return dialogs;
  const context: CommitMenuContext = { t, repoId: useRepo.getState().repoId, dialogs: menuDialogs, closeMenu };
  const batch = batchCommits(targetCommit, selectedCommitIds, entries);
  return (
    <>
      <div
        ref={menuRef}
        role="menu"
        aria-label={t({ id: 'commitContext.aria.actionsFor', defaultMessage: 'Actions for commit {commit}' }, { commit: targetCommit.id.slice(0, 7) })}
        data-testid="commit-menu"
        className="fixed z-50 overflow-y-auto rounded-lg border border-border bg-surface p-1 text-xs text-text shadow-lg"
        style={{ left: place.left, top: place.top, width: MENU_WIDTH, maxHeight: 'calc(100vh - 1rem)' }}
      >
        {batch.length >= 2 ? (
          <BatchCommitMenu context={context} batch={batch} />
        ) : (
          <SingleCommitMenu
            context={context}
            target={targetCommit}
            isWip={targetCommit.id === WIP_NODE_ID}
            advanced={advanced}
            checkedOut={isAlreadyCheckedOut(targetCommit, head)}
            graphStyle={graphStyle}
            compareBase={compareBase}
            hasRestorePoint={Boolean(restorePoint)}
          />
        )}
      </div>
      {dialogs}
    </>
  );
}
