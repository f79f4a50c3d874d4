// The sections of the settings mode in side panel order, with the names the stage headline uses.
import type { MessageDescriptor } from 'react-intl';

export type SettingsSectionId = 'general' | 'appearance' | 'integrations' | 'ai' | 'agents' | 'about';

export const SETTINGS_SECTIONS: ReadonlyArray<{ id: SettingsSectionId; title: MessageDescriptor }> = [
  { id: 'general', title: { id: 'settings.stage.tab.general', defaultMessage: 'General' } },
  { id: 'appearance', title: { id: 'settings.stage.tab.appearance', defaultMessage: 'Appearance' } },
  { id: 'integrations', title: { id: 'settings.stage.tab.integrations', defaultMessage: 'Integrations' } },
  { id: 'ai', title: { id: 'settings.stage.tab.ai', defaultMessage: 'AI / Vantry' } },
  { id: 'agents', title: { id: 'settings.stage.tab.agents', defaultMessage: 'Agents / MCP' } },
  { id: 'about', title: { id: 'settings.stage.tab.about', defaultMessage: 'About' } },
];

/** The section to show for a stored tab id; anything unknown (or not text) shows General. */
export function resolveSettingsSection(tab: unknown): SettingsSectionId {
  return SETTINGS_SECTIONS.find((section) => section.id === tab)?.id ?? 'general';
}
