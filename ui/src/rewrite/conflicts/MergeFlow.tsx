// The simple resolver: the selected conflict's current and incoming versions side by side, resolved
// by taking one side, by a hand merge or by an AI proposal. A draft that still holds conflict
// markers is never staged.
import { AI_PROVIDERS, providerStatusLabel } from '../../ai';
import { hasConflictMarkers } from '../../session/mergeWorkspace/mergeWorkspaceStore';
import type { Revision } from '../../session/mergeWorkspace/conflictModel';
import { LtrData, WrittenText } from '../../shared/DataText';
import { conflictMarkerText } from './conflictText';
import { BUTTON } from './conflictActions';
import { ConflictInsight } from './ConflictInsight';
import { useConflictResolver } from './useConflictResolver';

export function MergeFlow() {
  const resolver = useConflictResolver({ draftFor: (entry) => (entry.ours?.content && entry.theirs?.content ? conflictMarkerText(entry) : null) });
  const {
    t,
    conflicts,
    entry,
    layout,
    provider,
    settings,
    setupProblem,
    busy,
    aiBusy,
    insight,
    editorOpen,
    setEditorOpen,
    draft,
    setDraft,
    takeSide,
    applyManual,
    aiResolve,
  } = resolver;

  if (!entry) {
    const some = conflicts.length > 0;
    return (
      <div data-testid="merge-flow" className="flex flex-1 flex-col items-center justify-center gap-4 p-6 text-center text-sm text-text">
        <p className="text-lg font-semibold">
          {some ? t('mergeFlow.empty.pickFile.title', 'No file selected') : t('mergeFlow.empty.noConflicts.title', 'No conflicts to resolve')}
        </p>
        <p className="font-medium">
          {some
            ? t('mergeFlow.empty.pickFile.subtitle', 'Pick a conflicted file from the sidebar')
            : t('mergeFlow.empty.noConflicts.subtitle', 'There are no conflict files right now')}
        </p>
        <p className="max-w-xl text-text-muted">
          {some
            ? t(
                'mergeFlow.empty.pickFile.body',
                'Use the sidebar to compare current, incoming, and base for each file. Continue stays disabled until every conflict has a resolution.',
              )
            : t(
                'mergeFlow.empty.noConflicts.body',
                'This view appears only while Git is paused on a merge, rebase, cherry-pick, or revert conflict. Once the operation is clean, Ostrel returns to the normal repository flow.',
              )}
        </p>
        <div className="grid max-w-2xl grid-cols-3 gap-2 text-xs">
          {[
            [
              t('mergeFlow.empty.step.review.title', '1. Review'),
              t('mergeFlow.empty.step.review.body', 'Compare current, incoming, and base before choosing a side.'),
            ],
            [
              t('mergeFlow.empty.step.resolve.title', '2. Resolve'),
              t('mergeFlow.empty.step.resolve.body', 'Use ours, theirs, manual edit, or the 3-way lens for every file.'),
            ],
            [
              t('mergeFlow.empty.step.continue.title', '3. Continue'),
              t('mergeFlow.empty.step.continue.body', 'Continue unlocks when every conflict is resolved, or abort to abandon the operation.'),
            ],
          ].map(([title, body]) => (
            <div key={title} className="rounded border border-border p-2 text-start">
              <p className="font-semibold">{title}</p>
              <p className="text-text-muted">{body}</p>
            </div>
          ))}
        </div>
      </div>
    );
  }

  const explain = (side: 'current' | 'incoming') => resolver.explain(side === 'current' ? 'ours' : 'theirs', side);

  const draftHasMarkers = hasConflictMarkers(draft);
  const sideCard = (side: 'ours' | 'theirs', revision: Revision | undefined) => {
    const current = side === 'ours';
    const content = revision?.content?.trim() ?? '';
    return (
      <button
        type="button"
        data-testid={`side-${side}`}
        disabled={busy}
        onClick={() => void takeSide(side)}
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
          {entry.resolution === side ? <span className="rounded bg-success/20 px-1 text-[10px]">{t('mergeFlow.selected', 'Selected')}</span> : null}
        </span>
        <WrittenText className="line-clamp-2 text-text-muted">
          {revision?.message || (current ? t('mergeFlow.currentVersion', 'Current branch version') : t('mergeFlow.incomingVersion', 'Incoming branch version'))}
        </WrittenText>
        <pre dir="ltr" className="overflow-hidden whitespace-pre rounded bg-surface-hover p-2 font-mono text-[11px]">
          {content ? content.split('\n').slice(0, 8).join('\n') : t('mergeFlow.preview.noContent', 'No content available.')}
        </pre>
      </button>
    );
  };

  return (
    <div data-testid="merge-flow" className="flex min-w-0 flex-1 flex-col gap-3 overflow-auto p-4 text-text">
      <header className="flex flex-wrap items-start gap-3">
        {/* Wide enough to read; the actions wrap below it on a narrow window. */}
        <div className="min-w-[18rem] flex-1">
          <p className="flex items-center gap-2 text-sm font-semibold">
            <span className="text-danger">!</span>
            {t('mergeFlow.resolve.title', 'Resolve Conflict')}
          </p>
          <LtrData className="block truncate font-mono text-xs">{entry.path}</LtrData>
          <p className="text-xs text-text-muted">
            {t(
              'mergeFlow.resolve.instruction',
              'Step 1: read current, incoming, and base. Step 2: resolve every file in the sidebar. Step 3: continue only after the continue button unlocks, or abort if you need to discard this conflict path.',
            )}
          </p>
        </div>
        <div className="flex flex-wrap items-center gap-1.5">
          <span className="rounded border border-border px-1 text-[10px]">{settings ? providerStatusLabel(provider, settings) : ''}</span>
          <select
            className="rounded border border-border bg-surface px-1 py-0.5 text-xs"
            title={t('mergeFlow.providerPicker.title', 'Choose the AI provider for merge explanations and resolutions')}
            value={provider}
            onChange={(event) => layout.setAiActionSelectedProvider(event.target.value)}
          >
            {AI_PROVIDERS.map((info) => (
              <option key={info.id} value={info.id}>
                {info.name}
              </option>
            ))}
          </select>
          {setupProblem ? (
            <button
              type="button"
              className={BUTTON}
              onClick={() => {
                layout.setActiveMode('settings');
                layout.setActiveSettingsTab('ai');
              }}
            >
              {t('mergeFlow.openAiSettings', 'Open AI settings')}
            </button>
          ) : null}
          <button type="button" className={BUTTON} disabled={busy} onClick={() => setEditorOpen((open) => !open)}>
            {editorOpen ? t('mergeFlow.manual.hide', 'Hide Manual Edit') : t('mergeFlow.manual.edit', 'Manual Edit')}
          </button>
          <button type="button" className={BUTTON} disabled={busy || !!setupProblem} onClick={() => void explain('current')}>
            {t('mergeFlow.explain.current', 'Explain Current')}
          </button>
          <button type="button" className={BUTTON} disabled={busy || !!setupProblem} onClick={() => void explain('incoming')}>
            {t('mergeFlow.explain.incoming', 'Explain Incoming')}
          </button>
          <button type="button" className={BUTTON} disabled={busy || !!setupProblem} onClick={() => void aiResolve()}>
            {aiBusy ? t('mergeFlow.ai.working', 'AI Working...') : t('mergeFlow.ai.resolve', 'AI Resolve')}
          </button>
        </div>
      </header>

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

      <div className="flex gap-3">
        {sideCard('ours', entry.ours)}
        {sideCard('theirs', entry.theirs)}
      </div>

      {editorOpen ? (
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
      ) : null}

      {insight ? <ConflictInsight insight={insight} testId="merge-insight" /> : null}

      <p data-testid="resolution-status" className="text-xs text-text-muted">
        {entry.resolution === 'ours'
          ? t('mergeFlow.resolution.ours', 'Selected the current branch for this file.')
          : entry.resolution === 'theirs'
            ? t('mergeFlow.resolution.theirs', 'Selected the incoming branch for this file.')
            : entry.resolution === 'manual'
              ? t('mergeFlow.resolution.manual', 'Applied a manual resolution and staged it for this file.')
              : t('mergeFlow.resolution.none', 'Choose which side should be staged for this file, or ask AI to prepare a merged version.')}
      </p>
    </div>
  );
}
