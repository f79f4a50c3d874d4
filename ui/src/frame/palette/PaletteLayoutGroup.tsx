// The palette's layout commands: the presets, the appearance settings and each layout setting.
import { Command } from 'cmdk';
import type { LayoutState } from '../../shared/layout/layoutStore';
import { LAYOUT_PRESET_IDS } from '../../shared/layout/presets';
import { PRESET_LABELS } from '../../shared/layout/presetMessages';
import { showSettingsSection } from '../../shared/layout/navigation';
import { GROUP, Item, usePaletteText, type PaletteRun } from './PaletteItem';
import { LAYOUT_SETTINGS } from './paletteLayoutSettings';

export function PaletteLayoutGroup({ layout, run }: { layout: LayoutState; run: PaletteRun }) {
  const t = usePaletteText();
  return (
    <Command.Group heading={t({ id: 'app.command.group.layout', defaultMessage: 'Layout' })} className={GROUP}>
      {LAYOUT_PRESET_IDS.map((id) => (
        <Item
          key={id}
          value={`layout-preset-${id}`}
          title={
            layout.layoutPreset === id
              ? t({ id: 'app.command.layout.active', defaultMessage: 'Active Layout: {label}' }, { label: t(PRESET_LABELS[id].label) })
              : t({ id: 'app.command.layout.apply', defaultMessage: 'Apply Layout: {label}' }, { label: t(PRESET_LABELS[id].label) })
          }
          hint={t(PRESET_LABELS[id].description)}
          onSelect={run(() => layout.actions.applyLayoutPreset(id))}
        />
      ))}
      <Item
        value="layout-more-controls"
        title={t({ id: 'topChrome.layout.moreControls', defaultMessage: 'More layout controls' })}
        onSelect={run(() => showSettingsSection('appearance'))}
      />
      {LAYOUT_SETTINGS.map((setting) => (
        <Item
          key={setting.value}
          value={setting.value}
          title={t(setting.isOn(layout) ? setting.on : setting.set)}
          hint={t(setting.hint)}
          onSelect={run(() => setting.apply(layout.actions))}
        />
      ))}
    </Command.Group>
  );
}
