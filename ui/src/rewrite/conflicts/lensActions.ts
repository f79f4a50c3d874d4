// What the lens's block, line and clipboard actions do. Block and line actions only fill the
// manual draft; copying reports a missing or refused clipboard as a failure.
import type { ConflictEntry } from '../../session/mergeWorkspace/conflictModel';
import { appendToDraft, composePicked, pickedLinesText, threeWayContext } from './conflictText';
import { withLineFeed } from './lensModel';
import { errorText, type Side, type useConflictResolver } from './useConflictResolver';

export type Resolver = ReturnType<typeof useConflictResolver>;
export type Picks = { ours: number[]; theirs: number[] };

export interface LensActionInput {
  resolver: Resolver;
  entry: ConflictEntry;
  picks: Picks;
  currentBranch: string;
  incomingBranch: string;
  setResolvingSide: (side: Side | null) => void;
}

export type LensActions = ReturnType<typeof lensActions>;

async function copyText(text: string) {
  if (!navigator.clipboard) throw new Error('Clipboard is unavailable.');
  await navigator.clipboard.writeText(text);
}

export function lensActions({ resolver, entry, picks, currentBranch, incomingBranch, setResolvingSide }: LensActionInput) {
  const { t, toast, openDraft, draft, operation } = resolver;
  const sideName = (side: Side) => (side === 'ours' ? t('conflictList.current', 'Current') : t('conflictList.incoming', 'Incoming'));
  const sideLower = (side: Side) => (side === 'ours' ? t('semanticMerge.side.currentLower', 'current') : t('semanticMerge.side.incomingLower', 'incoming'));
  const content = (side: Side) => (side === 'ours' ? entry.ours.content : entry.theirs.content);
  const other = (side: Side): Side => (side === 'ours' ? 'theirs' : 'ours');

  const takeBlock = (side: Side) => {
    openDraft(withLineFeed(content(side)));
    toast.success(t('semanticMerge.toast.blockPrepared', '{side} block prepared as the manual merge result. Review it, then apply.', { side: sideName(side) }));
  };
  const excludeBlock = (side: Side) => {
    openDraft(withLineFeed(content(other(side))));
    toast.success(
      t('semanticMerge.toast.blockExcluded', '{excluded} block excluded. {kept} block is now the manual merge result.', {
        excluded: sideName(side),
        kept: sideName(other(side)),
      }),
    );
  };
  const addPicked = (side: Side) => {
    if (picks[side].length === 0) {
      toast.error(t('semanticMerge.toast.selectLineFirst', 'Select at least one {side} line first.', { side: sideLower(side) }));
      return;
    }
    openDraft(appendToDraft(draft, pickedLinesText(content(side), picks[side])));
    toast.success(t('semanticMerge.toast.selectedLinesAdded', '{side} selected lines added to the manual result.', { side: sideName(side) }));
  };
  const composeSelected = () => {
    const composed = composePicked(entry.ours.content, entry.theirs.content, picks);
    if (!composed.trim()) {
      toast.error(t('semanticMerge.toast.composeSelectedMissing', 'Select current or incoming lines before composing the result.'));
      return;
    }
    openDraft(`${composed}\n`);
    toast.success(t('semanticMerge.toast.composedSelected', 'Manual result composed from selected Tressel lines.'));
  };
  const takeSide = async (side: Side) => {
    setResolvingSide(side);
    try {
      await resolver.takeSide(side);
    } finally {
      setResolvingSide(null);
    }
  };
  const explain = (side: Side) => resolver.explain(side, sideLower(side));
  const copyContext = async () => {
    const text = threeWayContext(entry, operation === 'none' ? '' : operation, {
      path: t('semanticMerge.clipboard.path', 'Path'),
      operation: t('semanticMerge.clipboard.operation', 'Operation'),
      base: t('semanticMerge.baseRevision', 'Base revision'),
      current: currentBranch,
      incoming: incomingBranch,
    });
    try {
      await copyText(text);
      toast.success(t('semanticMerge.toast.contextCopied', 'Three-way conflict context copied.'));
    } catch (error) {
      toast.error(t('semanticMerge.toast.contextCopyFailed', 'Failed to copy conflict context: {error}', { error: errorText(error) }));
    }
  };
  const copyResult = async () => {
    if (!draft.trim()) {
      toast.error(t('semanticMerge.toast.noResultToCopy', 'No manual merge result to copy.'));
      return;
    }
    try {
      await copyText(draft);
      toast.success(t('semanticMerge.toast.resultCopied', 'Manual merge result copied.'));
    } catch (error) {
      toast.error(t('semanticMerge.toast.resultCopyFailed', 'Failed to copy manual result: {error}', { error: errorText(error) }));
    }
  };
  return { takeBlock, excludeBlock, addPicked, composeSelected, takeSide, explain, copyContext, copyResult };
}
