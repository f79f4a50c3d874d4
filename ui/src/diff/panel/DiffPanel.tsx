// The patch of one file, standard or semantic, split or unified. On a working-tree or staged diff
// it stages, unstages and discards single hunks and changes; every such action first re-reads the
// diff and acts only if the hunk is still the one on screen.
import { useMemo, useRef, useState } from 'react';
import { lineColumns } from '../lines/DiffLines';
import { semanticHunksToLines } from '../lines/diffLines';
import type { TextHunk } from '../lines/diffLines';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { isUntrackedChange } from '../../session/status/discardWorkingTree';
import { useRepo } from '../../session/pageSession';
import { useStatus } from '../../session/status/statusStore';
import { actionsFor, diffTargetKind, showsSemantic } from './diffPanelModel';
import { actionKinds, offersLineActions, panelRows } from './diffRows';
import { DiffPanelStates } from './DiffPanelStates';
import { DiffPanelHeader, SemanticNotice } from './DiffPanelHeader';
import { DiffPanelRows } from './DiffPanelRows';
import { DiscardFileDialog, PartialDiscardDialog, type PartialDiscard } from './DiffDiscardDialogs';
import { useActionStop } from './useActionStop';
import { useDiffCopy } from './useDiffCopy';
import { useDiffLoad } from './useDiffLoad';
import { useLineActions } from './useLineActions';

export interface DiffPanelProps {
  path?: string;
  oldSha?: string | null;
  newSha?: string | null;
}

// One empty list while no diff is loaded, so the rows made from it stay the same between renders.
const NO_HUNKS: TextHunk[] = [];

export function DiffPanel({ path: pathProp, oldSha, newSha }: DiffPanelProps) {
  const repoId = useRepo((state) => state.repoId);
  const selectedPath = useStatus((state) => state.selectedPath);
  const changes = useStatus((state) => state.changes);
  const defaultDiffMode = useLayoutStore((state) => state.defaultDiffMode);
  const viewMode = useLayoutStore((state) => state.textDiffViewMode);
  const layoutActions = useLayoutStore((state) => state.actions);
  const path = pathProp || selectedPath || '';

  const { textDiff, setTextDiff, semanticDiff, error, loading, semantic, setSemantic, semanticState, reloadDiff } = useDiffLoad({
    repoId,
    path,
    oldSha,
    newSha,
    defaultDiffMode,
  });
  const [discardFileOpen, setDiscardFileOpen] = useState(false);
  const [partialDiscard, setPartialDiscard] = useState<PartialDiscard | null>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const { stopOf, onActionKey, onActionFocus } = useActionStop(scroller);

  const targetKind = diffTargetKind(oldSha, newSha);
  const actions = actionsFor(targetKind);
  const unstagedEntry = changes.find((change) => change.path === path && !change.staged);
  const untracked = !!unstagedEntry && isUntrackedChange(unstagedEntry);
  const semanticDisplay = showsSemantic(semantic, semanticState, semanticDiff);
  const hunks = textDiff?.hunks ?? NO_HUNKS;
  const lineActions = offersLineActions({ repoId, path, hunkCount: hunks.length, semanticDisplay, actions, targetKind, untracked });
  const { busy, isPending, runAction, summary } = useLineActions({ repoId, path, oldSha, newSha, hunks, setTextDiff, reloadDiff });
  const copy = useDiffCopy({ repoId, path, oldSha, newSha, semanticDisplay, semanticDiff });

  const rows = useMemo(
    () => panelRows(hunks, lineActions, semanticDisplay ? semanticHunksToLines(semanticDiff?.hunks) : null),
    [hunks, lineActions, semanticDisplay, semanticDiff],
  );
  const columns = useMemo(
    () =>
      lineColumns(
        rows.flatMap((row) => (row.kind === 'line' ? [row.line] : [])),
        viewMode,
      ),
    [rows, viewMode],
  );

  const toggleSemantic = () => {
    const next = !semantic;
    setSemantic(next);
    layoutActions.setDefaultDiffMode(next ? 'semantic' : 'standard');
  };

  if (!repoId || !path || (loading && !textDiff && !semanticDiff) || error)
    return <DiffPanelStates repoId={repoId} path={path} loading={loading && !textDiff && !semanticDiff} error={error} onRetry={reloadDiff} />;

  const kinds = actionKinds(actions);
  return (
    <section className="flex h-full min-h-0 flex-col text-text" data-testid="diff-panel" data-diff-kind={targetKind}>
      <DiffPanelHeader
        path={path}
        semantic={semantic}
        semanticDisplay={semanticDisplay}
        viewMode={viewMode}
        onToggleSemantic={toggleSemantic}
        onViewMode={layoutActions.setTextDiffViewMode}
        onCopy={() => void copy()}
        onDiscardFile={targetKind === 'working' && unstagedEntry ? () => setDiscardFileOpen(true) : undefined}
      />
      <SemanticNotice semantic={semantic} state={semanticState} />
      <DiffPanelRows
        rows={rows}
        hunks={hunks}
        viewMode={viewMode}
        columns={columns}
        scroller={scroller}
        onKeyDown={onActionKey}
        onFocus={onActionFocus}
        actions={{
          hunkKind: kinds.hunk,
          changeKind: kinds.change,
          discard: !!actions?.discard,
          busy,
          isPending,
          stopOf,
          run: (kind, hunkIndex, changeIndex) => void runAction(kind, hunkIndex, changeIndex),
          askDiscard: setPartialDiscard,
        }}
      />
      <PartialDiscardDialog
        request={partialDiscard}
        path={path}
        summary={summary}
        onClose={() => setPartialDiscard(null)}
        onConfirm={(request) =>
          runAction(
            request.kind === 'change' ? 'discard-change' : 'discard-hunk',
            request.hunkIndex,
            request.kind === 'change' ? request.changeIndex : undefined,
          )
        }
      />
      <DiscardFileDialog
        isOpen={discardFileOpen}
        repoId={repoId}
        path={path}
        unstagedEntry={unstagedEntry}
        untracked={untracked}
        onClose={() => setDiscardFileOpen(false)}
        reloadDiff={reloadDiff}
      />
    </section>
  );
}
