// The conflict list's header: the operation and its refs, the short guide, what current, incoming
// and base are, and how many files are resolved.
import type { MergeWorkspaceState } from '../../session/mergeWorkspace/mergeWorkspaceTypes';
import { LtrData } from '../../shared/DataText';
import { explanationAfterWord, type ConflictProgress } from './conflictDecisions';
import type { ListText } from './conflictListText';

interface ExplanationProps {
  t: ListText;
  word: readonly [id: string, text: string];
  sentence: readonly [id: string, text: string];
  values: Record<string, string>;
  colour: string;
}

/** A coloured word and the rest of the sentence it begins, in whatever order the language puts them. */
function SideExplanation({ t, word, sentence, values, colour }: ExplanationProps) {
  const coloured = t(...word);
  return (
    <p>
      <span className={`font-semibold ${colour}`}>{coloured}</span> {explanationAfterWord(t(sentence[0], sentence[1], values), coloured)}
    </p>
  );
}

export interface ConflictListHeaderProps {
  t: ListText;
  workspace: MergeWorkspaceState;
  progress: ConflictProgress;
  operationLabel: string;
  current: string;
}

export function ConflictListHeader({ t, workspace, progress, operationLabel, current }: ConflictListHeaderProps) {
  return (
    <header className="space-y-2 border-b border-border p-3 text-xs">
      <h2 className="text-sm font-semibold">{t('conflictList.conflictsTitle', '{operation} Conflicts', { operation: operationLabel })}</h2>
      <p className="font-mono text-text-muted">
        <LtrData>
          {current}
          {workspace.incomingRef ? ` <- ${workspace.incomingRef}` : ''}
        </LtrData>
      </p>
      <div className="rounded border border-border p-2">
        <p className="font-semibold">{t('conflictList.guide.title', '1-2-3 guide')}</p>
        <p className="text-text-muted">
          {t(
            'conflictList.guide.body',
            '1. Compare current, incoming, and base. 2. Resolve every file. 3. Continue only when the button unlocks, or abort to discard the operation.',
          )}
        </p>
      </div>
      <SideExplanation
        t={t}
        word={['conflictList.current', 'Current']}
        sentence={['conflictList.currentExplanation', 'Current is {ref}.']}
        values={{ ref: current }}
        colour="text-cyan-500"
      />
      <SideExplanation
        t={t}
        word={['conflictList.incoming', 'Incoming']}
        sentence={['conflictList.incomingExplanation', 'Incoming is {ref}.']}
        values={{ ref: workspace.incomingRef || 'MERGE_HEAD' }}
        colour="text-pink-500"
      />
      <SideExplanation
        t={t}
        word={['conflictList.base', 'Base']}
        sentence={['conflictList.baseExplanation', 'Base is the common ancestor Git used to build the conflict.']}
        values={{}}
        colour="text-amber-500"
      />
      <div
        className="h-1.5 overflow-hidden rounded bg-surface-hover"
        role="progressbar"
        aria-valuenow={Math.round(progress.percent)}
        aria-valuemin={0}
        aria-valuemax={100}
      >
        <div data-testid="conflict-progress" className="h-full bg-success transition-[width] duration-500" style={{ width: `${progress.percent}%` }} />
      </div>
      <p data-testid="conflict-summary" className="font-semibold">
        {progress.listUnavailable
          ? t('conflictList.fileListUnavailable', 'Conflict file list unavailable')
          : t('conflictList.resolvedProgress', '{resolvedCount} / {totalConflicts} Resolved', {
              resolvedCount: progress.resolvedCount,
              totalConflicts: progress.total,
            })}
      </p>
    </header>
  );
}
