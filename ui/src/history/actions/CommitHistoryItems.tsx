// The commit menu's Inspect and Modify sections: the message, the compare base, merging, rebasing,
// the last restore point, the picks and the resets, and the footer that says what Shift changes.
import type { CommitCommands, SingleCommitMenuProps } from './commitMenuCommands';
import { COMMIT_MENU_MESSAGES, pickEntries } from './commitMenuEntries';
import { MenuItem, MenuSection } from './CommitMenuItems';

export function CommitHistoryItems({
  context,
  target,
  advanced,
  compareBase,
  hasRestorePoint,
  commands,
}: SingleCommitMenuProps & { commands: CommitCommands }) {
  const { t } = context;
  const isBase = compareBase === target.id;
  return (
    <>
      <MenuSection title={t({ id: 'commitContext.section.inspect', defaultMessage: 'Inspect' })} />
      <MenuItem label={t({ id: 'commitContext.menu.copyCommitMessage', defaultMessage: 'Copy commit message' })} onSelect={commands.copyMessage} />
      {isBase ? (
        <MenuItem label={t({ id: 'commitContext.menu.clearCompareBase', defaultMessage: 'Clear compare base' })} onSelect={commands.clearCompareBase} />
      ) : (
        <MenuItem label={t(COMMIT_MENU_MESSAGES.setCompareBase)} onSelect={commands.setCompareBase} testId="menu-set-base" />
      )}
      {compareBase && !isBase ? (
        <MenuItem
          label={t({ id: 'commitContext.menu.compareBaseThisCommit', defaultMessage: 'Compare base -> this commit' })}
          onSelect={commands.compareWithBase}
        />
      ) : null}
      <MenuSection title={t({ id: 'commitContext.section.modify', defaultMessage: 'Modify' })} />
      <MenuItem
        label={t({ id: 'commitContext.menu.mergeIntoCurrent', defaultMessage: 'Merge into current branch...' })}
        onSelect={commands.merge}
        testId="menu-merge"
      />
      <MenuItem
        label={t({ id: 'commitContext.menu.rebaseOntoCommit', defaultMessage: 'Rebase current branch onto this commit' })}
        onSelect={commands.rebase}
        testId="menu-rebase"
      />
      <MenuItem
        label={t({ id: 'commitContext.menu.interactiveRebaseFromCommit', defaultMessage: 'Interactive rebase from this commit...' })}
        onSelect={commands.interactiveRebase}
        testId="menu-interactive-rebase"
      />
      {hasRestorePoint ? <MenuItem label={t(COMMIT_MENU_MESSAGES.lastRestorePoint)} onSelect={commands.openRestorePoint} testId="menu-restore-point" /> : null}
      {pickEntries(advanced).map((entry) => (
        <MenuItem key={entry.testId} label={t(entry.label)} onSelect={commands.pick(entry.kind, entry.needsRepository)} testId={entry.testId} />
      ))}
      <p className="border-t border-border px-2 pt-1 text-[10px] text-text-muted" data-testid="menu-footer">
        {advanced
          ? t({ id: 'commitContext.footer.advancedEnabled', defaultMessage: 'Advanced options enabled' })
          : t({ id: 'commitContext.footer.holdShift', defaultMessage: 'Hold Shift for advanced options' })}
      </p>
    </>
  );
}
