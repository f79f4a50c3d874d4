// The lens's header: the file and its alignment strategy, the AI provider, and the lens-wide actions.
import type { AiProviderId } from '../../ai';
import { AiProviderSelect, AiProviderStatusPill, OpenAISettingsButton } from '../../ai';
import { useMergeWorkspace } from '../../session/mergeWorkspace/mergeWorkspaceStore';
import { LtrData } from '../../shared/DataText';
import { BUTTON } from './conflictActions';
import { hasSemanticStrategy } from './conflictText';
import type { LensActions, Resolver } from './lensActions';

export function LensHeader({ resolver, path, actions }: { resolver: Resolver; path: string; actions: LensActions }) {
  const { t, aiConfig, aiBusy, layout, chosenProvider, provider, settings, setupProblem, busy } = resolver;
  const semantic = hasSemanticStrategy(path);
  return (
    <header className="flex flex-wrap items-start gap-3">
      {/* Wide enough to read; the actions wrap below it on a narrow window. */}
      <div className="min-w-[18rem] flex-1">
        <p className="flex flex-wrap items-center gap-2 text-sm">
          <span className="rounded-full bg-accent/15 px-2 py-0.5 text-xs font-semibold text-accent">
            {t('semanticMerge.lensTitle', 'Three-Way Merge Lens')}
          </span>
          <LtrData className="truncate font-mono text-xs">{path}</LtrData>
          <span
            data-testid="lens-strategy"
            title={
              semantic
                ? t(
                    'semanticMerge.strategy.semanticDescription',
                    'Ostrel highlights the changed code block first, then falls back to text ranges if deeper semantic parsing is unavailable.',
                  )
                : t(
                    'semanticMerge.strategy.fallbackDescription',
                    'No semantic parser is available for this file type, so Ostrel uses safe text block alignment.',
                  )
            }
            className={`rounded-full border px-2 py-0.5 text-[10px] font-semibold ${semantic ? 'border-accent/50 text-accent' : 'border-warning/50 text-warning'}`}
          >
            {semantic ? t('semanticMerge.strategy.semantic', 'Semantic alignment') : t('semanticMerge.strategy.fallback', 'Text fallback')}
          </span>
        </p>
        <p className="mt-1 text-xs text-text-muted">
          {t(
            'semanticMerge.lensIntro',
            'Compare Base, Current, and Incoming side by side. Block actions prepare a safe manual draft; nothing is written until you apply the manual result or choose a whole-side resolution.',
          )}
        </p>
      </div>
      <div className="flex flex-wrap items-center gap-1.5">
        <AiProviderStatusPill provider={provider} settings={settings} />
        <AiProviderSelect
          providers={aiConfig.providers}
          defaultProvider={aiConfig.defaultProvider as AiProviderId}
          selectedProvider={chosenProvider}
          onChange={(next) => layout.setAiActionSelectedProvider(next ?? '')}
          tooltip={t('semanticMerge.providerPicker.title', 'Choose the AI provider for the three-way merge lens')}
        />
        {setupProblem ? <OpenAISettingsButton provider={provider} label={t('mergeFlow.openAiSettings', 'Open AI settings')} /> : null}
        <button type="button" className={BUTTON} onClick={() => useMergeWorkspace.getState().closeLens()}>
          {t('semanticMerge.backToFlow', 'Back to conflict flow')}
        </button>
        <button type="button" className={BUTTON} disabled={busy || !!setupProblem} onClick={() => void actions.explain('ours')}>
          {t('semanticMerge.explainCurrent', 'Explain current')}
        </button>
        <button type="button" className={BUTTON} disabled={busy || !!setupProblem} onClick={() => void actions.explain('theirs')}>
          {t('semanticMerge.explainIncoming', 'Explain incoming')}
        </button>
        <button type="button" className={BUTTON} disabled={busy} onClick={() => void actions.copyContext()}>
          {t('semanticMerge.copyContext', 'Copy 3-way context')}
        </button>
        <button type="button" className={BUTTON} disabled={busy || !!setupProblem} onClick={() => void resolver.aiResolve()}>
          {aiBusy ? t('mergeFlow.ai.working', 'AI Working...') : t('mergeFlow.ai.resolve', 'AI Resolve')}
        </button>
      </div>
    </header>
  );
}
