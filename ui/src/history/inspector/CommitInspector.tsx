// The selected commit: who and when, its safety context, and its changes (against its parent, a
// chosen merge parent or the compare base) or its file tree, with diffs and copies of each.
import { ChevronRight } from 'lucide-react';
import { useCallback, useEffect, useMemo, useState, type MouseEvent } from 'react';
import { useIntl } from 'react-intl';
import { Avatar } from '../../shared/avatars/Avatar';
import { useFileContextMenu } from '../../shared/menus/contextMenuStores';
import { useActiveDiff } from '../../session/diff/activeDiffStore';
import { FileIcon } from '../../shared/fileIcons/FileIcon';
import { FileTree } from '../../repo';
import { ScrollingRows } from '../../shared/WindowedRows';
import { useHistory } from '../../session/history/historyStore';
import { InlineDiff } from '../../diff';
import { useCommitDetails, type FileChange, type TreeEntry } from '../../session/commitDetails/commitDetailsStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { formatMessage } from '../../shared/messages';
import { LtrData, WrittenText } from '../../shared/DataText';
import { buildCommitDiffText, commitDiffSides, listCommitFiles } from './commitDiffExport';
import { commitSafetyBadges } from './commitSafety';
import { changeListText, commitDiffCopiedNotice, EXPAND_ALL_UP_TO, fileTreeText, VIRTUALIZE_FROM } from './inspectorText';

const SMALL = 'rounded border border-border px-1.5 py-0.5 text-[11px] hover:bg-surface-hover disabled:opacity-50';
const PRESSED = 'bg-accent text-accent-contrast border-accent';
const STATUS_TONE: Record<string, string> = { A: 'text-success', D: 'text-danger', M: 'text-warning' };
const TONE_CLASS = {
  restore: 'bg-accent/15 text-accent',
  recovery: 'bg-upstream-bg text-upstream border border-upstream-border',
  merge: 'bg-risk-medium-bg text-risk-medium border border-risk-medium-border',
} as const;

async function copyText(text: string, empty: string, done: string) {
  const toast = useToastStore.getState();
  if (!text.trim()) {
    toast.error(empty);
    return;
  }
  try {
    await navigator.clipboard.writeText(text);
    toast.success(done);
  } catch (error) {
    toast.error(
      formatMessage(
        { id: 'commitInspector.copy.failed', defaultMessage: 'Failed to copy: {error}' },
        { error: error instanceof Error ? error.message : String(error) },
      ),
    );
  }
}

