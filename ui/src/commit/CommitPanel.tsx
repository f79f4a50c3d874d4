// The code mode's staging area: staged and unstaged changes, moved between the two sections by
// button, double click or drag, discarded after an explicit confirmation, with the composer below.
import { lazy, Suspense, useMemo, useState, type CSSProperties } from 'react';
import { useActiveDiff } from '../session/diff/activeDiffStore';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { discardWorkingTreeChanges, isUntrackedChange } from '../session/status/discardWorkingTree';
import { useRepo } from '../session/pageSession';
import type { ChangeRecord } from '../session/status/changeRecords';
import { fetchStatusChangesForRepo, useStatus } from '../session/status/statusStore';
import { discardChanges, isActiveRow, isDetachedHead } from './changeActions';
import { ChangeRow } from './ChangeRow';
import { ChangeSection } from './ChangeSection';
import { CommitPanelHeader, DetachedHeadAlert, StudioSummary } from './CommitPanelHeader';
import { DiscardDialog } from './DiscardDialog';
import { actionDependencies, move } from './panelMoves';
import { useChangeDrag } from './useChangeDrag';

const CommitComposer = lazy(() => import('./CommitComposer'));

/** Stages or unstages the given paths as the section buttons do (the palette's Stage All and Unstage All). */
export const moveAllChanges = move;

export interface CommitPanelProps {
  style?: CSSProperties;
  hideComposer?: boolean;
}

type DiscardTarget = { kind: 'all' } | { kind: 'file'; change: ChangeRecord };

export default function CommitPanel({ style, hideComposer = false }: CommitPanelProps) {
  const head = useRepo((s) => s.head);
  const stagedChanges = useStatus((s) => s.stagedChanges);
  const unstagedChanges = useStatus((s) => s.unstagedChanges);
  const changes = useStatus((s) => s.changes);
  const selectedPath = useStatus((s) => s.selectedPath);
  const selectedStaged = useStatus((s) => s.selectedStaged);
  const activeDiff = useActiveDiff((s) => s.activeDiff);
  const viewMode = useLayoutStore((s) => s.commitPanelViewMode);
  const studio = useLayoutStore((s) => s.commitPanelMode) === 'studio';
  const [discard, setDiscard] = useState<DiscardTarget | null>(null);
  const drag = useChangeDrag(changes);

  const discardTargets = useMemo(() => (discard?.kind === 'file' ? [discard.change] : unstagedChanges), [discard, unstagedChanges]);
  const runDiscard = async () => {
    const diff = useActiveDiff.getState();
    const all = discard?.kind !== 'file';
    await discardChanges(useRepo.getState().repoId, discardTargets, {
      ...actionDependencies(),
      discard: (input) => discardWorkingTreeChanges(all ? { ...input, readUnstaged: () => fetchStatusChangesForRepo(input.repoId) } : input),
      activeDiff: diff.activeDiff,
      closeDiff: diff.closeDiff,
    });
  };

  const renderRow = (change: ChangeRecord, nameOnly: boolean) => (
    <ChangeRow
      change={change}
      nameOnly={nameOnly}
      active={isActiveRow(change, activeDiff, selectedPath, selectedStaged)}
      drag={drag}
      onDiscard={(target) => setDiscard({ kind: 'file', change: target })}
    />
  );
  const section = (which: 'staged' | 'unstaged') => (
    <ChangeSection
      section={which}
      list={which === 'staged' ? stagedChanges : unstagedChanges}
      viewMode={viewMode}
      drag={drag}
      renderRow={renderRow}
      onDiscardAll={() => setDiscard({ kind: 'all' })}
    />
  );

  return (
    <div data-testid="commit-panel" className="flex h-full min-h-0 flex-col gap-2 overflow-hidden bg-surface p-2 text-text" style={style}>
      {isDetachedHead(head) ? <DetachedHeadAlert /> : null}
      <CommitPanelHeader changeCount={changes.length} />
      {/* Inside the Commit Studio its header already says all of this. */}
      {studio && !hideComposer ? (
        <StudioSummary stagedCount={stagedChanges.length} unstagedCount={unstagedChanges.length} activeReview={activeDiff?.path ?? selectedPath} />
      ) : null}
      <div className="flex min-h-0 flex-1 flex-col gap-2 overflow-hidden">
        {section('staged')}
        {section('unstaged')}
      </div>
      {hideComposer ? null : (
        <Suspense fallback={null}>
          <CommitComposer variant={studio ? 'studio' : 'dock'} />
        </Suspense>
      )}
      <DiscardDialog
        isOpen={discard !== null}
        target={discard?.kind === 'file' ? { path: discard.change.path, untracked: isUntrackedChange(discard.change) } : null}
        onClose={() => setDiscard(null)}
        onConfirm={runDiscard}
      />
    </div>
  );
}
