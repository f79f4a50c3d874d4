// The lens's resolution bar: a whole side, the manual editor's switch, the block and line actions,
// and which resolution the file has.
import type { ConflictEntry } from '../../session/mergeWorkspace/conflictModel';
import { BUTTON } from './conflictActions';
import type { LensActions, Picks, Resolver } from './lensActions';
import { selectionText, wholeSideLabel } from './lensModel';
import type { Side } from './useConflictResolver';

export interface LensActionBarProps {
  resolver: Resolver;
  entry: ConflictEntry;
  actions: LensActions;
  picks: Picks;
  resolvingSide: Side | null;
}

function WholeSideButton({ side, resolver, entry, actions, resolvingSide }: Omit<LensActionBarProps, 'picks'> & { side: Side }) {
  const { t, busy, inFlight } = resolver;
  const chosen = entry.resolution === side;
  const label = wholeSideLabel(side, resolvingSide !== null || inFlight === 'resolve', chosen);
  return (
    <button
      type="button"
      aria-pressed={chosen}
      disabled={busy}
      onClick={() => void actions.takeSide(side)}
      className={`${BUTTON} flex flex-col items-start ${chosen ? 'border-success bg-success/10' : ''}`}
    >
      <span className="font-semibold">{t(label.id, label.defaultMessage)}</span>
      <span className="text-[10px] text-text-muted">
        {side === 'ours'
          ? t('semanticMerge.stagesHead', 'Stages HEAD into the merge result')
          : t('semanticMerge.stagesMergeHead', 'Stages MERGE_HEAD into the merge result')}
      </span>
    </button>
  );
}

export function LensActionBar(props: LensActionBarProps) {
  const { resolver, entry, actions, picks } = props;
  const { t, busy, editorOpen, setEditorOpen } = resolver;
  const selection = selectionText(entry.resolution);
  return (
    <div data-testid="lens-actions" className="flex flex-wrap items-center gap-1.5 rounded-lg border border-border p-2">
      <WholeSideButton {...props} side="ours" />
      <WholeSideButton {...props} side="theirs" />
      <button type="button" className={BUTTON} disabled={busy} onClick={() => setEditorOpen((open) => !open)}>
        {editorOpen ? t('semanticMerge.hideManualEdit', 'Hide manual edit') : t('semanticMerge.manualEdit', 'Manual edit')}
      </button>
      <p className="basis-full text-[11px] text-text-muted">
        {t('semanticMerge.blockHelp', 'Block controls only update the manual draft. Apply manual result writes the resolved file.')}
      </p>
      <button type="button" className={BUTTON} disabled={busy} onClick={() => actions.takeBlock('ours')}>
        {t('semanticMerge.useCurrentBlock', 'Use current block')}
      </button>
      <button type="button" className={BUTTON} disabled={busy} onClick={() => actions.excludeBlock('ours')}>
        {t('semanticMerge.excludeCurrentBlock', 'Exclude current block')}
      </button>
      <button type="button" className={BUTTON} disabled={busy} onClick={() => actions.takeBlock('theirs')}>
        {t('semanticMerge.useIncomingBlock', 'Use incoming block')}
      </button>
      <button type="button" className={BUTTON} disabled={busy} onClick={() => actions.excludeBlock('theirs')}>
        {t('semanticMerge.excludeIncomingBlock', 'Exclude incoming block')}
      </button>
      <button type="button" className={BUTTON} disabled={busy || picks.ours.length === 0} onClick={() => actions.addPicked('ours')}>
        {t('semanticMerge.addCurrentLines', 'Add current lines ({count})', { count: picks.ours.length })}
      </button>
      <button type="button" className={BUTTON} disabled={busy || picks.theirs.length === 0} onClick={() => actions.addPicked('theirs')}>
        {t('semanticMerge.addIncomingLines', 'Add incoming lines ({count})', { count: picks.theirs.length })}
      </button>
      <button type="button" className={BUTTON} disabled={busy || (picks.ours.length === 0 && picks.theirs.length === 0)} onClick={actions.composeSelected}>
        {t('semanticMerge.composeSelected', 'Compose selected')}
      </button>
      <p data-testid="lens-selection" className="basis-full text-xs text-text-muted">
        {t(selection.id, selection.defaultMessage)}
      </p>
    </div>
  );
}
