// The manual merge result: copy, reset to the markers, apply, and a warning while markers remain.
import { hasConflictMarkers } from '../../session/mergeWorkspace/mergeWorkspaceStore';
import { LtrData } from '../../shared/DataText';
import { BUTTON } from './conflictActions';
import type { LensActions, Resolver } from './lensActions';

export function LensEditor({ resolver, actions, markerDraft }: { resolver: Resolver; actions: LensActions; markerDraft: () => string }) {
  const { t, busy, draft, setDraft } = resolver;
  const draftHasMarkers = hasConflictMarkers(draft);
  return (
    <div data-testid="lens-editor" className="flex flex-col gap-2 rounded-lg border border-border p-3 text-xs">
      <div className="flex flex-wrap items-center gap-2">
        <div className="min-w-0 flex-1">
          <p className="font-semibold">{t('semanticMerge.editor.title', 'Manual merge result')}</p>
          <p className="text-text-muted">{t('semanticMerge.editor.description', 'Edit the final merged file and stage it directly.')}</p>
        </div>
        <button type="button" className={BUTTON} disabled={busy || !draft.trim()} onClick={() => void actions.copyResult()}>
          {t('semanticMerge.copyResult', 'Copy result')}
        </button>
        <button type="button" className={BUTTON} onClick={() => setDraft(markerDraft())}>
          {t('semanticMerge.resetDraft', 'Reset draft')}
        </button>
        <button type="button" className={BUTTON} disabled={busy || !draft.trim() || draftHasMarkers} onClick={() => void resolver.applyManual()}>
          {t('semanticMerge.applyManual', 'Apply manual result')}
        </button>
      </div>
      {draftHasMarkers ? (
        <p className="text-warning">
          {t('semanticMerge.markerWarningPrefix', 'This draft still contains Git conflict markers. Remove every')}{' '}
          <LtrData className="font-mono">{'<<<<<<<'}</LtrData> <LtrData className="font-mono">{'======='}</LtrData> {t('semanticMerge.markerWarningAnd', 'and')}{' '}
          <LtrData className="font-mono">{'>>>>>>>'}</LtrData> {t('semanticMerge.markerWarningSuffix', 'marker before staging the manual result.')}
        </p>
      ) : null}
      <textarea
        data-testid="lens-draft"
        dir="ltr"
        spellCheck={false}
        disabled={busy}
        className="min-h-48 rounded border border-border bg-surface p-2 font-mono text-xs"
        value={draft}
        onChange={(event) => setDraft(event.target.value)}
      />
    </div>
  );
}
