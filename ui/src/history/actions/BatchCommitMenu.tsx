// The menu for a multi-selection: batch cherry-pick and revert, a range comparison, the SHAs, and
// clearing the selection.
import type { HistoryEntry } from '../../session/history/historyEntries';
import { batchCommands, type CommitMenuContext } from './commitMenuCommands';
import { MenuItem } from './CommitMenuItems';

export function BatchCommitMenu({ context, batch }: { context: CommitMenuContext; batch: HistoryEntry[] }) {
  const { t } = context;
  const count = batch.length;
  const commands = batchCommands(context, batch);
  return (
    <>
      <p className="px-2 py-1 font-semibold">{t({ id: 'commitContext.batch.header', defaultMessage: '{count} commits selected' }, { count })}</p>
      <MenuItem
        label={t({ id: 'commitContext.batch.cherryPick', defaultMessage: 'Cherry-pick {count} commits' }, { count })}
        onSelect={commands.cherryPick}
        testId="menu-batch-cherry-pick"
      />
      <MenuItem
        label={t({ id: 'commitContext.batch.revert', defaultMessage: 'Revert {count} commits' }, { count })}
        onSelect={commands.revert}
        testId="menu-batch-revert"
      />
      <MenuItem label={t({ id: 'commitContext.batch.compare', defaultMessage: 'Compare oldest -> newest' })} onSelect={commands.compare} />
      <MenuItem label={t({ id: 'commitContext.batch.copyShas', defaultMessage: 'Copy {count} SHAs' }, { count })} onSelect={commands.copyShas} />
      <MenuItem label={t({ id: 'commitContext.batch.clear', defaultMessage: 'Clear selection' })} onSelect={commands.clear} />
    </>
  );
}
