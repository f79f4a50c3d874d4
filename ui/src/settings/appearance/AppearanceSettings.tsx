// The Appearance section: every choice goes through the layout store's own setter, which also
// changes the related fields (that is where the "custom" notes come from).
import { PrivacyCard, VisualEffectsCard } from './EffectsCards';
import { FontPackSettings } from './FontPackSettings';
import { GraphStyleBlock, HistoryDensityBlock, OrientationBlock } from './GraphBlocks';
import { DensityBlock, DockBlock, PresentationBlock, PresetBlock, ThemeBlock } from './WorkspaceBlocks';

export { REMOTE_AVATAR_NOTICE, THEME_OPTIONS } from './appearanceTexts';

export default function AppearanceSettings() {
  return (
    <div className="flex flex-col gap-4" data-section="appearance">
      <ThemeBlock />
      <PresentationBlock />
      <PresetBlock />
      <DockBlock />
      <DensityBlock />
      <OrientationBlock />
      <HistoryDensityBlock />
      <GraphStyleBlock />
      <PrivacyCard />
      <VisualEffectsCard />
      <FontPackSettings />
    </div>
  );
}
