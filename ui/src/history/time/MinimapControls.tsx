// The time minimap's controls: the panel of gestures and keys with the risk legend, shown beside
// the strip while it is hovered or focused, and the row of buttons over the strip's top.
import type { RefObject } from 'react';
import { useIntl } from 'react-intl';
import { durationLabel, type MinimapAction } from './timeModel';

export const TONE_COLOUR = { restore: 'bg-emerald-500', recovery: 'bg-amber-500', merge: 'bg-violet-500' } as const;

export function MinimapControlsPanel({ panelRef, top, hasMarkers }: { panelRef: RefObject<HTMLDivElement | null>; top: number; hasMarkers: boolean }) {
  const t = useIntl().formatMessage;
  const gestures: Array<[string, string]> = [
    [t({ id: 'graph.timeMinimap.jump', defaultMessage: 'Jump' }), t({ id: 'graph.timeMinimap.shortcut.jump', defaultMessage: 'Dbl Click' })],
    [t({ id: 'graph.timeMinimap.zoom', defaultMessage: 'Zoom' }), t({ id: 'graph.timeMinimap.shortcut.zoom', defaultMessage: 'Scroll' })],
    [t({ id: 'graph.timeMinimap.zoomIn', defaultMessage: 'Zoom in' }), '+ / ='],
    [t({ id: 'graph.timeMinimap.zoomOut', defaultMessage: 'Zoom out' }), '-'],
    [t({ id: 'graph.timeMinimap.pan', defaultMessage: 'Pan' }), t({ id: 'graph.timeMinimap.shortcut.pan', defaultMessage: 'Drag / Arrows' })],
    [t({ id: 'graph.timeMinimap.jumpPane', defaultMessage: 'Jump pane' }), 'PgUp / PgDn'],
    [
      t({ id: 'graph.timeMinimap.focusSelectedTitle', defaultMessage: 'Focus selected commit' }),
      t({ id: 'graph.timeMinimap.shortcut.commit', defaultMessage: 'Commit / C' }),
    ],
    [
      t({ id: 'graph.timeMinimap.focusCompareBaseTitle', defaultMessage: 'Focus compare base' }),
      t({ id: 'graph.timeMinimap.shortcut.base', defaultMessage: 'Base / B' }),
    ],
    [t({ id: 'graph.timeMinimap.focusView', defaultMessage: 'Focus view' }), t({ id: 'graph.timeMinimap.shortcut.fit', defaultMessage: 'Fit / F' })],
    [t({ id: 'graph.timeMinimap.latest', defaultMessage: 'Latest' }), t({ id: 'graph.timeMinimap.shortcut.latest', defaultMessage: 'Now / Home' })],
    [t({ id: 'graph.timeMinimap.fullRange', defaultMessage: 'Full range' }), t({ id: 'graph.timeMinimap.shortcut.all', defaultMessage: 'All / End' })],
  ];
  const riskLegend: Array<[keyof typeof TONE_COLOUR, string]> = [
    ['merge', t({ id: 'graph.timeMinimap.riskMerge', defaultMessage: 'Merge' })],
    ['restore', t({ id: 'graph.timeMinimap.riskRestore', defaultMessage: 'Restore' })],
    ['recovery', t({ id: 'graph.timeMinimap.riskRecovery', defaultMessage: 'Rescue' })],
  ];
  return (
    <div
      ref={panelRef}
      className="absolute end-full z-30 me-1 max-h-[calc(100vh-1rem)] w-36 overflow-y-auto rounded-md border border-border bg-surface p-1.5 text-[10px] leading-tight text-text shadow-lg"
      style={{ top }}
      data-testid="minimap-controls"
      role="note"
    >
      <p className="mb-1 font-semibold">{t({ id: 'graph.timeMinimap.controlsTitle', defaultMessage: 'Minimap Controls' })}</p>
      <dl className="grid grid-cols-[1fr_auto] gap-x-1.5 gap-y-0.5">
        {gestures.map(([label, keys]) => (
          <div key={label} className="contents">
            <dt className="min-w-0 text-text-muted">{label}</dt>
            <dd className="text-end font-mono">{keys}</dd>
          </div>
        ))}
      </dl>
      {hasMarkers ? (
        <div className="mt-1.5 border-t border-border pt-1" data-testid="minimap-risk-legend">
          <p className="mb-0.5 font-semibold">{t({ id: 'graph.timeMinimap.riskLegend', defaultMessage: 'Risk markers' })}</p>
          {riskLegend.map(([tone, label]) => (
            <p key={tone} className="flex items-center gap-1" data-legend-tone={tone}>
              <span className={`inline-block h-1.5 w-1.5 shrink-0 rounded-full ${TONE_COLOUR[tone]}`} />
              {label}
            </p>
          ))}
        </div>
      ) : null}
    </div>
  );
}

export interface MinimapButtonsProps {
  span: number;
  hasSelection: boolean;
  hasBase: boolean;
  actions: Record<MinimapAction, () => void>;
}

export function MinimapButtons({ span, hasSelection, hasBase, actions }: MinimapButtonsProps) {
  const t = useIntl().formatMessage;
  const button = (key: MinimapAction, label: string, title: string) => (
    <button
      key={key}
      type="button"
      title={title}
      aria-label={title}
      onClick={actions[key]}
      className="rounded bg-surface/90 px-0.5 text-[9px] leading-3 text-text-muted hover:text-text"
    >
      {label}
    </button>
  );
  return (
    <div className="absolute inset-x-0 top-0 z-10 flex flex-wrap justify-end gap-0.5 p-0.5">
      <span
        className="mr-auto rounded bg-surface/90 px-0.5"
        title={t({ id: 'graph.timeMinimap.currentWindowTitle', defaultMessage: 'Current minimap window size' })}
        data-testid="minimap-span"
      >
        {durationLabel(span)}
      </span>
      {hasSelection
        ? button(
            'commit',
            t({ id: 'graph.timeMinimap.commit', defaultMessage: 'Commit' }),
            t({ id: 'graph.timeMinimap.focusSelectedTitle', defaultMessage: 'Focus selected commit' }),
          )
        : null}
      {hasBase
        ? button(
            'base',
            t({ id: 'graph.timeMinimap.base', defaultMessage: 'Base' }),
            t({ id: 'graph.timeMinimap.focusCompareBaseTitle', defaultMessage: 'Focus compare base' }),
          )
        : null}
      {button('zoomIn', '+', t({ id: 'graph.timeMinimap.zoomInTitle', defaultMessage: 'Zoom in minimap' }))}
      {button('zoomOut', '-', t({ id: 'graph.timeMinimap.zoomOutTitle', defaultMessage: 'Zoom out minimap' }))}
      {button(
        'now',
        t({ id: 'graph.timeMinimap.now', defaultMessage: 'Now' }),
        t({ id: 'graph.timeMinimap.showLatestTitle', defaultMessage: 'Show latest history' }),
      )}
      {button(
        'fit',
        t({ id: 'graph.timeMinimap.fit', defaultMessage: 'Fit' }),
        t({ id: 'graph.timeMinimap.visibleWindowTitle', defaultMessage: 'Focus visible history window' }),
      )}
      {button(
        'all',
        t({ id: 'graph.timeMinimap.all', defaultMessage: 'All' }),
        t({ id: 'graph.timeMinimap.showFullRangeTitle', defaultMessage: 'Show full history range' }),
      )}
    </div>
  );
}
