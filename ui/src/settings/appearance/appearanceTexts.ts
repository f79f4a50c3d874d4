// The Appearance section's choices as data: each option's value, test id and texts.
import type { MessageDescriptor } from 'react-intl';
import type { InformationDensity } from '../../shared/layout/presets';
import type { ThemeId } from '../../shared/theme';

export interface Choice<Value extends string> {
  value: Value;
  testId: string;
  title: MessageDescriptor;
  description: MessageDescriptor;
}

export const THEME_OPTIONS: ReadonlyArray<{ id: ThemeId; label: { id: string; defaultMessage: string }; colors: [string, string, string, string] }> = [
  { id: 'light', label: { id: 'appearance.theme.light', defaultMessage: 'Light' }, colors: ['#f9fafb', '#111827', '#e5e7eb', '#2563eb'] },
  { id: 'dark', label: { id: 'appearance.theme.dark', defaultMessage: 'Dark' }, colors: ['#0f172a', '#e2e8f0', '#1e293b', '#60a5fa'] },
  { id: 'midnight', label: { id: 'appearance.theme.midnight', defaultMessage: 'Midnight' }, colors: ['#0a0e27', '#e0e4f8', '#1e2456', '#818cf8'] },
  { id: 'ocean', label: { id: 'appearance.theme.ocean', defaultMessage: 'Ocean' }, colors: ['#0c1929', '#d6e4f0', '#1a3350', '#38bdf8'] },
  { id: 'nord', label: { id: 'appearance.theme.nord', defaultMessage: 'Nord' }, colors: ['#2e3440', '#eceff4', '#4c566a', '#88c0d0'] },
];

export const REMOTE_AVATAR_NOTICE = 'When enabled, Ostrel may contact external avatar providers using hashed Git email or author display names.';

export const PRESENTATION_CHOICES: ReadonlyArray<Choice<'guided' | 'clean'>> = [
  {
    value: 'guided',
    testId: 'presentation-guided',
    title: { id: 'appearance.presentation.guided', defaultMessage: 'Guided Workspace' },
    description: {
      id: 'appearance.presentation.guided.description',
      defaultMessage: 'Default Ostrel workspace: inline guidance stays visible while you work through branches, sync and staging.',
    },
  },
  {
    value: 'clean',
    testId: 'presentation-clean',
    title: { id: 'appearance.presentation.clean', defaultMessage: 'Clean Workspace' },
    description: {
      id: 'appearance.presentation.clean.description',
      defaultMessage: 'Minimal repo cockpit: hides non-critical guidance, keeps compact history rows and leaves risky operations protected.',
    },
  },
];

export const DOCK_CHOICES: ReadonlyArray<Choice<'right' | 'bottom'>> = [
  {
    value: 'right',
    testId: 'dock-right',
    title: { id: 'appearance.commitPanel.right', defaultMessage: 'Commit Panel on the Right' },
    description: {
      id: 'appearance.commitPanel.right.description',
      defaultMessage: 'Keep the working tree and commit composer docked as a vertical side rail, close to the history inspector.',
    },
  },
  {
    value: 'bottom',
    testId: 'dock-bottom',
    title: { id: 'appearance.commitPanel.bottom', defaultMessage: 'Commit Panel at the Bottom' },
    description: {
      id: 'appearance.commitPanel.bottom.description',
      defaultMessage: 'Move the commit area into a bottom strip so the history view stays wide and the composer feels more direct.',
    },
  },
];

export const DENSITY_CHOICES: ReadonlyArray<Choice<InformationDensity>> = [
  {
    value: 'minimal',
    testId: 'density-minimal',
    title: { id: 'appearance.density.minimal', defaultMessage: 'Minimal' },
    description: {
      id: 'appearance.density.minimal.description',
      defaultMessage: 'Hide most inline guidance, keep the sidebar focused and emphasize only the most relevant branches.',
    },
  },
  {
    value: 'balanced',
    testId: 'density-balanced',
    title: { id: 'appearance.density.balanced', defaultMessage: 'Balanced' },
    description: {
      id: 'appearance.density.balanced.description',
      defaultMessage: 'Default guided density for day-to-day work: help stays visible where it matters without opening every section.',
    },
  },
  {
    value: 'full',
    testId: 'density-full',
    title: { id: 'appearance.density.full', defaultMessage: 'Full' },
    description: {
      id: 'appearance.density.full.description',
      defaultMessage: 'Show the richest workspace context by default, including extra refs, sections and guidance surfaces.',
    },
  },
];

export const ORIENTATION_CHOICES: ReadonlyArray<Choice<'vertical' | 'horizontal'>> = [
  {
    value: 'vertical',
    testId: 'orientation-vertical',
    title: { id: 'appearance.graphOrientation.vertical', defaultMessage: 'Vertical' },
    description: {
      id: 'appearance.graphOrientation.vertical.description',
      defaultMessage: 'Classic graph beside the commit rows. Best for reading branch topology.',
    },
  },
  {
    value: 'horizontal',
    testId: 'orientation-horizontal',
    title: { id: 'appearance.graphOrientation.horizontal', defaultMessage: 'Horizontal' },
    description: {
      id: 'appearance.graphOrientation.horizontal.description',
      defaultMessage: 'Time-led strip above the commit list. Best for scanning long timelines.',
    },
  },
];

export const HISTORY_DENSITY_CHOICES: ReadonlyArray<Choice<'comfortable' | 'compact'>> = [
  {
    value: 'comfortable',
    testId: 'history-comfortable',
    title: { id: 'appearance.historyDensity.comfortable', defaultMessage: 'Comfortable' },
    description: {
      id: 'appearance.historyDensity.comfortable.description',
      defaultMessage: 'Spacious rows with extra room for branch labels and metadata.',
    },
  },
  {
    value: 'compact',
    testId: 'history-compact',
    title: { id: 'appearance.historyDensity.compact', defaultMessage: 'Compact' },
    description: {
      id: 'appearance.historyDensity.compact.description',
      defaultMessage: 'Tight rows to maximize visible commits. Ideal for large repositories.',
    },
  },
];

export const GRAPH_STYLE_CHOICES: ReadonlyArray<Choice<'cyber' | 'simple'>> = [
  {
    value: 'cyber',
    testId: 'graph-cyber',
    title: { id: 'appearance.graphStyle.cyber', defaultMessage: 'Cyber' },
    description: { id: 'appearance.graphStyle.cyber.description', defaultMessage: 'Glowing neon lines with dynamic effects' },
  },
  {
    value: 'simple',
    testId: 'graph-simple',
    title: { id: 'appearance.graphStyle.simple', defaultMessage: 'Simple' },
    description: { id: 'appearance.graphStyle.simple.description', defaultMessage: 'Clean minimal lines for readability' },
  },
];
