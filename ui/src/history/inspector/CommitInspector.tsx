// The selected commit: who and when, its safety context, and its changes (against its parent, a
// chosen merge parent or the compare base) or its file tree, with diffs and copies of each.
import { useEffect, useMemo, useState, type MouseEvent } from 'react';
import { useActiveDiff } from '../../session/diff/activeDiffStore';
import { useCommitDetails } from '../../session/commitDetails/commitDetailsStore';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useFileContextMenu } from '../../shared/menus/contextMenuStores';
import { CommitChanges, type FileActions } from './CommitChanges';
import { CommitSummary } from './CommitSummary';
import { CommitTree } from './CommitTree';
import { commitDiffSides } from './commitDiffExport';
import { useInspectorText } from './inspectorMessages';
import { commitFacts, toggledPath } from './inspectorModel';

export function CommitInspector() {
  const t = useInspectorText();
  const repoId = useHistory((s) => s.repoId);
  const selectedId = useHistory((s) => s.selectedCommitId);
  const compareId = useHistory((s) => s.compareBaseCommitId);
  const entries = useHistory((s) => s.entries);
  const details = useCommitDetails();
  const tab = useLayoutStore((s) => s.commitInspectorActiveTab);
  const layout = useLayoutStore((s) => s.actions);
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  const [chosenParent, setChosenParent] = useState<string | null>(null);
  const [copying, setCopying] = useState(false);

  const entry = useMemo(() => entries.find((item) => item.id === selectedId), [entries, selectedId]);
  const compareEntry = useMemo(() => (compareId ? entries.find((item) => item.id === compareId) : undefined), [entries, compareId]);
  const sides = commitDiffSides({ entry, compareEntry, chosenParent });

  useEffect(() => {
    if (!repoId || !selectedId) return;
    void useCommitDetails.getState().loadDetails(repoId, selectedId, sides.detailsBase ?? null);
    void useCommitDetails.getState().loadTree(repoId, selectedId, '');
    setExpanded(new Set());
  }, [repoId, selectedId, sides.detailsBase]);

  if (!selectedId || !entry) {
    return (
      <div data-testid="commit-inspector" className="p-4 text-sm text-text-muted">
        <p className="font-semibold text-text">{t('detailsNoSelection')}</p>
        <p>{t('noSelectionHint')}</p>
      </div>
    );
  }

  const facts = commitFacts(entry, details.commitId === selectedId ? details.commitInfo : null);
  const files: FileActions = {
    openDiff: (path) => useActiveDiff.getState().openDiff(path, sides.oldSha ?? null, sides.newSha ?? null),
    fileMenu: (event: MouseEvent, path, isDirectory) => {
      event.preventDefault();
      useFileContextMenu.getState().open(event.clientX, event.clientY, { path, isDirectory, status: undefined, source: 'history' });
    },
  };

  return (
    <div data-testid="commit-inspector" className="flex h-full min-h-0 flex-col text-text">
      <CommitSummary
        entry={entry}
        compareEntry={compareEntry}
        author={facts.author ?? t('unknownAuthor')}
        message={facts.message}
        date={facts.date}
        parents={facts.parents}
        sides={sides}
        onChooseParent={setChosenParent}
      />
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
            {id === 'changes' ? t('tabChanges') : t('tabFileTree')}
          </button>
        ))}
      </div>
      {tab === 'tree' ? (
        <CommitTree repoId={repoId} commitId={selectedId} files={files} />
      ) : (
        <CommitChanges
          repoId={repoId}
          sides={sides}
          expanded={expanded}
          onToggleInline={(path) => setExpanded((previous) => toggledPath(previous, path))}
          files={files}
          copying={copying}
          setCopying={setCopying}
        />
      )}
    </div>
  );
}
