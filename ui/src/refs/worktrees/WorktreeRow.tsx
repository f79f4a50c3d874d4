// One worktree of the list: its checkout and path, and open, reveal and delete, each refused
// while it cannot run.
import { useIntl } from 'react-intl';
import { Lock } from 'lucide-react';
import { LtrData } from '../../shared/DataText';
import type { WorktreeItem } from './worktreeModel';
import type { WorktreesState } from './useWorktreesSection';

const SMALL = 'rounded border border-border px-2 py-0.5 text-xs hover:bg-surface-hover disabled:opacity-50';

export function WorktreeRow({ state, item, busyTitle }: { state: WorktreesState; item: WorktreeItem; busyTitle: string | undefined }) {
  const intl = useIntl();
  const { pathAction } = state;
  const current = state.isCurrent(item);
  const opening = pathAction?.kind === 'open' && pathAction.path === item.path;
  const revealing = pathAction?.kind === 'reveal' && pathAction.path === item.path;
  return (
    <li data-worktree={item.path} className="flex flex-wrap items-center gap-2 px-3 py-2 text-sm">
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-1.5">
          <LtrData className="font-medium">{item.head || '?'}</LtrData>
          {item.locked ? <Lock size={12} aria-label="locked" /> : null}
          {item.isMain ? <span className="rounded bg-accent/15 px-1 text-[10px] font-semibold text-accent">PRIMARY</span> : null}
        </div>
        <LtrData className="block truncate text-xs text-text-muted">{item.path}</LtrData>
      </div>
      <button
        type="button"
        className={SMALL}
        disabled={current || !!pathAction}
        data-action="open"
        title={
          current
            ? intl.formatMessage({ id: 'ops.worktrees.alreadyActive', defaultMessage: 'This worktree is already active in Ostrel.' })
            : opening
              ? intl.formatMessage({ id: 'ops.worktrees.openingTitle', defaultMessage: 'Opening worktree {path}...' }, { path: item.path })
              : intl.formatMessage({ id: 'ops.worktrees.openTitle', defaultMessage: 'Open worktree {path} in Ostrel' }, { path: item.path })
        }
        onClick={() => void state.runPathAction('open', item.path)}
      >
        {current
          ? intl.formatMessage({ id: 'ops.worktrees.active', defaultMessage: 'Active' })
          : opening
            ? intl.formatMessage({ id: 'ops.worktrees.opening', defaultMessage: 'Opening...' })
            : intl.formatMessage({ id: 'ops.worktrees.open', defaultMessage: 'Open' })}
      </button>
      <button
        type="button"
        className={SMALL}
        disabled={!!pathAction}
        data-action="reveal"
        title={
          revealing
            ? intl.formatMessage({ id: 'ops.worktrees.revealingTitle', defaultMessage: 'Revealing worktree {path}...' }, { path: item.path })
            : intl.formatMessage({ id: 'ops.worktrees.revealTitle', defaultMessage: 'Reveal worktree {path} in the file manager' }, { path: item.path })
        }
        onClick={() => void state.runPathAction('reveal', item.path)}
      >
        {revealing
          ? intl.formatMessage({ id: 'ops.worktrees.revealing', defaultMessage: 'Revealing...' })
          : intl.formatMessage({ id: 'ops.worktrees.reveal', defaultMessage: 'Reveal' })}
      </button>
      {item.isMain ? null : (
        <button
          type="button"
          className={`${SMALL} text-danger`}
          disabled={current || state.busy}
          data-action="delete"
          title={
            current
              ? intl.formatMessage({ id: 'ops.worktrees.deleteCurrentTitle', defaultMessage: 'Close or switch away before deleting this worktree' })
              : busyTitle
          }
          onClick={() => (current ? state.setError('Close or switch away from this worktree before deleting it.') : state.setConfirmDelete(item))}
        >
          {intl.formatMessage({ id: 'ops.worktrees.delete', defaultMessage: 'Delete' })}
        </button>
      )}
    </li>
  );
}
