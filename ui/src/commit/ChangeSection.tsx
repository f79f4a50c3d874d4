// One of the two sections, staged or unstaged: its header with the bulk actions, and its changes
// as a list or a tree, or a note when it is empty. Each section is a drop target for the other's rows.
import type { ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { useFileContextMenu } from '../shared/menus/contextMenuStores';
import { FileTree } from '../repo';
import { ScrollingRows } from '../shared/WindowedRows';
import { LtrData } from '../shared/DataText';
import type { ChangeRecord } from '../session/status/changeRecords';
import type { Section } from './changeDrag';
import { move } from './panelMoves';
import type { ChangeDrag } from './useChangeDrag';

export const SECTION_BUTTON = 'rounded border border-border px-1.5 py-0.5 text-[11px] hover:bg-surface-hover';

const pathOf = (change: ChangeRecord) => change.path;

export interface ChangeSectionProps {
  section: Section;
  list: ChangeRecord[];
  viewMode: 'tree' | 'list';
  drag: ChangeDrag;
  renderRow: (change: ChangeRecord, nameOnly: boolean) => ReactNode;
  onDiscardAll: () => void;
}

export function ChangeSection({ section, list, viewMode, drag, renderRow, onDiscardAll }: ChangeSectionProps) {
  const hovered = drag.hoverZone === section;
  return (
    <section
      data-drop-zone={section}
      data-testid={`section-${section}`}
      data-drop-target={hovered ? 'true' : 'false'}
      className={`flex min-h-[7rem] flex-1 flex-col rounded border ${hovered ? 'border-accent bg-accent/10' : 'border-transparent'}`}
      onDragOver={(event) => {
        event.preventDefault();
        event.dataTransfer.dropEffect = 'move';
      }}
      onDrop={(event) => drag.dropOnSection(event, section)}
    >
      <SectionHeader section={section} list={list} onDiscardAll={onDiscardAll} />
      {list.length === 0 ? (
        <EmptySection section={section} />
      ) : (
        <SectionList section={section} list={list} viewMode={viewMode} drag={drag} renderRow={renderRow} />
      )}
    </section>
  );
}

function SectionHeader({ section, list, onDiscardAll }: { section: Section; list: ChangeRecord[]; onDiscardAll: () => void }) {
  const intl = useIntl();
  const staged = section === 'staged';
  return (
    <header className="flex items-center gap-1.5 px-2 py-1 text-[11px] font-semibold uppercase tracking-wide text-text-muted">
      <span className="flex-1">
        {staged
          ? intl.formatMessage({ id: 'commitPanel.section.stagedChanges', defaultMessage: 'Staged Changes' })
          : intl.formatMessage({ id: 'commitPanel.section.unstagedChanges', defaultMessage: 'Unstaged Changes' })}
      </span>
      {list.length > 0 && staged ? (
        <button type="button" className={SECTION_BUTTON} onClick={() => void move('unstage', list.map(pathOf))}>
          {intl.formatMessage({ id: 'app.scm.unstageAll', defaultMessage: 'Unstage All' })}
        </button>
      ) : null}
      {list.length > 0 && !staged ? (
        <>
          <button type="button" className={SECTION_BUTTON} onClick={onDiscardAll}>
            {intl.formatMessage({ id: 'app.scm.discardAll', defaultMessage: 'Discard All' })}
          </button>
          <button type="button" className={SECTION_BUTTON} onClick={() => void move('stage', list.map(pathOf))}>
            {intl.formatMessage({ id: 'app.scm.stageAll', defaultMessage: 'Stage All' })}
          </button>
        </>
      ) : null}
      <LtrData className="rounded bg-surface-hover px-1.5">{list.length}</LtrData>
    </header>
  );
}

function EmptySection({ section }: { section: Section }) {
  const intl = useIntl();
  const staged = section === 'staged';
  return (
    <div className="px-3 py-2 text-xs text-text-muted">
      <p className="font-semibold text-text">
        {staged
          ? intl.formatMessage({ id: 'commitPanel.empty.staged.title', defaultMessage: 'No staged changes yet.' })
          : intl.formatMessage({ id: 'commitPanel.empty.unstaged.title', defaultMessage: 'No unstaged changes.' })}
      </p>
      <p>
        {staged
          ? intl.formatMessage({
              id: 'commitPanel.empty.staged.hint',
              defaultMessage: 'Stage files from the Changes section when you are ready to include them in the next commit.',
            })
          : intl.formatMessage({
              id: 'commitPanel.empty.unstaged.hint',
              defaultMessage: 'This working tree is clean. New edits will appear here before you stage or discard them.',
            })}
      </p>
    </div>
  );
}

function SectionList({ section, list, viewMode, drag, renderRow }: Omit<ChangeSectionProps, 'onDiscardAll'>) {
  const status = section === 'staged' ? 'staged' : 'modified';
  if (viewMode === 'tree') {
    return (
      <FileTree
        items={list}
        getItemPath={pathOf}
        renderItem={(change) => renderRow(change, true)}
        defaultExpanded
        virtualizedMinHeight={100}
        className="min-h-0 flex-1"
        onFolderContextMenu={(event, path) => useFileContextMenu.getState().open(event.clientX, event.clientY, { path, isDirectory: true, status })}
        onDragStart={(event, paths) => drag.startNativeDrag(event, { paths, isStaged: section === 'staged' })}
      />
    );
  }
  return (
    <ScrollingRows
      items={list}
      keyOf={(change) => `${change.staged ? 's' : 'u'}:${change.path}`}
      render={(change) => renderRow(change, false)}
      className="min-h-0 flex-1"
    />
  );
}
