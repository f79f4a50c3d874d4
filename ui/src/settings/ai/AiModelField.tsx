// The AI section's model field: the model id, live discovery, the discovered models as chips and
// what the catalogue came from.
import { Search } from 'lucide-react';
import { useIntl } from 'react-intl';
import { catalogueView, type AiProviderId, type ModelDiscovery } from '../../ai';
import { Pill } from '../../shared/SettingsParts';
import { BUTTON, FIELD, type ProviderInfo, type ProviderPatch, type ProviderSettings } from './aiSettingsParts';
import { modelHint } from './aiSettingsView';

const MODEL_HINTS = {
  chipsAfterDiscovery: {
    id: 'app.ai.modelCatalog.chipsAfterDiscovery',
    defaultMessage: 'Model chips appear after live discovery succeeds. You can still type any model identifier manually.',
  },
  azureDeploymentName: {
    id: 'app.ai.modelCatalog.azureDeploymentName',
    defaultMessage: 'Azure uses your deployment name here, not a global model id. Type the deployment configured in Azure.',
  },
  manualEntry: {
    id: 'app.ai.modelCatalog.manualEntry',
    defaultMessage: 'Type a model id manually or use the provider documentation if live discovery is unavailable.',
  },
};

function CatalogueNotes({ selected, catalogue }: { selected: AiProviderId; catalogue: ModelDiscovery }) {
  const intl = useIntl();
  const view = catalogueView(selected, catalogue);
  if (!view) return null;
  return (
    <div className="flex flex-col gap-1 rounded-md border border-border p-2 text-xs text-text-muted" data-testid="ai-catalogue">
      <span className="flex flex-wrap items-center gap-2">
        <Pill tone={view.badge === 'live' ? 'success' : 'warning'}>
          {view.badge === 'live'
            ? intl.formatMessage({ id: 'app.ai.modelCatalog.live', defaultMessage: 'Live catalog' })
            : intl.formatMessage({ id: 'app.ai.modelCatalog.fallback', defaultMessage: 'Fallback list' })}
        </Pill>
        {catalogue.resolved_endpoint ? (
          <code className="font-mono" dir="ltr">
            {catalogue.resolved_endpoint}
          </code>
        ) : null}
      </span>
      <span>{intl.formatMessage({ id: 'app.ai.modelCatalog.source', defaultMessage: 'Source: {source}' }, { source: view.source })}</span>
      {view.curated ? (
        <span>{intl.formatMessage({ id: 'app.ai.modelCatalog.curatedAt', defaultMessage: 'Curated {date}' }, { date: view.curated })}</span>
      ) : null}
      {catalogue.message ? <span>{catalogue.message}</span> : null}
      {view.badge === 'fallback' ? (
        <span>
          {intl.formatMessage(
            {
              id: 'app.ai.modelCatalog.fallbackExplanation',
              defaultMessage:
                'This fallback is intentionally short. It is not a live catalog; prefer Discover Live Catalog once credentials are configured.{reference}',
            },
            {
              reference: view.reference
                ? ` ${intl.formatMessage({ id: 'app.ai.modelCatalog.reference', defaultMessage: 'Reference: {url}' }, { url: view.reference })}`
                : '',
            },
          )}
        </span>
      ) : null}
    </div>
  );
}

export function AiModelField({
  selected,
  info,
  settings,
  patch,
  catalogue,
  discovering,
  busy,
  onDiscover,
}: {
  selected: AiProviderId;
  info: ProviderInfo;
  settings: ProviderSettings;
  patch(values: ProviderPatch): void;
  catalogue: ModelDiscovery | null;
  discovering: boolean;
  busy: boolean;
  onDiscover(): void;
}) {
  const intl = useIntl();
  return (
    <>
      <label className="flex flex-col gap-1 text-xs font-semibold text-text-muted">
        {intl.formatMessage({ id: 'app.ai.model.label', defaultMessage: 'Model' })}
        <input className={FIELD} value={settings.model} placeholder={info.defaultModel} dir="ltr" onChange={(event) => patch({ model: event.target.value })} />
      </label>
      <div className="flex flex-wrap items-center gap-2">
        <button type="button" className={BUTTON} disabled={busy || discovering} onClick={onDiscover}>
          <Search size={14} />
          {discovering
            ? intl.formatMessage({ id: 'app.ai.modelCatalog.loading', defaultMessage: 'Loading models...' })
            : intl.formatMessage({ id: 'app.ai.modelCatalog.discoverLive', defaultMessage: 'Discover Live Catalog' })}
        </button>
      </div>
      {catalogue && catalogue.models.length > 0 ? (
        <div className="flex flex-wrap gap-1" data-testid="ai-model-chips">
          {catalogue.models.map((model) => (
            <button
              key={model}
              type="button"
              onClick={() => patch({ model })}
              dir="ltr"
              className={`rounded-full border px-2 py-0.5 font-mono text-[11px] ${model === settings.model ? 'border-accent bg-accent-transparent text-accent' : 'border-border text-text'}`}
            >
              {model}
            </button>
          ))}
        </div>
      ) : (
        <p className="text-xs text-text-muted">{intl.formatMessage(MODEL_HINTS[modelHint(info.liveModels, selected)])}</p>
      )}
      {catalogue ? <CatalogueNotes selected={selected} catalogue={catalogue} /> : null}
    </>
  );
}
