// The "Layout" popover of the history panel: presets, graph orientation and style, the sizes of the
// side panel, inspector, minimap and graph, and row density. Every change goes to the layout store,
// which keeps it across restarts.
import { useIntl } from 'react-intl';
import { PRESET_SHORT_NAMES } from '../../shared/layout/LayoutMenu';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { PRESET_LABELS } from '../../shared/layout/presetMessages';
import { LAYOUT_PRESET_IDS } from '../../shared/layout/presets';
import { LtrData } from '../../shared/DataText';
import { MAX_GRAPH_COLUMN, type Orientation } from './historyPanelModel';

export interface LayoutControlsProps {
  orientation: Orientation;
  /** The smallest graph size the current lanes allow: width (vertical) or height (horizontal). */
  graphMinimum: number;
  graphSize: number;
}

const CHOICE = 'rounded-md border px-2 py-1.5 text-start';
const chosen = (on: boolean) => (on ? 'border-accent bg-accent/10 text-accent' : 'border-border hover:bg-surface-hover');

export function LayoutControls({ orientation, graphMinimum, graphSize }: LayoutControlsProps) {
  const intl = useIntl();
  const t = intl.formatMessage;
  const preset = useLayoutStore((s) => s.layoutPreset);
  const graphStyle = useLayoutStore((s) => s.graphStyle);
  const density = useLayoutStore((s) => s.historyDensity);
  const sidePanelWidth = useLayoutStore((s) => s.sidePanelWidth);
  const inspectorWidth = useLayoutStore((s) => s.inspectorWidth);
  const timelineWidth = useLayoutStore((s) => s.timelineWidth);
  const actions = useLayoutStore((s) => s.actions);
  const horizontal = orientation === 'horizontal';
  const graphMaximum = horizontal ? 420 : MAX_GRAPH_COLUMN;

  const slider = (testId: string, label: string, value: number, min: number, max: number, onChange: (value: number) => void, disabled = false) => (
    <label className={`grid grid-cols-[6.5rem_1fr_3.5rem] items-center gap-2 ${disabled ? 'opacity-50' : ''}`}>
      <span className="truncate">{label}</span>
      <input
        type="range"
        data-testid={testId}
        min={min}
        max={Math.max(min, max)}
        value={Math.min(Math.max(value, min), Math.max(min, max))}
        disabled={disabled}
        onChange={(event) => onChange(Number(event.target.value))}
        className="min-w-0 accent-[var(--color-accent)]"
      />
      <LtrData className="text-end tabular-nums text-text-muted">{`${Math.round(value)} px`}</LtrData>
    </label>
  );
  const pair = <T extends string>(value: T, options: Array<{ id: T; label: string; description: string }>, onPick: (id: T) => void, testId: string) => (
    <div className="grid grid-cols-2 gap-1.5" data-testid={testId}>
      {options.map((option) => (
        <button
          key={option.id}
          type="button"
          aria-pressed={value === option.id}
          className={`${CHOICE} ${chosen(value === option.id)}`}
          onClick={() => onPick(option.id)}
        >
          <span className="block font-semibold">{option.label}</span>
          <span className="block text-[11px] text-text-muted">{option.description}</span>
        </button>
      ))}
    </div>
  );
  const heading = (text: string) => <p className="mb-1 mt-3 font-semibold text-text-muted">{text}</p>;

  return (
    <div
      role="dialog"
      data-history-popover
      data-testid="layout-controls"
      aria-label={t({ id: 'historyPanel.layoutControls.title', defaultMessage: 'Layout controls' })}
      className="absolute end-3 top-12 z-30 max-h-[calc(100%-4rem)] w-[400px] max-w-[calc(100%-1.5rem)] overflow-y-auto rounded-lg border border-border bg-surface p-3 text-xs text-text shadow-lg"
    >
      <div className="flex items-start justify-between gap-2">
        <div className="min-w-0">
          <p className="font-semibold">{t({ id: 'historyPanel.layoutControls.title', defaultMessage: 'Layout controls' })}</p>
          <p className="text-text-muted">
            {t({ id: 'historyPanel.layoutControls.description', defaultMessage: 'Shape the history workspace without leaving it.' })}
          </p>
        </div>
        <span className="shrink-0 rounded border border-accent/50 px-1.5 py-0.5 text-accent" data-testid="layout-current-preset">
          {preset === 'custom' ? t(PRESET_SHORT_NAMES.custom) : t(PRESET_LABELS[preset].label)}
        </span>
      </div>
      {heading(t({ id: 'historyPanel.layoutControls.presets', defaultMessage: 'Presets' }))}
      <div className="grid grid-cols-2 gap-1.5">
        {LAYOUT_PRESET_IDS.map((id) => (
          <button
            key={id}
            type="button"
            data-testid={`layout-preset-${id}`}
            aria-pressed={preset === id}
            className={`${CHOICE} ${chosen(preset === id)}`}
            onClick={() => actions.applyLayoutPreset(id)}
          >
            <span className="block font-semibold">{t(PRESET_LABELS[id].label)}</span>
            <span className="block text-[11px] text-text-muted">{t(PRESET_LABELS[id].description)}</span>
          </button>
        ))}
      </div>
      {heading(t({ id: 'historyPanel.layoutControls.graphOrientation', defaultMessage: 'Graph orientation' }))}
      {pair(
        orientation,
        [
          {
            id: 'vertical',
            label: t({ id: 'historyPanel.layoutControls.vertical', defaultMessage: 'Vertical' }),
            description: t({ id: 'historyPanel.layoutControls.vertical.description', defaultMessage: 'The graph runs beside the commit list.' }),
          },
          {
            id: 'horizontal',
            label: t({ id: 'historyPanel.layoutControls.horizontal', defaultMessage: 'Horizontal' }),
            description: t({ id: 'historyPanel.layoutControls.horizontal.description', defaultMessage: 'A graph strip with a time axis above the list.' }),
          },
        ],
        actions.setGraphOrientation,
        'layout-orientation',
      )}
      {heading(t({ id: 'historyPanel.layoutControls.graphStyle', defaultMessage: 'Graph style' }))}
      {pair(
        graphStyle,
        [
          {
            id: 'cyber',
            label: t({ id: 'historyPanel.layoutControls.cyber', defaultMessage: 'Cyber' }),
            description: t({ id: 'historyPanel.layoutControls.cyber.description', defaultMessage: 'Glowing lanes and nodes.' }),
          },
          {
            id: 'simple',
            label: t({ id: 'historyPanel.layoutControls.simple', defaultMessage: 'Simple' }),
            description: t({ id: 'historyPanel.layoutControls.simple.description', defaultMessage: 'Flat lanes without glow.' }),
          },
        ],
        actions.setGraphStyle,
        'layout-graph-style',
      )}
      {heading(t({ id: 'historyPanel.layoutControls.fineTuning', defaultMessage: 'Fine tuning' }))}
      <div className="space-y-1.5">
        {slider(
          'layout-slider-sidebar',
          t({ id: 'historyPanel.layoutControls.sidebar', defaultMessage: 'Sidebar' }),
          sidePanelWidth,
          220,
          420,
          actions.setSidePanelWidth,
        )}
        {slider(
          'layout-slider-inspector',
          t({ id: 'historyPanel.layoutControls.inspector', defaultMessage: 'Inspector' }),
          inspectorWidth,
          300,
          1200,
          actions.setInspectorWidth,
        )}
        {slider(
          'layout-slider-timeline',
          t({ id: 'historyPanel.columns.timeline', defaultMessage: 'Timeline' }),
          timelineWidth,
          36,
          180,
          actions.setTimelineWidth,
          horizontal,
        )}
        {slider(
          'layout-slider-graph',
          horizontal
            ? t({ id: 'historyPanel.resize.horizontalGraph', defaultMessage: 'Graph height' })
            : t({ id: 'historyPanel.resize.graphWidth', defaultMessage: 'Graph width' }),
          graphSize,
          graphMinimum,
          graphMaximum,
          actions.setHistoryGraphWidth,
        )}
      </div>
      {heading(t({ id: 'historyPanel.layoutControls.commitRows', defaultMessage: 'Commit rows' }))}
      {pair(
        density,
        [
          {
            id: 'compact',
            label: t({ id: 'historyPanel.layoutControls.compact', defaultMessage: 'Compact' }),
            description: t({ id: 'historyPanel.layoutControls.compact.description', defaultMessage: 'Tighter rows, fewer badges.' }),
          },
          {
            id: 'comfortable',
            label: t({ id: 'historyPanel.layoutControls.comfortable', defaultMessage: 'Comfortable' }),
            description: t({ id: 'historyPanel.layoutControls.comfortable.description', defaultMessage: 'Taller rows with room for badges.' }),
          },
        ],
        actions.setHistoryDensity,
        'layout-density',
      )}
      <div className="mt-3 flex items-center gap-2">
        <p className="min-w-0 flex-1 text-text-muted">
          {t({ id: 'historyPanel.layoutControls.persistedHelp', defaultMessage: 'Changes are saved and kept after a restart.' })}
        </p>
        <button
          type="button"
          data-testid="layout-reset"
          className="shrink-0 rounded border border-border px-2 py-1 hover:bg-surface-hover"
          onClick={() => actions.resetLayout()}
        >
          {t({ id: 'historyPanel.layoutControls.resetDefault', defaultMessage: 'Reset default' })}
        </button>
      </div>
    </div>
  );
}
