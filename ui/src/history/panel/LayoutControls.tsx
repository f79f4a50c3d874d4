// The "Layout" popover of the history panel: presets, graph orientation and style, the sizes of the
// side panel, inspector, minimap and graph, and row density. Every change goes to the layout store,
// which keeps it across restarts.
import { useIntl } from 'react-intl';
import { PRESET_SHORT_NAMES } from '../../shared/layout/LayoutMenu';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { PRESET_LABELS } from '../../shared/layout/presetMessages';
import { LAYOUT_PRESET_IDS } from '../../shared/layout/presets';
import type { Orientation } from './historyPanelModel';
import { DENSITY_OPTIONS, graphMaximum, GRAPH_STYLE_OPTIONS, ORIENTATION_OPTIONS } from './layoutControlsModel';
import { CHOICE, ChoicePair, chosen, LayoutHeading, LayoutSlider } from './LayoutControlParts';

export interface LayoutControlsProps {
  orientation: Orientation;
  /** The smallest graph size the current lanes allow: width (vertical) or height (horizontal). */
  graphMinimum: number;
  graphSize: number;
}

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
      <LayoutHeading text={t({ id: 'historyPanel.layoutControls.presets', defaultMessage: 'Presets' })} />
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
      <LayoutHeading text={t({ id: 'historyPanel.layoutControls.graphOrientation', defaultMessage: 'Graph orientation' })} />
      <ChoicePair value={orientation} options={ORIENTATION_OPTIONS} onPick={actions.setGraphOrientation} testId="layout-orientation" />
      <LayoutHeading text={t({ id: 'historyPanel.layoutControls.graphStyle', defaultMessage: 'Graph style' })} />
      <ChoicePair value={graphStyle} options={GRAPH_STYLE_OPTIONS} onPick={actions.setGraphStyle} testId="layout-graph-style" />
      <LayoutHeading text={t({ id: 'historyPanel.layoutControls.fineTuning', defaultMessage: 'Fine tuning' })} />
      <div className="space-y-1.5">
        <LayoutSlider
          testId="layout-slider-sidebar"
          label={t({ id: 'historyPanel.layoutControls.sidebar', defaultMessage: 'Sidebar' })}
          value={sidePanelWidth}
          min={220}
          max={420}
          onChange={actions.setSidePanelWidth}
        />
        <LayoutSlider
          testId="layout-slider-inspector"
          label={t({ id: 'historyPanel.layoutControls.inspector', defaultMessage: 'Inspector' })}
          value={inspectorWidth}
          min={300}
          max={1200}
          onChange={actions.setInspectorWidth}
        />
        <LayoutSlider
          testId="layout-slider-timeline"
          label={t({ id: 'historyPanel.columns.timeline', defaultMessage: 'Timeline' })}
          value={timelineWidth}
          min={36}
          max={180}
          onChange={actions.setTimelineWidth}
          disabled={horizontal}
        />
        <LayoutSlider
          testId="layout-slider-graph"
          label={
            horizontal
              ? t({ id: 'historyPanel.resize.horizontalGraph', defaultMessage: 'Graph height' })
              : t({ id: 'historyPanel.resize.graphWidth', defaultMessage: 'Graph width' })
          }
          value={graphSize}
          min={graphMinimum}
          max={graphMaximum(horizontal)}
          onChange={actions.setHistoryGraphWidth}
        />
      </div>
      <LayoutHeading text={t({ id: 'historyPanel.layoutControls.commitRows', defaultMessage: 'Commit rows' })} />
      <ChoicePair value={density} options={DENSITY_OPTIONS} onPick={actions.setHistoryDensity} testId="layout-density" />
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
