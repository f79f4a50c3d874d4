// One side of the conflict as a button that takes it: who wrote it, its commit, and a preview.
import type { ConflictEntry, Revision } from '../../session/mergeWorkspace/conflictModel';
import { LtrData, WrittenText } from '../../shared/DataText';
import type { ConflictResolver, Side } from './useConflictResolver';

export interface MergeSideCardProps {
  t: ConflictResolver['t'];
  side: Side;
  revision: Revision | undefined;
  resolution: ConflictEntry['resolution'];
  busy: boolean;
  onTake(side: Side): void;
}

export function MergeSideCard({ t, side, revision, resolution, busy, onTake }: MergeSideCardProps) {
  const current = side === 'ours';
  const content = revision?.content?.trim() ?? '';
  return (
    <button
      type="button"
      data-testid={`side-${side}`}
      disabled={busy}
      onClick={() => onTake(side)}
      className={`flex min-w-0 flex-1 flex-col gap-1 rounded-lg border p-3 text-start text-xs hover:bg-surface-hover disabled:opacity-60 ${current ? 'border-cyan-500/60' : 'border-pink-500/60'}`}
    >
      <span className="flex items-center gap-2">
        <span className={`font-semibold ${current ? 'text-cyan-500' : 'text-pink-500'}`}>
          {current ? t('conflictList.current', 'Current') : t('conflictList.incoming', 'Incoming')}
        </span>
        <WrittenText className="truncate">
          {revision?.author || (current ? t('mergeFlow.currentBranch', 'Current branch') : t('mergeFlow.incomingBranch', 'Incoming branch'))}
        </WrittenText>
        <LtrData className="font-mono text-text-muted">{revision?.hash ? revision.hash.slice(0, 12) : current ? 'HEAD' : 'MERGE_HEAD'}</LtrData>
        {resolution === side ? <span className="rounded bg-success/20 px-1 text-[10px]">{t('mergeFlow.selected', 'Selected')}</span> : null}
      </span>
      <WrittenText className="line-clamp-2 text-text-muted">
        {revision?.message || (current ? t('mergeFlow.currentVersion', 'Current branch version') : t('mergeFlow.incomingVersion', 'Incoming branch version'))}
      </WrittenText>
      <pre dir="ltr" className="overflow-hidden whitespace-pre rounded bg-surface-hover p-2 font-mono text-[11px]">
        {content ? content.split('\n').slice(0, 8).join('\n') : t('mergeFlow.preview.noContent', 'No content available.')}
      </pre>
    </button>
  );
}
