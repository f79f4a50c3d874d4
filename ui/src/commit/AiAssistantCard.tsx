// The composer's AI assistant: the provider and its state, the connection test, Generate, and
// what the last generation said.
import { AI_PROVIDERS, providerStatusLabel } from '../ai';
import { LtrData, WrittenText } from '../shared/DataText';
import { SMALL_BUTTON } from './ComposerNotices';
import { useComposerText } from './composerText';
import type { useCommitAssistant } from './useCommitAssistant';

export function AiAssistantCard({
  assistant,
  generateDisabled,
  onGenerate,
}: {
  assistant: ReturnType<typeof useCommitAssistant>;
  generateDisabled: boolean;
  onGenerate(): void;
}) {
  const t = useComposerText();
  const { provider, providerSettings, setupMessage, collapsed, testResult, testing, feedback } = assistant;
  return (
    <div data-testid="ai-assistant" data-collapsed={collapsed ? 'true' : 'false'} className="rounded border border-border p-2 text-xs">
      <div className="flex items-center gap-2">
        <span className="font-semibold">{t('commitComposer.ai.assistant', 'AI assistant')}</span>
        {setupMessage ? <span className="rounded bg-warning/20 px-1 text-[10px]">{t('commitComposer.ai.setupNeeded', 'Setup needed')}</span> : null}
        <span className="flex-1" />
        <button type="button" className={SMALL_BUTTON} aria-expanded={!collapsed} onClick={assistant.toggle}>
          {collapsed ? t('commitComposer.ai.expand', 'Show') : t('commitComposer.ai.collapse', 'Hide')}
        </button>
      </div>
      {collapsed ? (
        <p className="mt-1 text-text-muted">
          {setupMessage
            ? t('commitComposer.ai.setupNeededHint', 'Set up an AI provider to write commit messages from the staged diff.')
            : t('commitComposer.ai.collapsedHint', 'Open the assistant to write the message from the staged diff.')}
        </p>
      ) : (
        <div className="mt-1 flex flex-col gap-1.5">
          <p className="text-text-muted">
            {t('commitComposer.ai.expandedHint', 'The assistant reads the staged diff only and fills in subject and description for you to edit.')}
          </p>
          <div className="flex flex-wrap items-center gap-1.5">
            <span className="rounded border border-border px-1 text-[10px]">{providerStatusLabel(provider, providerSettings)}</span>
            <select
              className="rounded border border-border bg-surface px-1 py-0.5"
              title={t('commitComposer.ai.providerPickerTitle', 'AI provider for commit messages')}
              value={provider}
              onChange={(event) => assistant.pickProvider(event.target.value)}
            >
              {AI_PROVIDERS.map((info) => (
                <option key={info.id} value={info.id}>
                  {info.name}
                </option>
              ))}
            </select>
            {setupMessage ? (
              <button type="button" className={SMALL_BUTTON} onClick={assistant.openSettings}>
                {t('commitComposer.ai.openSettings', 'AI settings')}
              </button>
            ) : null}
            <button
              type="button"
              className={SMALL_BUTTON}
              title={t('commitComposer.ai.testProviderTitle', 'Test the provider connection')}
              disabled={testing}
              onClick={() => void assistant.test()}
            >
              {testing ? t('commitComposer.ai.testing', 'Testing...') : t('commitComposer.ai.test', 'Test')}
            </button>
            <button
              type="button"
              className={SMALL_BUTTON}
              title={t('commitComposer.ai.generateTitle', 'Write the message from the staged diff')}
              disabled={generateDisabled}
              onClick={onGenerate}
            >
              {t('commitComposer.ai.generate', 'Generate')}
            </button>
          </div>
          {testResult || setupMessage ? (
            <div data-testid="provider-health" className={`rounded border p-1.5 ${testResult?.ok ? 'border-success/50' : 'border-warning/50'}`}>
              <WrittenText>{testResult?.message || setupMessage}</WrittenText>
              {testResult?.resolved_model ? (
                <LtrData className="block text-text-muted">
                  {testResult.resolved_provider} · {testResult.resolved_model} · {testResult.latency_ms} ms
                </LtrData>
              ) : null}
            </div>
          ) : null}
        </div>
      )}
      {feedback ? (
        <div
          data-testid="generation-feedback"
          data-kind={feedback.kind}
          className={`mt-1.5 rounded border p-1.5 ${feedback.kind === 'success' ? 'border-success/50' : 'border-warning/50'}`}
        >
          <p className="font-semibold">{feedback.title}</p>
          <p>
            <WrittenText>{feedback.message}</WrittenText>
          </p>
          {feedback.meta ? (
            <p className="text-text-muted">
              <WrittenText>{feedback.meta}</WrittenText>
            </p>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
