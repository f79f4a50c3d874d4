// The AI section's wiring: the section's own provider choice, resetting stale test and discovery
// results, the ChatGPT status read, and save, make-default, test and discover.
import { useEffect, useState, type FormEvent } from 'react';
import { useIntl } from 'react-intl';
import { aiErrorMessage, failedHealth, useAiService, type AiProviderId, type Health, type ModelDiscovery } from '../../ai';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import type { Derived, ProviderInfo, ProviderSettings } from './aiSettingsParts';
import { toAuthStatus, useChatGptSignIn } from './signIn';

export function useAiSettingsActions(selected: AiProviderId, info: ProviderInfo, settings: ProviderSettings, derived: Derived) {
  const intl = useIntl();
  const toasts = useToastStore.getState();
  const layout = useLayoutStore();
  const defaultProvider = useAiService((state) => state.config.defaultProvider);
  const ai = useAiService.getState;
  const [health, setHealth] = useState<Health | null>(null);
  const [testing, setTesting] = useState(false);
  const [catalogue, setCatalogue] = useState<ModelDiscovery | null>(null);
  const [discovering, setDiscovering] = useState(false);

  // The section keeps the provider it shows (the composer's pick or the default) as its own choice.
  useEffect(() => {
    if (!layout.aiSettingsSelectedProvider && defaultProvider) layout.actions.setAiSettingsSelectedProvider(selected);
  }, [defaultProvider, layout.aiSettingsSelectedProvider, layout.actions, selected]);

  useEffect(() => setHealth(null), [selected, settings.model, settings.endpoint, settings.apiKey, settings.authMode]);
  useEffect(() => setCatalogue(null), [selected, settings.endpoint, settings.apiKey, settings.authMode]);

  useEffect(() => {
    if (!derived.usesChatGpt || useChatGptSignIn.getState().busy) return undefined;
    let live = true;
    ai()
      .getProviderAuthStatus('openai')
      .then(
        (reply) =>
          live && !useChatGptSignIn.getState().busy && useChatGptSignIn.getState().setStatus(toAuthStatus(reply as unknown as Record<string, unknown>)),
        () => live && !useChatGptSignIn.getState().busy && useChatGptSignIn.getState().setStatus(null),
      );
    return () => {
      live = false;
    };
  }, [derived.usesChatGpt, ai]);

  const save = async (event?: FormEvent) => {
    event?.preventDefault();
    if (await ai().saveConfig(selected)) toasts.success(intl.formatMessage({ id: 'app.ai.save.success', defaultMessage: 'AI settings saved successfully!' }));
    else
      toasts.error(
        intl.formatMessage({ id: 'app.ai.save.error', defaultMessage: 'Failed to save AI settings: {error}' }, { error: ai().lastError || 'unknown error' }),
      );
  };

  const makeDefault = async () => {
    const previous = ai().config.defaultProvider;
    ai().setDefaultProvider(selected);
    if (!(await ai().saveConfig(selected))) {
      ai().setDefaultProvider(previous);
      toasts.error(ai().lastError || 'Failed to save the default AI provider. Check the selected provider settings and try again.');
    }
  };

  const test = async () => {
    if (derived.testBlockedReason) {
      setHealth(failedHealth(selected, settings, derived.testBlockedReason));
      toasts.error(derived.testBlockedReason);
      return;
    }
    setTesting(true);
    try {
      const reply = (await ai().testProviderConnection(selected)) as Partial<Health>;
      const result: Health = { ...failedHealth(selected, settings, ''), ...reply, ok: reply.ok === true, message: reply.message ?? '' };
      setHealth(result);
      if (result.ok) toasts.success(`${info.name} connection OK.`);
      else toasts.error(result.message || `${info.name} connection failed.`);
    } catch (failure) {
      setHealth(failedHealth(selected, settings, aiErrorMessage(failure)));
      toasts.error(aiErrorMessage(failure));
    } finally {
      setTesting(false);
    }
  };

  const discover = async () => {
    setDiscovering(true);
    try {
      const result = await ai().discoverProviderModels(selected);
      setCatalogue(result);
      if (result.from_network) toasts.success(`${info.name}: ${result.models.length}${result.models.length === 1 ? ' model' : ' models'} discovered.`);
    } catch (failure) {
      toasts.error(aiErrorMessage(failure));
    } finally {
      setDiscovering(false);
    }
  };

  return { health, testing, catalogue, discovering, save, makeDefault, test, discover };
}
