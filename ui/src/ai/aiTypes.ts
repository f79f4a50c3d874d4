// The shapes the AI store and its reply readers share: the saved provider settings and a model list
// with where it came from.
import type { AiProviderId, ProviderSettings } from './providers';

export interface AiConfig {
  defaultProvider: AiProviderId;
  providers: Record<AiProviderId, ProviderSettings>;
}

export interface ModelDiscovery {
  models: string[];
  resolved_provider: string;
  resolved_endpoint: string;
  from_network: boolean;
  source: 'curated' | 'live' | 'provider';
  fallback_reason?: string;
  source_url: string;
  curated_at?: string;
  message?: string;
}
