// The layout popover's choices as data: each two-way choice with its texts, and the fine-tuning
// sliders with their bounds.
import type { MessageDescriptor } from 'react-intl';
import { MAX_GRAPH_COLUMN } from './historyPanelModel';

export interface ChoiceOption<T extends string> {
  id: T;
  label: MessageDescriptor;
  description: MessageDescriptor;
}

export const ORIENTATION_OPTIONS: ChoiceOption<'vertical' | 'horizontal'>[] = [
  {
    id: 'vertical',
    label: { id: 'historyPanel.layoutControls.vertical', defaultMessage: 'Vertical' },
    description: { id: 'historyPanel.layoutControls.vertical.description', defaultMessage: 'The graph runs beside the commit list.' },
  },
  {
    id: 'horizontal',
    label: { id: 'historyPanel.layoutControls.horizontal', defaultMessage: 'Horizontal' },
    description: { id: 'historyPanel.layoutControls.horizontal.description', defaultMessage: 'A graph strip with a time axis above the list.' },
  },
];

export const GRAPH_STYLE_OPTIONS: ChoiceOption<'cyber' | 'simple'>[] = [
  {
    id: 'cyber',
    label: { id: 'historyPanel.layoutControls.cyber', defaultMessage: 'Cyber' },
    description: { id: 'historyPanel.layoutControls.cyber.description', defaultMessage: 'Glowing lanes and nodes.' },
  },
  {
    id: 'simple',
    label: { id: 'historyPanel.layoutControls.simple', defaultMessage: 'Simple' },
    description: { id: 'historyPanel.layoutControls.simple.description', defaultMessage: 'Flat lanes without glow.' },
  },
];

export const DENSITY_OPTIONS: ChoiceOption<'compact' | 'comfortable'>[] = [
  {
    id: 'compact',
    label: { id: 'historyPanel.layoutControls.compact', defaultMessage: 'Compact' },
    description: { id: 'historyPanel.layoutControls.compact.description', defaultMessage: 'Tighter rows, fewer badges.' },
  },
  {
    id: 'comfortable',
    label: { id: 'historyPanel.layoutControls.comfortable', defaultMessage: 'Comfortable' },
    description: { id: 'historyPanel.layoutControls.comfortable.description', defaultMessage: 'Taller rows with room for badges.' },
  },
];

/** The largest graph size: a horizontal strip's height, or a vertical column's width. */
export const graphMaximum = (horizontal: boolean) => (horizontal ? 420 : MAX_GRAPH_COLUMN);

/**
 * A slider's range and shown position. The lanes may ask for more room than the maximum; the
 * range then collapses to that minimum rather than inverting.
 */
export function sliderBounds(value: number, min: number, max: number): { max: number; position: number } {
  const top = Math.max(min, max);
  return { max: top, position: Math.min(Math.max(value, min), top) };
}
