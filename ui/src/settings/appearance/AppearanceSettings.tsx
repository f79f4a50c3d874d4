// The Appearance section: every choice goes through the layout store's own setter, which also
// changes the related fields (that is where the "custom" notes come from).
import { Eye, Layers, LayoutPanelLeft, Palette, Rows3, Spline, Wand2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { LAYOUT_PRESET_IDS, LAYOUT_PRESETS, type InformationDensity } from '../../shared/layout/presets';
import type { ThemeId } from '../../shared/theme';
import { ChoiceCard, SettingsCard, Toggle } from '../../shared/SettingsParts';
import { FontPackSettings } from './FontPackSettings';

export const THEME_OPTIONS: ReadonlyArray<{ id: ThemeId; label: { id: string; defaultMessage: string }; colors: [string, string, string, string] }> = [
  { id: 'light', label: { id: 'appearance.theme.light', defaultMessage: 'Light' }, colors: ['#f9fafb', '#111827', '#e5e7eb', '#2563eb'] },
  { id: 'dark', label: { id: 'appearance.theme.dark', defaultMessage: 'Dark' }, colors: ['#0f172a', '#e2e8f0', '#1e293b', '#60a5fa'] },
  { id: 'midnight', label: { id: 'appearance.theme.midnight', defaultMessage: 'Midnight' }, colors: ['#0a0e27', '#e0e4f8', '#1e2456', '#818cf8'] },
  { id: 'ocean', label: { id: 'appearance.theme.ocean', defaultMessage: 'Ocean' }, colors: ['#0c1929', '#d6e4f0', '#1a3350', '#38bdf8'] },
  { id: 'nord', label: { id: 'appearance.theme.nord', defaultMessage: 'Nord' }, colors: ['#2e3440', '#eceff4', '#4c566a', '#88c0d0'] },
];

export const REMOTE_AVATAR_NOTICE = 'When enabled, Ostrel may contact external avatar providers using hashed Git email or author display names.';

function ThemePreview({ colors: [background, text, border, accent] }: { colors: [string, string, string, string] }) {
  return (
    <span className="flex h-14 flex-col gap-1 rounded-md border p-2" style={{ background, borderColor: border }} aria-hidden>
      <span className="h-1.5 w-3/4 rounded" style={{ background: text, opacity: 0.2 }} />
      <span className="h-1.5 w-1/2 rounded" style={{ background: text, opacity: 0.1 }} />
      <span className="mt-auto h-1.5 w-1/3 rounded" style={{ background: accent, opacity: 0.25 }} />
    </span>
  );
}

function GraphSketch({ accented }: { accented: boolean }) {
  return (
    <svg viewBox="0 0 60 20" className={`h-5 w-16 ${accented ? 'text-accent' : 'text-text-muted'}`} aria-hidden>
      <polyline points="0,16 15,6 30,12 45,4 60,10" fill="none" stroke="currentColor" strokeWidth={accented ? 2.5 : 1.2} />
    </svg>
  );
}

function Block({
  icon,
  title,
  description,
  children,
  note,
  columns = 2,
}: {
  icon: ReactNode;
  title: string;
  description: string;
  children: ReactNode;
  note?: string;
  columns?: 2 | 3 | 5;
}) {
  const grid = columns === 5 ? 'sm:grid-cols-5' : columns === 3 ? 'sm:grid-cols-3' : 'sm:grid-cols-2';
  return (
    <SettingsCard icon={icon} title={title} description={description}>
      <div className={`grid grid-cols-1 gap-2 ${grid}`}>{children}</div>
      {note ? (
        <p className="text-xs text-warning" data-testid="appearance-custom-note">
          {note}
        </p>
      ) : null}
    </SettingsCard>
  );
}

export default function AppearanceSettings() {
  const intl = useIntl();
  const state = useLayoutStore();
  const { actions } = state;
  const t = (id: string, defaultMessage: string) => intl.formatMessage({ id, defaultMessage });
  const densities: InformationDensity[] = ['minimal', 'balanced', 'full'];
  const densityTexts: Record<InformationDensity, [string, string]> = {
    minimal: [
      intl.formatMessage({ id: 'appearance.density.minimal', defaultMessage: 'Minimal' }),
      intl.formatMessage({
        id: 'appearance.density.minimal.description',
        defaultMessage: 'Hide most inline guidance, keep the sidebar focused and emphasize only the most relevant branches.',
      }),
    ],
    balanced: [
      intl.formatMessage({ id: 'appearance.density.balanced', defaultMessage: 'Balanced' }),
      intl.formatMessage({
        id: 'appearance.density.balanced.description',
        defaultMessage: 'Default guided density for day-to-day work: help stays visible where it matters without opening every section.',
      }),
    ],
    full: [
      intl.formatMessage({ id: 'appearance.density.full', defaultMessage: 'Full' }),
      intl.formatMessage({
        id: 'appearance.density.full.description',
        defaultMessage: 'Show the richest workspace context by default, including extra refs, sections and guidance surfaces.',
      }),
    ],
  };
  return (
    <div className="flex flex-col gap-4" data-section="appearance">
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
            active={state.themeMode === theme.id}
            onSelect={() => actions.setThemeMode(theme.id)}
            title={intl.formatMessage(theme.label)}
          >
            <ThemePreview colors={theme.colors} />
          </ChoiceCard>
        ))}
      </Block>
      <Block
        icon={<Wand2 size={16} />}
        title={intl.formatMessage({ id: 'appearance.workspaceExperience.title', defaultMessage: 'Workspace Experience' })}
        description={intl.formatMessage({
          id: 'appearance.workspaceExperience.description',
          defaultMessage:
            'Choose how much explanation the main repository workspace shows. Clean mode hides non-critical copy but keeps safety, conflicts and recovery guidance intact.',
        })}
        note={
          state.workspacePresentationMode === 'custom'
            ? intl.formatMessage({
                id: 'appearance.workspaceExperience.customNote',
                defaultMessage: 'The workspace is currently custom because one or more layout, guidance or graph controls were changed manually.',
              })
            : undefined
        }
      >
        <ChoiceCard
          testId="presentation-guided"
          active={state.workspacePresentationMode === 'guided'}
          onSelect={() => actions.setWorkspacePresentationMode('guided')}
          title={intl.formatMessage({ id: 'appearance.presentation.guided', defaultMessage: 'Guided Workspace' })}
          description={intl.formatMessage({
            id: 'appearance.presentation.guided.description',
            defaultMessage: 'Default Ostrel workspace: inline guidance stays visible while you work through branches, sync and staging.',
          })}
        />
        <ChoiceCard
          testId="presentation-clean"
          active={state.workspacePresentationMode === 'clean'}
          onSelect={() => actions.setWorkspacePresentationMode('clean')}
          title={intl.formatMessage({ id: 'appearance.presentation.clean', defaultMessage: 'Clean Workspace' })}
          description={intl.formatMessage({
            id: 'appearance.presentation.clean.description',
            defaultMessage: 'Minimal repo cockpit: hides non-critical guidance, keeps compact history rows and leaves risky operations protected.',
          })}
        />
      </Block>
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
            active={state.layoutPreset === id}
            onSelect={() => actions.applyLayoutPreset(id)}
            title={LAYOUT_PRESETS[id].label}
            description={LAYOUT_PRESETS[id].description}
          />
        ))}
      </Block>
      <Block
        icon={<LayoutPanelLeft size={16} />}
        title={intl.formatMessage({ id: 'appearance.workspaceLayout.title', defaultMessage: 'Workspace Layout' })}
        description={intl.formatMessage({
          id: 'appearance.workspaceLayout.description',
          defaultMessage: 'Guided layout controls for the main workspace. This reshapes the commit area without opening arbitrary docking combinations.',
        })}
      >
        <ChoiceCard
          testId="dock-right"
          active={state.commitPanelDock === 'right'}
          onSelect={() => actions.setCommitPanelDock('right')}
          title={intl.formatMessage({ id: 'appearance.commitPanel.right', defaultMessage: 'Commit Panel on the Right' })}
          description={intl.formatMessage({
            id: 'appearance.commitPanel.right.description',
            defaultMessage: 'Keep the working tree and commit composer docked as a vertical side rail, close to the history inspector.',
          })}
        />
        <ChoiceCard
          testId="dock-bottom"
          active={state.commitPanelDock === 'bottom'}
          onSelect={() => actions.setCommitPanelDock('bottom')}
          title={intl.formatMessage({ id: 'appearance.commitPanel.bottom', defaultMessage: 'Commit Panel at the Bottom' })}
          description={intl.formatMessage({
            id: 'appearance.commitPanel.bottom.description',
            defaultMessage: 'Move the commit area into a bottom strip so the history view stays wide and the composer feels more direct.',
          })}
        />
      </Block>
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
          state.workspaceInformationDensity === 'custom'
            ? intl.formatMessage({
                id: 'appearance.workspaceDensity.customNote',
                defaultMessage:
                  'The workspace is currently in custom density mode because one or more help surfaces or branch focus options were adjusted manually.',
              })
            : undefined
        }
      >
        {densities.map((density) => (
          <ChoiceCard
            key={density}
            testId={`density-${density}`}
            active={state.workspaceInformationDensity === density}
            onSelect={() => actions.applyWorkspaceInformationDensity(density)}
            title={densityTexts[density][0]}
            description={densityTexts[density][1]}
          />
        ))}
      </Block>
      <Block
        icon={<Spline size={16} />}
        title={intl.formatMessage({ id: 'appearance.graphOrientation.title', defaultMessage: 'Graph Orientation' })}
        description={intl.formatMessage({
          id: 'appearance.graphOrientation.description',
          defaultMessage: 'Choose how the commit graph is displayed relative to the commit list.',
        })}
      >
        <ChoiceCard
          testId="orientation-vertical"
          active={state.graphOrientation === 'vertical'}
          onSelect={() => actions.setGraphOrientation('vertical')}
          title={intl.formatMessage({ id: 'appearance.graphOrientation.vertical', defaultMessage: 'Vertical' })}
          description={intl.formatMessage({
            id: 'appearance.graphOrientation.vertical.description',
            defaultMessage: 'Classic graph beside the commit rows. Best for reading branch topology.',
          })}
        />
        <ChoiceCard
          testId="orientation-horizontal"
          active={state.graphOrientation === 'horizontal'}
          onSelect={() => actions.setGraphOrientation('horizontal')}
          title={intl.formatMessage({ id: 'appearance.graphOrientation.horizontal', defaultMessage: 'Horizontal' })}
          description={intl.formatMessage({
            id: 'appearance.graphOrientation.horizontal.description',
            defaultMessage: 'Time-led strip above the commit list. Best for scanning long timelines.',
          })}
        />
      </Block>
      <Block
        icon={<Rows3 size={16} />}
        title={intl.formatMessage({ id: 'appearance.historyDensity.title', defaultMessage: 'History Density' })}
        description={intl.formatMessage({
          id: 'appearance.historyDensity.description',
          defaultMessage: 'Control how much vertical space each commit row takes. Compact fits more commits on screen.',
        })}
      >
        <ChoiceCard
          testId="history-comfortable"
          active={state.historyDensity === 'comfortable'}
          onSelect={() => actions.setHistoryDensity('comfortable')}
          title={intl.formatMessage({ id: 'appearance.historyDensity.comfortable', defaultMessage: 'Comfortable' })}
          description={intl.formatMessage({
            id: 'appearance.historyDensity.comfortable.description',
            defaultMessage: 'Spacious rows with extra room for branch labels and metadata.',
          })}
        />
        <ChoiceCard
          testId="history-compact"
          active={state.historyDensity === 'compact'}
          onSelect={() => actions.setHistoryDensity('compact')}
          title={intl.formatMessage({ id: 'appearance.historyDensity.compact', defaultMessage: 'Compact' })}
          description={intl.formatMessage({
            id: 'appearance.historyDensity.compact.description',
            defaultMessage: 'Tight rows to maximize visible commits. Ideal for large repositories.',
          })}
        />
      </Block>
      <Block
        icon={<Spline size={16} />}
        title={intl.formatMessage({ id: 'appearance.graphStyle.title', defaultMessage: 'Graph Style' })}
        description={intl.formatMessage({
          id: 'appearance.graphStyle.description',
          defaultMessage: 'Choose the visual rendering style for commit graph lines and nodes.',
        })}
      >
        <ChoiceCard
          testId="graph-cyber"
          active={state.graphStyle === 'cyber'}
          onSelect={() => actions.setGraphStyle('cyber')}
          title={intl.formatMessage({ id: 'appearance.graphStyle.cyber', defaultMessage: 'Cyber' })}
          description={intl.formatMessage({ id: 'appearance.graphStyle.cyber.description', defaultMessage: 'Glowing neon lines with dynamic effects' })}
        >
          <GraphSketch accented />
        </ChoiceCard>
        <ChoiceCard
          testId="graph-simple"
          active={state.graphStyle === 'simple'}
          onSelect={() => actions.setGraphStyle('simple')}
          title={intl.formatMessage({ id: 'appearance.graphStyle.simple', defaultMessage: 'Simple' })}
          description={intl.formatMessage({ id: 'appearance.graphStyle.simple.description', defaultMessage: 'Clean minimal lines for readability' })}
        >
          <GraphSketch accented={false} />
        </ChoiceCard>
      </Block>
      <SettingsCard
        icon={<Eye size={16} />}
        title={t('appearance.privacy.title', 'Privacy')}
        description={t(
          'appearance.privacy.description',
          'Keep external visual services explicit. Ostrel uses local initials by default and only contacts avatar providers if you opt in.',
        )}
      >
        <div>
          <p className="text-sm font-semibold text-text">{t('appearance.remoteAvatars.title', 'Remote author avatars')}</p>
          <p className="mb-2 text-xs text-text-muted">{REMOTE_AVATAR_NOTICE}</p>
          <Toggle
            testId="remote-avatars"
            label={t('appearance.remoteAvatars.enable', 'Enable remote author avatars')}
            checked={state.remoteAvatarsEnabled}
            onChange={actions.setRemoteAvatarsEnabled}
          />
        </div>
      </SettingsCard>
      <SettingsCard
        icon={<Wand2 size={16} />}
        title={t('appearance.visualEffects.title', 'Visual Effects')}
        description={t('appearance.visualEffects.description', 'Toggle visual enhancements and physics effects.')}
      >
        <div>
          <p className="text-sm font-semibold text-text">{t('appearance.gravityScroll.title', 'Gravity Scroll')}</p>
          <p className="mb-2 text-xs text-text-muted">{t('appearance.gravityScroll.description', 'Applies physics-based stretching to lists and graphs.')}</p>
          <Toggle
            testId="gravity-scroll"
            label={t('appearance.gravityScroll.title', 'Gravity Scroll')}
            checked={state.enableGravity}
            onChange={actions.setEnableGravity}
          />
        </div>
      </SettingsCard>
      <FontPackSettings />
    </div>
  );
}
