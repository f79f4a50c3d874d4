// The AI section's small decisions: a provider card's detail line, the key block's label and the
// hint under the model field.
import type { AiProviderId } from '../../ai';
import type { Derived } from './aiSettingsParts';

/** A card's second line: the signed-in ChatGPT account, else the model in use, else what to do next. */
export function providerCardDetail(
  provider: { id: AiProviderId; defaultModel: string; liveModels?: boolean },
  settings: { authMode?: string; authAccountLabel: string; model: string },
  usable: boolean,
): string {
  const account = provider.id === 'openai' && settings.authMode === 'chatgpt_codex' ? settings.authAccountLabel.trim() : '';
  return account || (usable ? settings.model.trim() || provider.defaultModel : provider.liveModels ? 'discover after setup' : 'enter model');
}

export function keyLabel(derived: Pick<Derived, 'usesAdc' | 'usesChatGpt'>): string {
  if (derived.usesAdc) return 'Google ADC / OAuth';
  return derived.usesChatGpt ? 'ChatGPT / Codex Sign-In' : 'API Key';
}

export type ModelHint = 'chipsAfterDiscovery' | 'azureDeploymentName' | 'manualEntry';

/** What the model field says while there are no discovered models to pick from. */
export function modelHint(liveModels: boolean | undefined, provider: AiProviderId): ModelHint {
  if (liveModels) return 'chipsAfterDiscovery';
  return provider === 'azure' ? 'azureDeploymentName' : 'manualEntry';
}