export function CommitInspector() {
  const intl = useIntl();
  const t = (id: string, defaultMessage: string, values?: Record<string, unknown>) =>
    intl.formatMessage({ id, defaultMessage }, values as Record<string, string>);
  const repoId = useHistory((s) => s.repoId);
  const selectedId = useHistory((s) => s.selectedCommitId);
  const compareId = useHistory((s) => s.compareBaseCommitId);
  const entries = useHistory((s) => s.entries);
  const details = useCommitDetails();
  const viewMode = useLayoutStore((s) => s.textDiffViewMode);
  const diffKind = useLayoutStore((s) => s.commitInspectorDiffMode);
  const tab = useLayoutStore((s) => s.commitInspectorActiveTab);
  const changesView = useLayoutStore((s) => s.commitInspectorChangesViewMode);
  const layout = useLayoutStore((s) => s.actions);
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  const [copying, setCopying] = useState(false);
  const [chosenParent, setChosenParent] = useState<string | null>(null);

  const entry = useMemo(() => entries.find((item) => item.id === selectedId), [entries, selectedId]);
  const compareEntry = useMemo(() => (compareId ? entries.find((item) => item.id === compareId) : undefined), [entries, compareId]);
  const sides = commitDiffSides({ entry, compareEntry, chosenParent });

  useEffect(() => {
    if (!repoId || !selectedId) return;
    void useCommitDetails.getState().loadDetails(repoId, selectedId, sides.detailsBase ?? null);
    void useCommitDetails.getState().loadTree(repoId, selectedId, '');
    setExpanded(new Set());
  }, [repoId, selectedId, sides.detailsBase]);

  const loadMoreChanges = useCallback(() => void useCommitDetails.getState().loadMoreChanges(), []);

  if (!selectedId || !entry) {
    return (
      <div data-testid="commit-inspector" className="p-4 text-sm text-text-muted">
        <p className="font-semibold text-text">{t('details.noSelection', 'Select a commit to view details')}</p>
        <p>{t('commitInspector.noSelection.hint', 'Pick a commit in the history to see its files, message and safety context.')}</p>
      </div>
    );
  }

  const info = details.commitId === selectedId ? details.commitInfo : null;
  const author = info?.author || entry.author || t('commitInspector.unknownAuthor', 'Unknown');
  const message = info?.message || entry.summary || '';
  const date = info?.timestamp ? info.timestamp * 1000 : entry.timestamp;
  const parents = entry.isWip ? [] : entry.parents;
  const badges = commitSafetyBadges(entry);
  const short = (id: string, length = 7) => id.slice(0, length);

  const openDiff = (path: string) => useActiveDiff.getState().openDiff(path, sides.oldSha ?? null, sides.newSha ?? null);
  const fileMenu = (event: MouseEvent, path: string, isDirectory: boolean) => {
    event.preventDefault();
    useFileContextMenu.getState().open(event.clientX, event.clientY, { path, isDirectory, status: undefined, source: 'history' });
  };
  const toggleInline = (path: string) =>
    setExpanded((previous) => {
      const next = new Set(previous);
      if (next.has(path)) next.delete(path);
      else next.add(path);
      return next;
    });

  const copyDiff = async () => {
    const toast = useToastStore.getState();
    const none = t('commitInspector.copy.noDiff', 'No commit diff is available to copy.');
    if (!repoId) {
      toast.error(none);
      return;
    }
    setCopying(true);
    try {
      // The whole commit, not only the windows of files the list has loaded so far.
      const files =
        details.commitId && details.changes.length < details.changesTotal
          ? await listCommitFiles({
              repoId: details.repoId ?? repoId,
              commitSha: details.commitId,
              baseCommitSha: details.baseCommitId,
              loaded: details.changes,
              total: details.changesTotal,
            })
          : details.changes;
      const result = await buildCommitDiffText({ repoId, files, oldSha: sides.oldSha, newSha: sides.newSha, diffKind });
      if (!result.text.trim()) {
        toast.error(none);
        return;
      }
      await navigator.clipboard.writeText(result.text);
      toast.success(commitDiffCopiedNotice(result, diffKind));
    } catch (error) {
      toast.error(
        t('commitInspector.copy.diffFailed', 'Failed to copy commit diff: {error}', { error: error instanceof Error ? error.message : String(error) }),
      );
    } finally {
      setCopying(false);
    }
  };

  const changeRow = (change: FileChange, nameOnly: boolean) => (
    <div
      role="button"
      tabIndex={0}
      data-testid="inspector-change"
      data-path={change.path}
      className="group flex h-[26px] cursor-pointer items-center gap-1.5 px-2 text-xs hover:bg-surface-hover"
      onClick={() => openDiff(change.path)}
      onKeyDown={(event) => {
        if (event.target !== event.currentTarget || (event.key !== 'Enter' && event.key !== ' ')) return;
        event.preventDefault();
        openDiff(change.path);
      }}
      onContextMenu={(event) => fileMenu(event, change.path, false)}
    >
      <button
        type="button"
        aria-label={change.path}
        aria-expanded={expanded.has(change.path)}
        className="text-text-muted"
        onClick={(event) => {
          event.stopPropagation();
          toggleInline(change.path);
        }}
      >
        <ChevronRight size={12} className={expanded.has(change.path) ? 'rotate-90' : 'rtl:rotate-180'} />
      </button>
      <span className={`w-3 font-mono font-semibold ${STATUS_TONE[change.status] ?? 'text-accent'}`}>{change.status}</span>
      <FileIcon name={change.path.split('/').pop() || change.path} className="h-3.5 w-3.5 shrink-0" />
      <LtrData className="min-w-0 flex-1 truncate">{nameOnly ? change.path.split('/').pop() : change.path}</LtrData>
      <LtrData className="hidden font-mono text-[10px] text-text-muted group-hover:inline">
        {change.binary ? 'BIN' : `+${change.additions} -${change.deletions}`}
      </LtrData>
    </div>
  );
  const changeWithInline = (change: FileChange, nameOnly: boolean) => (
    <div key={change.path}>
      {changeRow(change, nameOnly)}
      {expanded.has(change.path) && repoId ? (
        <div className="px-2 pb-2">
          <InlineDiff repoId={repoId} path={change.path} oldSha={sides.oldSha} newSha={sides.newSha} mode={viewMode} diffKind={diffKind} />
        </div>
      ) : null}
    </div>
  );

  const changes = details.changes;
  const moreChanges = changes.length < details.changesTotal ? loadMoreChanges : undefined;
  const changesBody = () => {
    if (details.error) return <p className="px-3 py-2 text-xs text-danger">{t('common.error', 'Error: {error}', { error: details.error })}</p>;
    if (details.changesLoading) return <p className="px-3 py-2 text-xs text-text-muted">{t('commitInspector.loadingChanges', 'Loading changes...')}</p>;
    if (changes.length === 0) {
      return (
        <div className="px-3 py-2 text-xs text-text-muted">
          <p className="font-semibold text-text">{t('commitInspector.emptyChanges.title', 'This commit does not contain file changes.')}</p>
          <p>
            {t('commitInspector.emptyChanges.hint', 'Try the File Tree tab to inspect the commit snapshot, or select another commit if you expected a patch.')}
          </p>
        </div>
      );
    }
    const virtualize = changes.length >= VIRTUALIZE_FROM && expanded.size === 0;
    if (changesView === 'tree') {
      return (
        <FileTree
          key={changes.length > EXPAND_ALL_UP_TO ? 'collapsed' : 'expanded'}
          items={changes}
          getItemPath={(change) => change.path}
          renderItem={(change) => changeWithInline(change, true)}
          defaultExpanded={changes.length <= EXPAND_ALL_UP_TO}
          virtualize={virtualize}
          className="min-h-0 flex-1"
          onFolderContextMenu={(event, path) => fileMenu(event, path, true)}
          onNearEnd={moreChanges}
        />
      );
    }
    if (virtualize)
      return (
        <ScrollingRows
          items={changes}
          keyOf={(change) => change.path}
          render={(change) => changeRow(change, false)}
          className="min-h-0 flex-1"
          onNearEnd={moreChanges}
        />
      );
    return <div className="min-h-0 flex-1 overflow-auto">{changes.map((change) => changeWithInline(change, false))}</div>;
  };

  const treeBody = () => {
    if (details.error) return <p className="px-3 py-2 text-xs text-danger">{t('common.error', 'Error: {error}', { error: details.error })}</p>;
    if (details.treeLoading && details.treeEntries.length === 0)
      return <p className="px-3 py-2 text-xs text-text-muted">{t('commitInspector.loadingTree', 'Loading tree...')}</p>;
    if (details.treeEntries.length === 0) {
      return (
        <div className="px-3 py-2 text-xs text-text-muted">
          <p className="font-semibold text-text">{t('commitInspector.emptyTree.title', 'No files are available for this commit snapshot.')}</p>
          <p>{t('commitInspector.emptyTree.hint', 'The snapshot may be empty, or its tree could not be read.')}</p>
        </div>
      );
    }
    return (
      <FileTree
        items={details.treeEntries}
        getItemPath={(item: TreeEntry) => item.path}
        getItemKind={(item: TreeEntry) => item.kind}
        virtualize={details.treeEntries.length >= VIRTUALIZE_FROM}
        className="min-h-0 flex-1"
        onFolderClick={(path) => repoId && void useCommitDetails.getState().loadTree(repoId, selectedId, path)}
        onFolderContextMenu={(event, path) => fileMenu(event, path, true)}
        renderItem={(item: TreeEntry) => (
          <div
            role="button"
            tabIndex={0}
            className="flex h-[26px] cursor-pointer items-center gap-1.5 text-xs hover:bg-surface-hover"
            onClick={() => openDiff(item.path)}
            onContextMenu={(event) => fileMenu(event, item.path, false)}
          >
            <FileIcon name={item.name} className="h-3.5 w-3.5 shrink-0" />
            <LtrData className="truncate">{item.name}</LtrData>
          </div>
        )}
      />
    );
  };

  return (
    <div data-testid="commit-inspector" className="flex h-full min-h-0 flex-col text-text">
      <div className="max-h-[45%] shrink-0 space-y-2 overflow-auto border-b border-border p-3 text-xs">
        <div className="flex items-center gap-2">
          <Avatar name={author} size="lg" />
          <div className="min-w-0">
            <p className="font-semibold">
              <WrittenText>{author}</WrittenText>
            </p>
            <LtrData className="select-text font-mono text-text-muted">{short(entry.id, 8)}</LtrData>
          </div>
          <span className="flex-1" />
          <span className="text-text-muted">{intl.formatDate(date, { dateStyle: 'medium', timeStyle: 'short' })}</span>
        </div>
        {parents.length > 0 ? (
          <p className="flex flex-wrap items-center gap-1">
            {t('commitInspector.parent', 'Parent:')}
            {parents.map((parent) => (
              <button
                key={parent}
                type="button"
                className={`${SMALL} font-mono`}
                title={t('commitInspector.goToParent', 'Go to parent {sha}', { sha: parent })}
                onClick={() => {
                  useHistory.getState().selectCommit(parent);
                  useHistory.getState().requestRevealCommit(parent);
                }}
              >
                <LtrData>{short(parent)}</LtrData>
              </button>
            ))}
          </p>
        ) : null}
        {entry.refs.length > 0 ? (
          <p className="flex flex-wrap gap-1">
            {entry.refs.map((ref) => (
              <LtrData key={ref} className="rounded bg-branch-bg px-1.5 text-branch">
                {ref}
              </LtrData>
            ))}
          </p>
        ) : null}
        {badges.length > 0 ? (
          <div data-testid="safety-card" className="rounded border border-border p-2">
            <p className="font-semibold">{t('commitInspector.safety', 'Safety')}</p>
            <p className="text-text-muted">
              {t(
                'commitInspector.safety.description',
                'This commit has recovery or risk context. Use Quarn restore points, reflog or compare flows instead of guessing terminal commands.',
              )}
            </p>
            <div className="mt-1 flex flex-wrap items-center gap-1">
              <button type="button" className={SMALL} onClick={() => layout.setHistorySafetyTimelineOpen(true)}>
                {t('commitInspector.safety.openTimeline', 'Open Safety Timeline')}
              </button>
              {badges.map((badge) => (
                <span key={badge.id} title={badge.title} className={`rounded px-1.5 text-[10px] ${TONE_CLASS[badge.tone]}`}>
                  {badge.label}
                </span>
              ))}
            </div>
          </div>
        ) : null}
        <pre data-testid="commit-message" dir="auto" className="whitespace-pre-wrap font-sans">
          {message}
        </pre>
        {parents.length > 1 ? (
          <div data-testid="merge-base-selector">
            <p className="font-semibold">{t('commitInspector.diffBase', 'Diff base')}</p>
            <div className="flex flex-wrap gap-1">
              {parents.map((parent, index) => (
                <button
                  key={parent}
                  type="button"
                  aria-pressed={sides.mergeParent === parent}
                  disabled={sides.rangeMode}
                  className={`${SMALL} ${sides.mergeParent === parent ? PRESSED : ''}`}
                  title={
                    sides.rangeMode
                      ? t('commitInspector.diffBase.rangeTitle', 'Clear the active comparison range to choose a merge parent base.')
                      : t('commitInspector.diffBase.parentTitle', 'Show diff against parent {number}: {sha}', { number: index + 1, sha: parent })
                  }
                  onClick={() => setChosenParent(parent)}
                >
                  {t('commitInspector.diffBase.parent', 'Parent {number}', { number: index + 1 })} <LtrData className="font-mono">{short(parent)}</LtrData>
                </button>
              ))}
            </div>
            <p className="text-text-muted">
              {t('commitInspector.diffBase.note', 'Changes, inline diffs and copied patches use the selected merge parent as the base.')}
            </p>
          </div>
        ) : null}
        <div className="flex gap-1">
          <button
            type="button"
            className={SMALL}
            onClick={() =>
              void copyText(entry.id, t('commitInspector.copy.noSha', 'No commit SHA to copy.'), t('commitInspector.copy.shaCopied', 'Commit SHA copied.'))
            }
          >
            {t('commitInspector.copy.sha', 'Copy SHA')}
          </button>
          <button
            type="button"
            className={SMALL}
            onClick={() =>
              void copyText(
                message,
                t('commitInspector.copy.noMessage', 'No commit message to copy.'),
                t('commitInspector.copy.messageCopied', 'Commit message copied.'),
              )
            }
          >
            {t('commitInspector.copy.message', 'Copy message')}
          </button>
        </div>
        {sides.rangeMode && compareEntry ? (
          <div data-testid="range-card" className="rounded border border-accent/50 p-2">
            <p className="font-semibold">{t('commitInspector.range.title', 'Comparing Range')}</p>
            <p className="font-mono">
              <LtrData>
                {short(compareEntry.id)} &gt; {short(entry.id)}
              </LtrData>
            </p>
            <p className="text-text-muted">
              <WrittenText>{compareEntry.summary}</WrittenText> -&gt; <WrittenText>{entry.summary}</WrittenText>
            </p>
            <button type="button" className={SMALL} onClick={() => useHistory.getState().clearCompareBase()}>
              {t('commitInspector.range.clear', 'Clear')}
            </button>
            <p className="text-text-muted">
              {t(
                'commitInspector.range.note',
                'Changes show the diff from the base commit to this target commit. The tree tab still shows the target snapshot.',
              )}
            </p>
          </div>
        ) : null}
      </div>

      <div role="tablist" className="flex gap-2 border-b border-border px-3 text-[11px] font-semibold">
        {(['changes', 'tree'] as const).map((id) => (
          <button
            key={id}
            role="tab"
            type="button"
            aria-selected={tab === id}
            className={`py-1.5 ${tab === id ? 'border-b-2 border-accent text-text' : 'text-text-muted'}`}
            onClick={() => layout.setCommitInspectorActiveTab(id)}
          >
            {id === 'changes' ? t('commitInspector.tab.changes', 'CHANGES') : t('commitInspector.tab.fileTree', 'FILE TREE')}
          </button>
        ))}
      </div>
      {tab === 'tree' ? (
        <>
          <div className="flex justify-end gap-1 px-3 py-1">
            <button
              type="button"
              className={SMALL}
              onClick={() =>
                void copyText(
                  fileTreeText(details.treeEntries),
                  t('commitInspector.copy.noTree', 'No commit tree to copy.'),
                  t('commitInspector.copy.treeCopied', 'Commit file tree copied.'),
                )
              }
            >
              {t('common.copy', 'Copy')}
            </button>
          </div>
          {treeBody()}
        </>
      ) : (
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
                {kind === 'standard' ? t('commitInspector.diff.standardShort', 'Standard') : t('commitInspector.diff.semanticShort', 'Semantic')}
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
                {mode === 'unified' ? t('commitInspector.view.unifiedShort', 'Unified') : t('commitInspector.view.splitShort', 'Split')}
              </button>
            ))}
            <button type="button" className={SMALL} onClick={() => layout.setCommitInspectorChangesViewMode(changesView === 'tree' ? 'list' : 'tree')}>
              {t('commitInspector.view.toggle', 'List / Tree')}
            </button>
            <span className="flex-1" />
            <button
              type="button"
              className={SMALL}
              onClick={() =>
                void copyText(
                  changeListText(changes),
                  t('commitInspector.copy.noChanges', 'No commit changes to copy.'),
                  t('commitInspector.copy.changeListCopied', 'Commit change list copied.'),
                )
              }
            >
              {t('commitInspector.copy.list', 'Copy list')}
            </button>
            <button
              type="button"
              className={SMALL}
              disabled={copying || details.changesLoading}
              title={
                diffKind === 'semantic'
                  ? t('commitInspector.copy.semanticTitle', 'Copy the semantic diff of this commit')
                  : t('commitInspector.copy.patchTitle', 'Copy the patch of this commit')
              }
              onClick={() => void copyDiff()}
            >
              {copying
                ? t('commitInspector.copy.copying', 'Copying...')
                : diffKind === 'semantic'
                  ? t('commitInspector.copy.semantic', 'Copy semantic diff')
                  : t('commitInspector.copy.patch', 'Copy patch')}
            </button>
          </div>
          {changesBody()}
        </>
      )}
    </div>
  );
}
