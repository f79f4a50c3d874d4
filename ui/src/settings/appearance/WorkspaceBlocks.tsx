// The workspace-wide appearance choices: theme, how much guidance shows, layout presets, where the
// commit panel docks and how dense the workspace is.
import { Layers, LayoutPanelLeft, Palette, Rows3, Wand2 } from 'lucide-react';
import { useIntl } from 'react-intl';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { LAYOUT_PRESET_IDS, LAYOUT_PRESETS } from '../../shared/layout/presets';
import { ChoiceCard } from '../../shared/SettingsParts';
import { Block, Choices, ThemePreview } from './appearanceParts';
import { DENSITY_CHOICES, DOCK_CHOICES, PRESENTATION_CHOICES, THEME_OPTIONS } from './appearanceTexts';

export function ThemeBlock() {
  const intl = useIntl();
  const themeMode = useLayoutStore((state) => state.themeMode);
  const setThemeMode = useLayoutStore((state) => state.actions.setThemeMode);
  return (
    <Block
      icon={<Palette size={16} />}
      columns={5}
      title={intl.formatMessage({ id: 'appearance.interfaceTheme.title', defaultMessage: 'Interface Theme' })}
      description={intl.formatMessage({
        id: 'appearance.interfaceTheme.description',
        defaultMessage: 'Choose a global color scheme. All UI elements adapt to the selected theme.',
      })}
    >
      {THEME_OPTIONS.map((theme) => (
        <ChoiceCard
          key={theme.id}
          testId={`theme-${theme.id}`}
          active={themeMode === theme.id}
          onSelect={() => setThemeMode(theme.id)}
          title={intl.formatMessage(theme.label)}
        >
          <ThemePreview colors={theme.colors} />
        </ChoiceCard>
      ))}
    </Block>
  );
}

export function PresentationBlock() {
  const intl = useIntl();
  const mode = useLayoutStore((state) => state.workspacePresentationMode);
  const setMode = useLayoutStore((state) => state.actions.setWorkspacePresentationMode);
  return (
    <Block
      icon={<Wand2 size={16} />}
      title={intl.formatMessage({ id: 'appearance.workspaceExperience.title', defaultMessage: 'Workspace Experience' })}
      description={intl.formatMessage({
        id: 'appearance.workspaceExperience.description',
        defaultMessage:
          'Choose how much explanation the main repository workspace shows. Clean mode hides non-critical copy but keeps safety, conflicts and recovery guidance intact.',
      })}
      note={
        mode === 'custom'
          ? intl.formatMessage({
              id: 'appearance.workspaceExperience.customNote',
              defaultMessage: 'The workspace is currently custom because one or more layout, guidance or graph controls were changed manually.',
            })
          : undefined
      }
    >
      <Choices choices={PRESENTATION_CHOICES} current={mode} onSelect={setMode} />
    </Block>
  );
}

export function PresetBlock() {
  const intl = useIntl();
  const layoutPreset = useLayoutStore((state) => state.layoutPreset);
  const applyLayoutPreset = useLayoutStore((state) => state.actions.applyLayoutPreset);
  return (
    <Block
      icon={<Layers size={16} />}
      columns={3}
      title={intl.formatMessage({ id: 'appearance.layoutPresets.title', defaultMessage: 'Layout Presets' })}
      description={intl.formatMessage({
        id: 'appearance.layoutPresets.description',
        defaultMessage:
          'Apply a complete layout configuration with one click. Each preset adjusts panel widths, graph orientation, and density for a specific workflow.',
      })}
    >
      {LAYOUT_PRESET_IDS.map((id) => (
        <ChoiceCard
          key={id}
          testId={`preset-${id}`}
          active={layoutPreset === id}
          onSelect={() => applyLayoutPreset(id)}
          title={LAYOUT_PRESETS[id].label}
          description={LAYOUT_PRESETS[id].description}
        />
      ))}
    </Block>
  );
}

export function DockBlock() {
  const intl = useIntl();
  const dock = useLayoutStore((state) => state.commitPanelDock);
  const setDock = useLayoutStore((state) => state.actions.setCommitPanelDock);
  return (
    <Block
      icon={<LayoutPanelLeft size={16} />}
      title={intl.formatMessage({ id: 'appearance.workspaceLayout.title', defaultMessage: 'Workspace Layout' })}
      description={intl.formatMessage({
        id: 'appearance.workspaceLayout.description',
        defaultMessage: 'Guided layout controls for the main workspace. This reshapes the commit area without opening arbitrary docking combinations.',
      })}
    >
      <Choices choices={DOCK_CHOICES} current={dock} onSelect={setDock} />
    </Block>
  );
}

export function DensityBlock() {
  const intl = useIntl();
  const density = useLayoutStore((state) => state.workspaceInformationDensity);
  const applyDensity = useLayoutStore((state) => state.actions.applyWorkspaceInformationDensity);
  return (
    <Block
      icon={<Rows3 size={16} />}
      columns={3}
      title={intl.formatMessage({ id: 'appearance.workspaceDensity.title', defaultMessage: 'Workspace Information Density' })}
      description={intl.formatMessage({
        id: 'appearance.workspaceDensity.description',
        defaultMessage:
          'Decide how much guidance and reference detail the workspace shows by default across the toolbar, sidebar, status panel and branch focus views.',
      })}
      note={
        density === 'custom'
          ? intl.formatMessage({
              id: 'appearance.workspaceDensity.customNote',
              defaultMessage:
                'The workspace is currently in custom density mode because one or more help surfaces or branch focus options were adjusted manually.',
            })
          : undefined
      }
    >
      <Choices choices={DENSITY_CHOICES} current={density} onSelect={applyDensity} />
    </Block>
  );
}
