// The catalogue texts of the layout presets: each preset's name and what it is for.
import type { LayoutPresetId } from './presets';

type Descriptor = { id: string; defaultMessage: string };

export const PRESET_LABELS: Record<LayoutPresetId, { label: Descriptor; description: Descriptor }> = {
  classic: {
    label: { id: 'app.command.layout.preset.classic.label', defaultMessage: 'Classic' },
    description: { id: 'app.command.layout.preset.classic.description', defaultMessage: 'Restore the balanced guided workspace with inline help surfaces.' },
  },
  'wide-history': {
    label: { id: 'app.command.layout.preset.wideHistory.label', defaultMessage: 'Wide History' },
    description: { id: 'app.command.layout.preset.wideHistory.description', defaultMessage: 'Give the commit list and graph more room for history work.' },
  },
  'wide-inspector': {
    label: { id: 'app.command.layout.preset.wideInspector.label', defaultMessage: 'Wide Inspector' },
    description: { id: 'app.command.layout.preset.wideInspector.description', defaultMessage: 'Give review, diff and inspector panels more room.' },
  },
  'graph-focus': {
    label: { id: 'app.command.layout.preset.graphFocus.label', defaultMessage: 'Graph Focus' },
    description: { id: 'app.command.layout.preset.graphFocus.description', defaultMessage: 'Emphasize repository graph context and branch relationships.' },
  },
  'dense-history': {
    label: { id: 'app.command.layout.preset.denseHistory.label', defaultMessage: 'Dense History' },
    description: { id: 'app.command.layout.preset.denseHistory.description', defaultMessage: 'Fit more commits on screen while keeping key metadata visible.' },
  },
  'time-strip': {
    label: { id: 'app.command.layout.preset.timeStrip.label', defaultMessage: 'Time Strip' },
    description: { id: 'app.command.layout.preset.timeStrip.description', defaultMessage: 'Move the graph into a time strip above the commits.' },
  },
};
