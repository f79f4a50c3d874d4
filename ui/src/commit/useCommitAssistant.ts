// The AI assistant of the composer: which provider it uses, whether that provider is set up, its
// connection test and the feedback of the last generated message.
import { useEffect, useState } from 'react';
import { sendCommand } from '../bridge/commands';
import { providerInfo, providerSetupMessage, useAiService, type AiProviderId } from '../ai';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { useToastStore } from '../shared/notices/toastStore';
import { composerProvider, generateMessage, isAssistantCollapsed, type GenerationFeedback } from './composerModel';
import type { ComposerText } from './composerText';

export interface TestResult {
  ok: boolean;
  message: string;
  resolved_provider?: string;
  resolved_model?: string;
  resolved_endpoint?: string;
  latency_ms: number;
}

export function useCommitAssistant({ repoId, stagedCount, t }: { repoId: string | null; stagedCount: number; t: ComposerText }) {
  const aiConfig = useAiService((s) => s.config);
  const storedProvider = useLayoutStore((s) => s.commitComposerSelectedProvider);
  const storedCollapsed = useLayoutStore((s) => s.commitComposerAiCollapsed);
  const layout = useLayoutStore((s) => s.actions);
  const [testResult, setTestResult] = useState<TestResult | null>(null);
  const [testing, setTesting] = useState(false);
  const [feedback, setFeedback] = useState<GenerationFeedback | null>(null);
  const [toggledHere, setToggledHere] = useState(false);

  const known = (id: string) => !!providerInfo(id);
  const provider = composerProvider(storedProvider, aiConfig.defaultProvider, known) as AiProviderId;
  const providerSettings = aiConfig.providers[provider];
  const setupMessage = providerSettings ? providerSetupMessage(provider, providerSettings) : undefined;
  const providerName = providerInfo(provider)?.name ?? provider;
  const collapsed = isAssistantCollapsed(storedCollapsed, !!setupMessage, toggledHere);

  useEffect(() => {
    setTestResult(null);
    setFeedback(null);
  }, [provider, providerSettings?.endpoint, providerSettings?.model, providerSettings?.authAccountLabel]);

  /** A repository of its own shows no earlier test or generation. */
  const forget = () => {
    setTestResult(null);
    setFeedback(null);
  };

  /** Writes the message from the staged diff; it hands back the fields to fill, if any. */
  const generate = async () => {
    const outcome = await generateMessage(
      { repoId, stagedCount, provider, providerName, setupMessage },
      {
        // generateMessage asks only with a repository open.
        readStagedDiff: async () => (repoId ? String((await sendCommand('rpc_get_staged_diff', { repoId })) ?? '') : ''),
        generate: (diff) =>
          useAiService.getState().generateCommitMessage(diff, storedProvider && known(storedProvider) ? (storedProvider as AiProviderId) : undefined),
        text: (id, defaultMessage, values) => t(id, defaultMessage, values),
      },
    );
    setFeedback(outcome.feedback);
    if (outcome.notice) useToastStore.getState()[outcome.notice.kind === 'success' ? 'success' : 'error'](outcome.notice.text);
    return outcome.message;
  };

  const test = async () => {
    if (setupMessage) {
      setTestResult({ ok: false, message: setupMessage, latency_ms: 0 });
      useToastStore.getState().error(setupMessage);
      return;
    }
    setTesting(true);
    try {
      const reply = (await useAiService.getState().testProviderConnection(provider)) as Partial<TestResult>;
      const result: TestResult = { latency_ms: 0, ...reply, ok: reply.ok !== false, message: reply.message ?? '' };
      setTestResult(result);
      if (result.ok) useToastStore.getState().success(t('commitComposer.ai.connectionOk', '{provider} connection OK.', { provider: providerName }));
      else useToastStore.getState().error(result.message);
    } catch (error) {
      const message = error instanceof Error ? error.message : String(error);
      setTestResult({ ok: false, message, latency_ms: 0 });
    } finally {
      setTesting(false);
    }
  };

  const toggle = () => {
    setToggledHere(true);
    layout.setCommitComposerAiCollapsed(!collapsed);
  };
  const pickProvider = (id: string) => {
    setToggledHere(true);
    layout.setCommitComposerSelectedProvider(id);
  };
  const openSettings = () => {
    layout.setActiveMode('settings');
    layout.setActiveSettingsTab('ai');
  };

  return { provider, providerSettings, setupMessage, collapsed, testResult, testing, feedback, forget, generate, test, toggle, pickProvider, openSettings };
}
