// The inspector's CHANGES tab: the diff and view switches, copies of the list and of the whole
// diff, and the changed files as a list or a folder tree, each able to show its diff inline.
import { ChevronRight } from 'lucide-react';
import { useCallback, type MouseEvent } from 'react';
import { InlineDiff } from '../../diff';
import { FileTree } from '../../repo';
import { useCommitDetails } from '../../session/commitDetails/commitDetailsStore';
import type { FileChange } from '../../session/commitDetails/commitDetailsTypes';
import { FileIcon } from '../../shared/fileIcons/FileIcon';
import { LtrData } from '../../shared/DataText';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { ScrollingRows } from '../../shared/WindowedRows';
import type { DiffSides } from './commitDiffExport';
import { copyCommitDiff, copyText } from './inspectorCopy';
import { useInspectorText } from './inspectorMessages';
import { changesForm, expandsWholeTree, windowsChanges } from './inspectorModel';
import { PRESSED, SMALL, STATUS_TONE } from './inspectorStyles';
import { changeListText } from './inspectorText';

export interface FileActions {
  openDiff(path: string): void;
  fileMenu(event: MouseEvent, path: string, isDirectory: boolean): void;
}

interface ChangesProps {
  repoId: string | null;
  sides: DiffSides;
  expanded: ReadonlySet<string>;
  onToggleInline(path: string): void;
  files: FileActions;
  /** Whether the whole diff is being copied: kept by the inspector, so it outlasts a visit to the other tab. */
  copying: boolean;
  setCopying(copying: boolean): void;
}

export function CommitChanges({ repoId, sides, expanded, onToggleInline, files, copying, setCopying }: ChangesProps) {
  const t = useInspectorText();
  const details = useCommitDetails();
  const viewMode = useLayoutStore((s) => s.textDiffViewMode);
  const diffKind = useLayoutStore((s) => s.commitInspectorDiffMode);
  const changesView = useLayoutStore((s) => s.commitInspectorChangesViewMode);
  const layout = useLayoutStore((s) => s.actions);
  const loadMoreChanges = useCallback(() => void useCommitDetails.getState().loadMoreChanges(), []);

  const changes = details.changes;
  const moreChanges = changes.length < details.changesTotal ? loadMoreChanges : undefined;
  const row = (change: FileChange, nameOnly: boolean) => (
    <ChangeRow change={change} nameOnly={nameOnly} open={expanded.has(change.path)} onToggleInline={onToggleInline} files={files} />
  );
  const rowWithInline = (change: FileChange, nameOnly: boolean) => (
    <div key={change.path}>
      {row(change, nameOnly)}
      {expanded.has(change.path) && repoId ? (
        <div className="px-2 pb-2">
          <InlineDiff repoId={repoId} path={change.path} oldSha={sides.oldSha} newSha={sides.newSha} mode={viewMode} diffKind={diffKind} />
        </div>
      ) : null}
    </div>
  );

  const form = changesForm({ error: details.error, changesLoading: details.changesLoading, count: changes.length }, changesView, expanded.size);
  const body = () => {
    switch (form) {
      case 'error':
        return <p className="px-3 py-2 text-xs text-danger">{t('commonError', { error: details.error ?? '' })}</p>;
      case 'loading':
        return <p className="px-3 py-2 text-xs text-text-muted">{t('loadingChanges')}</p>;
      case 'empty':
        return (
          <div className="px-3 py-2 text-xs text-text-muted">
            <p className="font-semibold text-text">{t('emptyChangesTitle')}</p>
            <p>{t('emptyChangesHint')}</p>
          </div>
        );
      case 'tree':
        return (
          <FileTree
            key={expandsWholeTree(changes.length) ? 'expanded' : 'collapsed'}
            items={changes}
            getItemPath={(change) => change.path}
            renderItem={(change) => rowWithInline(change, true)}
            defaultExpanded={expandsWholeTree(changes.length)}
            virtualize={windowsChanges(changes.length, expanded.size)}
            className="min-h-0 flex-1"
            onFolderContextMenu={(event, path) => files.fileMenu(event, path, true)}
            onNearEnd={moreChanges}
          />
        );
      case 'windowed':
        return (
          <ScrollingRows
            items={changes}
            keyOf={(change) => change.path}
            render={(change) => row(change, false)}
            className="min-h-0 flex-1"
            onNearEnd={moreChanges}
          />
        );
      default:
        return <div className="min-h-0 flex-1 overflow-auto">{changes.map((change) => rowWithInline(change, false))}</div>;
    }
  };

  const copyDiff = () =>
    copyCommitDiff({
      repoId,
      details,
      oldSha: sides.oldSha,
      newSha: sides.newSha,
      diffKind,
      none: t('copyNoDiff'),
      failed: (error) => t('copyDiffFailed', { error }),
      busy: setCopying,
    });

  return (
    <>
      <div className="flex flex-wrap items-center gap-1 px-3 py-1">
        {(['standard', 'semantic'] as const).map((kind) => (
          <button
            key={kind}
            type="button"
            aria-pressed={diffKind === kind}
            className={`${SMALL} ${diffKind === kind ? PRESSED : ''}`}
            onClick={() => layout.setDefaultDiffMode(kind)}
          >
            {kind === 'standard' ? t('diffStandardShort') : t('diffSemanticShort')}
          </button>
        ))}
        {(['unified', 'split'] as const).map((mode) => (
          <button
            key={mode}
            type="button"
            aria-pressed={viewMode === mode}
            className={`${SMALL} ${viewMode === mode ? PRESSED : ''}`}
            onClick={() => layout.setTextDiffViewMode(mode)}
          >
            {mode === 'unified' ? t('viewUnifiedShort') : t('viewSplitShort')}
          </button>
        ))}
        <button type="button" className={SMALL} onClick={() => layout.setCommitInspectorChangesViewMode(changesView === 'tree' ? 'list' : 'tree')}>
          {t('viewToggle')}
        </button>
        <span className="flex-1" />
        <button type="button" className={SMALL} onClick={() => void copyText(changeListText(changes), t('copyNoChanges'), t('copyChangeListCopied'))}>
          {t('copyList')}
        </button>
        <button
          type="button"
          className={SMALL}
          disabled={copying || details.changesLoading}
          title={diffKind === 'semantic' ? t('copySemanticTitle') : t('copyPatchTitle')}
          onClick={() => void copyDiff()}
        >
          {copying ? t('copyCopying') : diffKind === 'semantic' ? t('copySemantic') : t('copyPatch')}
        </button>
      </div>
      {body()}
    </>
  );
}

