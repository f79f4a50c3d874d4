// The hand merge: the draft of the final content, reset to the marked-up text or staged once no
// conflict marker is left in it.
import type { ConflictEntry } from '../../session/mergeWorkspace/conflictModel';
import { hasConflictMarkers } from '../../session/mergeWorkspace/mergeWorkspaceStore';
import { conflictMarkerText } from './conflictText';
import { BUTTON } from './conflictActions';
import type { ConflictResolver } from './useConflictResolver';

export function ManualMergeEditor({ resolver, entry }: { resolver: ConflictResolver; entry: ConflictEntry }) {
  const { t, busy, draft, setDraft, applyManual } = resolver;
  const draftHasMarkers = hasConflictMarkers(draft);
  return (
    <div data-testid="manual-editor" className="flex flex-col gap-2 rounded-lg border border-border p-3 text-xs">
      <div className="flex items-center gap-2">
        <div className="flex-1">
          <p className="font-semibold">{t('mergeFlow.manual.title', 'Manual Resolution')}</p>
          <p className="text-text-muted">{t('mergeFlow.manual.description', 'Edit the final merged content directly, then stage it for this conflict.')}</p>
        </div>
        <button type="button" className={BUTTON} onClick={() => setDraft(conflictMarkerText(entry))}>
          {t('mergeFlow.manual.reset', 'Reset Draft')}
        </button>
        <button type="button" className={BUTTON} disabled={busy || !draft.trim() || draftHasMarkers} onClick={() => void applyManual()}>
          {t('mergeFlow.manual.apply', 'Apply Manual Resolution')}
        </button>
      </div>
      {draftHasMarkers ? (
        <p className="text-warning">
          {t(
            'mergeFlow.manual.markerWarning',
            'This draft still contains Git conflict markers. Remove every <<<<<<<, ======= and >>>>>>> marker before staging the manual result.',
          )}
        </p>
      ) : null}
      <textarea
        dir="ltr"
        spellCheck={false}
        className="min-h-48 rounded border border-border bg-surface p-2 font-mono text-xs"
        value={draft}
        onChange={(event) => setDraft(event.target.value)}
      />
    </div>
  );
}
