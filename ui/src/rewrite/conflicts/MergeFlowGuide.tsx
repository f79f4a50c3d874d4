// The simple resolver's guidance: what current, incoming and base mean, and the steps to the end.
import type { ConflictResolver } from './useConflictResolver';

export function MergeFlowGuide({ t }: { t: ConflictResolver['t'] }) {
  return (
    <div className="grid gap-2 text-xs md:grid-cols-[2fr_1fr]">
      <div className="rounded border border-border p-2">
        <p className="font-semibold">{t('mergeFlow.cheatSheet.title', 'Conflict cheat sheet')}</p>
        <div className="mt-1 grid grid-cols-3 gap-2">
          <p>
            <span className="font-semibold text-cyan-500">{t('conflictList.current', 'Current')}</span>{' '}
            {t('mergeFlow.guidance.current', 'The branch Git has checked out right now. Choosing ours keeps this side.')}
          </p>
          <p>
            <span className="font-semibold text-pink-500">{t('conflictList.incoming', 'Incoming')}</span>{' '}
            {t('mergeFlow.guidance.incoming', 'The commit or branch Git is bringing in. Choosing theirs keeps this side.')}
          </p>
          <p>
            <span className="font-semibold text-amber-500">{t('conflictList.base', 'Base')}</span>{' '}
            {t('mergeFlow.guidance.base', 'The common ancestor Git used to compare both sides. It is the shared starting point.')}
          </p>
        </div>
      </div>
      <div className="rounded border border-border p-2">
        <p className="font-semibold">{t('mergeFlow.flow.title', '1-2-3 flow')}</p>
        <ol className="list-decimal ps-4 text-text-muted">
          <li>{t('mergeFlow.flow.stepOne', 'Compare current, incoming, and base to understand what changed.')}</li>
          <li>{t('mergeFlow.flow.stepTwo', 'Resolve each file with ours, theirs, manual edit, or the 3-way lens.')}</li>
          <li>{t('mergeFlow.flow.stepThree', 'Continue once every file is resolved, or abort to discard this operation and start over.')}</li>
        </ol>
      </div>
    </div>
  );
}
