// What the ai feature offers the rest of the page; everything else in the folder is its own.
export { AiProviderHealthCard, AiProviderSelect, AiProviderStatusPill, OpenAISettingsButton, useProviderSettings } from './AiProviderWidgets';
export { type ModelDiscovery } from './aiTypes';
export { useAiService } from './aiServiceStore';
export {
  type AuthStatus,
  catalogueView,
  chatGptStatusLine,
  deriveProvider,
  endpointOptional,
  failedHealth,
  type Health,
  keyNotes,
  selectedProvider,
  settingsOrDefault,
} from './aiSettingsModel';
export {
  AI_PROVIDERS,
  aiErrorMessage,
  type AiProviderId,
  type AuthMode,
  isProviderUsable,
  providerInfo,
  providerSetupMessage,
  providerStatusLabel,
} from './providers';
