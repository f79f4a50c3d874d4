// The settings mode's stage: one section at a time, chosen only in the side panel. The stage reads
// the stored section and has no tab bar of its own.
import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from 'react';
import { useIntl } from 'react-intl';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { loadChunk } from '../shared/loadChunk';
import { resolveSettingsSection, SETTINGS_SECTIONS, type SettingsSectionId } from './sections';

const SECTIONS: Record<SettingsSectionId, LazyExoticComponent<ComponentType>> = {
  general: lazy(() => loadChunk(() => import('./general/GeneralSettings'))),
  appearance: lazy(() => loadChunk(() => import('./appearance/AppearanceSettings'))),
  integrations: lazy(() => loadChunk(() => import('./integrations/IntegrationSettings'))),
  ai: lazy(() => loadChunk(() => import('./ai/AiSettings'))),
  agents: lazy(() => loadChunk(() => import('./agents/AgentMcpSettings'))),
  about: lazy(() => loadChunk(() => import('./about/AboutSettings'))),
};

export default function SettingsStageContent() {
  const intl = useIntl();
  const section = resolveSettingsSection(useLayoutStore((state) => state.activeSettingsTab));
  const title = intl.formatMessage(SETTINGS_SECTIONS.find((entry) => entry.id === section)!.title);
  const Section = SECTIONS[section];
  return (
    <div className="layout-stage h-full overflow-y-auto bg-bg" data-stage="settings" data-settings-section={section}>
      <div className="mx-auto flex max-w-5xl flex-col gap-4 p-6">
        <header>
          <p className="text-[11px] font-semibold uppercase tracking-widest text-accent">
            {intl.formatMessage({ id: 'settings.stage.eyebrow', defaultMessage: 'Settings' })}
          </p>
          <h1 className="mt-1 text-xl font-semibold text-text" data-testid="settings-headline">
            {intl.formatMessage({ id: 'settings.stage.selectedSection', defaultMessage: 'Selected section: {section}' }, { section: title })}
          </h1>
          <p className="mt-1 text-sm text-text-muted">
            {intl.formatMessage({
              id: 'settings.stage.description',
              defaultMessage:
                'The left side panel is the only navigation surface here. This keeps Settings predictable and avoids showing two competing tab bars.',
            })}
          </p>
        </header>
        <section className="rounded-xl border border-info-box-border bg-info-box-bg p-3 text-xs text-text">
          <h2 className="font-semibold">{intl.formatMessage({ id: 'settings.stage.whatToExpect', defaultMessage: 'What to expect' })}</h2>
          <ul className="mt-1 list-disc ps-5 text-text-muted">
            <li>
              {intl.formatMessage({
                id: 'settings.stage.expect.immediateSave',
                defaultMessage: 'Changes save immediately unless a provider needs a specific connect or test step.',
              })}
            </li>
            <li>
              {intl.formatMessage({
                id: 'settings.stage.expect.providerGuidance',
                defaultMessage: 'Integration cards surface provider-specific guidance and validation, not generic copy.',
              })}
            </li>
            <li>
              {intl.formatMessage({
                id: 'settings.stage.expect.menu',
                defaultMessage: 'If you need another section, use the Settings menu on the left instead of hunting for duplicated tabs here.',
              })}
            </li>
          </ul>
        </section>
        <Suspense
          fallback={<p className="text-sm text-text-muted">{intl.formatMessage({ id: 'app.loading.settings', defaultMessage: 'Loading settings...' })}</p>}
        >
          <Section />
        </Suspense>
      </div>
    </div>
  );
}