interface ChangeRowProps {
  change: FileChange;
  nameOnly: boolean;
  open: boolean;
  onToggleInline(path: string): void;
  files: FileActions;
}

function ChangeRow({ change, nameOnly, open, onToggleInline, files }: ChangeRowProps) {
  return (
    <div
      role="button"
      tabIndex={0}
      data-testid="inspector-change"
      data-path={change.path}
      className="group flex h-[26px] cursor-pointer items-center gap-1.5 px-2 text-xs hover:bg-surface-hover"
      onClick={() => files.openDiff(change.path)}
      onKeyDown={(event) => {
        if (event.target !== event.currentTarget || (event.key !== 'Enter' && event.key !== ' ')) return;
        event.preventDefault();
        files.openDiff(change.path);
      }}
      onContextMenu={(event) => files.fileMenu(event, change.path, false)}
    >
      <button
        type="button"
        aria-label={change.path}
        aria-expanded={open}
        className="text-text-muted"
        onClick={(event) => {
          event.stopPropagation();
          onToggleInline(change.path);
        }}
      >
        <ChevronRight size={12} className={open ? 'rotate-90' : 'rtl:rotate-180'} />
      </button>
      <span className={`w-3 font-mono font-semibold ${STATUS_TONE[change.status] ?? 'text-accent'}`}>{change.status}</span>
      <FileIcon name={change.path.split('/').pop() || change.path} className="h-3.5 w-3.5 shrink-0" />
      <LtrData className="min-w-0 flex-1 truncate">{nameOnly ? change.path.split('/').pop() : change.path}</LtrData>
      <LtrData className="hidden font-mono text-[10px] text-text-muted group-hover:inline">
        {change.binary ? 'BIN' : `+${change.additions} -${change.deletions}`}
      </LtrData>
    </div>
  );
}
