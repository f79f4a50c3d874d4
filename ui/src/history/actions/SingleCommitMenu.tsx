// The menu for one commit: who and what it is, then checkout and branch, copy and create, the
// graph style, and what inspects or changes history. The uncommitted-changes row offers only what
// applies to it.
import { COMMIT_MENU_MESSAGES, checkoutTitle } from './commitMenuEntries';
import { commitCommands, type CommitCommands, type SingleCommitMenuProps } from './commitMenuCommands';
import { MenuItem, MenuSection } from './CommitMenuItems';
import { CommitHistoryItems } from './CommitHistoryItems';

export function SingleCommitMenu(props: SingleCommitMenuProps) {
  const { context, target, isWip, graphStyle, hasRestorePoint } = props;
  const { t } = context;
  const commands = commitCommands(context, target);
  return (
    <>
      <div className="border-b border-border px-2 pb-2">
        <p className="truncate font-semibold" dir="auto">
          {(target.author ?? '').split('<')[0].trim()}
        </p>
        <p className="truncate text-text-muted" dir="auto">
          <code className="font-mono">{target.id.slice(0, 7)}</code> {target.summary}
        </p>
      </div>
      {!isWip ? <CommitQuickActions {...props} commands={commands} /> : null}
      <MenuSection title={t({ id: 'commitContext.section.graphView', defaultMessage: 'Graph view' })} />
      <MenuItem
        label={
          graphStyle === 'simple'
            ? t({ id: 'commitContext.menu.switchGraphCyber', defaultMessage: 'Switch graph to Cyber style' })
            : t({ id: 'commitContext.menu.switchGraphSimple', defaultMessage: 'Switch graph to Simple style' })
        }
        onSelect={commands.toggleGraphStyle(graphStyle)}
      />
      {!isWip ? (
        <CommitHistoryItems {...props} commands={commands} />
      ) : (
        <>
          <MenuItem label={t(COMMIT_MENU_MESSAGES.setCompareBase)} onSelect={commands.wipCompareBase} />
          {hasRestorePoint ? <MenuItem label={t(COMMIT_MENU_MESSAGES.lastRestorePoint)} onSelect={commands.openRestorePoint} /> : null}
        </>
      )}
    </>
  );
}

/** Checkout and branch side by side, then copying the SHA and creating a branch or tag here. */
function CommitQuickActions({ context, advanced, checkedOut, commands }: SingleCommitMenuProps & { commands: CommitCommands }) {
  const { t } = context;
  return (
    <>
      <div className="flex gap-1 border-b border-border py-1">
        <button
          type="button"
          role="menuitem"
          data-testid="menu-checkout"
          disabled={checkedOut}
          title={t(checkoutTitle(checkedOut, advanced))}
          className="flex-1 rounded px-2 py-1 hover:bg-surface-hover disabled:opacity-50"
          onClick={commands.checkout(advanced)}
        >
          {advanced ? t({ id: 'commitContext.quick.force', defaultMessage: 'Force' }) : t({ id: 'commitContext.quick.checkout', defaultMessage: 'Checkout' })}
        </button>
        <button
          type="button"
          role="menuitem"
          data-testid="menu-quick-branch"
          title={
            advanced
              ? t({ id: 'commitContext.quick.createBranchCheckout.title', defaultMessage: 'Create a branch here and check it out' })
              : t({ id: 'commitContext.quick.createBranchHere.title', defaultMessage: 'Create a branch here' })
          }
          className="flex-1 rounded px-2 py-1 hover:bg-surface-hover"
          onClick={commands.openBranch(advanced)}
        >
          {t({ id: 'commitContext.quick.branch', defaultMessage: 'Branch' })}
        </button>
      </div>
      <MenuItem label={t({ id: 'commitContext.quick.copySha', defaultMessage: 'Copy SHA' })} onSelect={commands.copySha} testId="menu-copy-sha" />
      <MenuSection title={t({ id: 'commitContext.section.create', defaultMessage: 'Create' })} />
      {advanced ? (
        <MenuItem
          label={t({ id: 'commitContext.menu.createBranchCheckout', defaultMessage: 'Create Branch & Checkout...' })}
          onSelect={commands.openBranch(true)}
        />
      ) : (
        <MenuItem label={t({ id: 'commitContext.menu.createBranchHere', defaultMessage: 'Create Branch here...' })} onSelect={commands.openBranch(false)} />
      )}
      <MenuItem
        label={t({ id: 'commitContext.menu.createTagHere', defaultMessage: 'Create Tag here...' })}
        onSelect={commands.createTag}
        testId="menu-create-tag"
      />
    </>
  );
}
