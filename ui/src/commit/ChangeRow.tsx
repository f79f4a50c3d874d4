// One change in a section: its letter, icon, name, hover actions and line counts.
import { Minus, Plus, Undo2 } from 'lucide-react';
import type { MouseEvent } from 'react';
import { useIntl } from 'react-intl';
import { useFileContextMenu } from '../shared/menus/contextMenuStores';
import { useActiveDiff } from '../session/diff/activeDiffStore';
import { FileIcon } from '../shared/fileIcons/FileIcon';
import { LtrData } from '../shared/DataText';
import type { ChangeRecord } from '../session/status/changeRecords';
import { useStatus } from '../session/status/statusStore';
import { changeLetter } from './changeActions';
import { move } from './panelMoves';
import type { ChangeDrag } from './useChangeDrag';

const TONE_CLASS = { success: 'text-success', warning: 'text-warning', danger: 'text-danger', accent: 'text-accent' } as const;
const ICON_BUTTON = 'rounded p-0.5 text-text-muted hover:bg-surface-hover hover:text-text';

export interface ChangeRowProps {
  change: ChangeRecord;
  nameOnly: boolean;
  active: boolean;
  drag: ChangeDrag;
  onDiscard: (change: ChangeRecord) => void;
}

const openRow = (change: ChangeRecord) => {
  useStatus.getState().select(change.path, change.staged);
  useActiveDiff.getState().openWorkingTreeDiff(change.path, change.staged);
};

const baseName = (path: string) => path.split('/').pop() || path;

export function ChangeRow({ change, nameOnly, active, drag, onDiscard }: ChangeRowProps) {
  const { letter, tone } = changeLetter(change.change);
  const onContextMenu = (event: MouseEvent) => {
    event.preventDefault();
    useFileContextMenu.getState().open(event.clientX, event.clientY, { path: change.path, isDirectory: false, status: change.staged ? 'staged' : 'modified' });
  };
  return (
    <div
      role="button"
      tabIndex={0}
      data-testid="change-row"
      data-path={change.path}
      data-staged={change.staged ? 'true' : 'false'}
      data-active={active ? 'true' : 'false'}
      title={change.path}
      draggable
      onDragStart={(event) => drag.startNativeDrag(event, { paths: [change.path], isStaged: change.staged })}
      onPointerDown={(event) => drag.startPointerDrag(event, change)}
      onClick={() => {
        if (drag.takeSwallowedClick()) return;
        openRow(change);
      }}
      onDoubleClick={() => void move(change.staged ? 'unstage' : 'stage', [change.path])}
      onKeyDown={(event) => {
        if (event.target !== event.currentTarget || (event.key !== 'Enter' && event.key !== ' ')) return;
        event.preventDefault();
        openRow(change);
      }}
      onContextMenu={onContextMenu}
      className={`group flex h-full cursor-pointer select-none items-center gap-1.5 px-2 text-xs ${active ? 'bg-accent/15 text-text' : 'text-text hover:bg-surface-hover'}`}
    >
      <span className={`w-3 shrink-0 text-center font-mono font-semibold ${TONE_CLASS[tone]}`}>{letter}</span>
      <FileIcon name={baseName(change.path)} className="h-3.5 w-3.5 shrink-0" />
      <LtrData className="min-w-0 flex-1 truncate">{nameOnly ? baseName(change.path) : change.path}</LtrData>
      <RowActions change={change} onDiscard={onDiscard} />
      <LineCounts change={change} />
    </div>
  );
}

function RowActions({ change, onDiscard }: { change: ChangeRecord; onDiscard: (change: ChangeRecord) => void }) {
  const intl = useIntl();
  return (
    <span className="hidden shrink-0 gap-0.5 group-hover:flex group-focus-within:flex">
      {change.staged ? (
        <button
          type="button"
          className={ICON_BUTTON}
          aria-label={intl.formatMessage({ id: 'commitPanel.row.unstagePath', defaultMessage: 'Unstage {path}' }, { path: change.path })}
          onClick={(event) => {
            event.stopPropagation();
            void move('unstage', [change.path]);
          }}
        >
          <Minus size={13} />
        </button>
      ) : (
        <>
          <button
            type="button"
            className={ICON_BUTTON}
            aria-label={intl.formatMessage({ id: 'commitPanel.row.discardPath', defaultMessage: 'Discard {path}' }, { path: change.path })}
            onClick={(event) => {
              event.stopPropagation();
              onDiscard(change);
            }}
          >
            <Undo2 size={13} />
          </button>
          <button
            type="button"
            className={ICON_BUTTON}
            aria-label={intl.formatMessage({ id: 'commitPanel.row.stagePath', defaultMessage: 'Stage {path}' }, { path: change.path })}
            onClick={(event) => {
              event.stopPropagation();
              void move('stage', [change.path]);
            }}
          >
            <Plus size={13} />
          </button>
        </>
      )}
    </span>
  );
}

function LineCounts({ change }: { change: ChangeRecord }) {
  const intl = useIntl();
  return (
    <LtrData className="shrink-0 font-mono text-[10px] text-text-muted">
      {change.binary ? (
        intl.formatMessage({ id: 'commitPanel.row.binary', defaultMessage: 'BIN' })
      ) : (
        <>
          <span className="text-success">+{change.additions ?? 0}</span> <span className="text-danger">-{change.deletions ?? 0}</span>
        </>
      )}
    </LtrData>
  );
}
