// The simple resolver's header: the file and what to do, then the AI provider and the actions
// (manual edit, explaining either side, an AI resolution).
import { AI_PROVIDERS, providerStatusLabel } from '../../ai';
import { LtrData } from '../../shared/DataText';
import { BUTTON } from './conflictActions';
import type { ConflictResolver } from './useConflictResolver';

export function MergeFlowHeader({ resolver, path }: { resolver: ConflictResolver; path: string }) {
  const { t, layout, provider, settings, setupProblem, busy, aiBusy, editorOpen, setEditorOpen, aiResolve } = resolver;
  const explain = (side: 'current' | 'incoming') => resolver.explain(side === 'current' ? 'ours' : 'theirs', side);
  return (
    <header className="flex flex-wrap items-start gap-3">
      {/* Wide enough to read; the actions wrap below it on a narrow window. */}
      <div className="min-w-[18rem] flex-1">
        <p className="flex items-center gap-2 text-sm font-semibold">
          <span className="text-danger">!</span>
          {t('mergeFlow.resolve.title', 'Resolve Conflict')}
        </p>
        <LtrData className="block truncate font-mono text-xs">{path}</LtrData>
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
  );
}
