// The vertical time minimap at the right edge of the history list: distribution, safety markers,
// the loaded window, selection and compare base; zoom, pan and a double click that loads history
// from the time under the pointer.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useIntl } from 'react-intl';
import {
  clusterMarkers,
  durationLabel,
  fit,
  focusOn,
  fullWindow,
  minimapTicks,
  minimapTime,
  minimapY,
  pan,
  wheelZoom,
  zoom,
  ZOOM_STEP,
  type MinimapWindow,
  type RiskMarker,
} from './timeModel';

export interface TimeMinimapProps {
  startTime: number;
  endTime: number;
  visibleStart: number;
  visibleEnd: number;
  selectedTimestamp?: number;
  compareBaseTimestamp?: number;
  buckets: Array<{ timestamp: number; count: number }>;
  riskMarkers: RiskMarker[];
  onJump(time: number): void;
  width: number;
}

const TONE_COLOUR = { restore: 'bg-emerald-500', recovery: 'bg-amber-500', merge: 'bg-violet-500' } as const;

/** The controls panel's place beside the strip: 32 px below its top, and this far from the window's edges. */
const CONTROLS_TOP = 32;
const CONTROLS_MARGIN = 8;

const TONE_FALLBACK = {
  merge: { id: 'graph.timeMinimap.riskLabelMerge', defaultMessage: 'Merge commit — inspect parents before rewriting or reverting.' },
  restore: { id: 'graph.timeMinimap.riskLabelRestore', defaultMessage: 'Quarn restore point — undo/redo available here.' },
  recovery: { id: 'graph.timeMinimap.riskLabelRecovery', defaultMessage: 'Recovery or rescue reference — may hold local work worth keeping.' },
} as const;

export function TimeMinimap(props: TimeMinimapProps) {
  const intl = useIntl();
  const t = intl.formatMessage;
  const range = useMemo(() => ({ start: props.startTime, end: props.endTime }), [props.startTime, props.endTime]);
  const [view, setView] = useState<MinimapWindow>(() => fullWindow(range));
  const [height, setHeight] = useState(0);
  const strip = useRef<HTMLDivElement>(null);
  const drag = useRef<{ y: number } | null>(null);
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const controls = useRef<HTMLDivElement>(null);
  const [controlsTop, setControlsTop] = useState(CONTROLS_TOP);
  const controlsShown = hovered || focused;
  const hasMarkers = props.riskMarkers.length > 0;
  // A strip in a short list leaves the panel too little room below its top: the panel then moves
  // up, over the banners, as far as it takes to stay inside the window (placed before it paints).
  useLayoutEffect(() => {
    const panel = controls.current;
    const anchor = panel?.parentElement;
    if (!panel || !anchor) return;
    const top = anchor.getBoundingClientRect().top;
    setControlsTop(Math.max(CONTROLS_MARGIN - top, Math.min(CONTROLS_TOP, window.innerHeight - CONTROLS_MARGIN - panel.offsetHeight - top)));
  }, [controlsShown, hasMarkers]);

  useEffect(() => setView(fullWindow(range)), [range]);
  useEffect(() => {
    const element = strip.current;
    if (!element) return undefined;
    const measure = () => setHeight(element.clientHeight);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const y = (time: number) => minimapY(time, view, height);
  const maxCount = Math.max(1, ...props.buckets.map((bucket) => bucket.count));
  const ticks = minimapTicks(view, height, (time, unit) =>
    unit === 'year'
      ? String(new Date(time * 1000).getUTCFullYear())
      : unit === 'month'
        ? intl.formatDate(time * 1000, { month: 'short', year: '2-digit' })
        : String(new Date(time * 1000).getUTCDate()),
  );
  const clusters = clusterMarkers(props.riskMarkers, view, height);
  const zoomBy = (factor: number) => setView(zoom(view, factor, range, props.visibleEnd, height));
  const actions: Record<string, () => void> = {
    zoomIn: () => zoomBy(1 / ZOOM_STEP),
    zoomOut: () => zoomBy(ZOOM_STEP),
    now: () => setView({ span: view.span, top: range.end }),
    all: () => setView(fullWindow(range)),
    fit: () => setView(fit(range, props.visibleStart, props.visibleEnd)),
    commit: () => props.selectedTimestamp !== undefined && setView(focusOn(view, props.selectedTimestamp, range)),
    base: () => props.compareBaseTimestamp !== undefined && setView(focusOn(view, props.compareBaseTimestamp, range)),
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const key = event.key;
    const step: Record<string, number> = { ArrowUp: 0.12, ArrowDown: -0.12, PageUp: 0.45, PageDown: -0.45 };
    let handled = true;
    if (key === '+' || key === '=') actions.zoomIn();
    else if (key === '-' || key === '_') actions.zoomOut();
    else if (key in step) setView(pan(view, step[key], range));
    else if (key === 'Home') actions.now();
    else if (key === 'End') actions.all();
    else if (key === 'f' || key === 'F') actions.fit();
    else if (key === 'c' || key === 'C') actions.commit();
    else if (key === 'b' || key === 'B') actions.base();
    else handled = false;
    if (handled) {
      event.preventDefault();
      event.stopPropagation();
    }
  };
  const line = (time: number | undefined, className: string, testId: string) => {
    if (time === undefined) return null;
    const at = y(time);
    if (at < 0 || at > height) return null;
    return <div data-testid={testId} className={`absolute inset-x-0 ${className}`} style={{ top: at }} />;
  };
  const button = (key: string, label: string, title: string) => (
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
  const windowTop = y(props.visibleEnd);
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
      className="relative h-full shrink-0 border-l border-border bg-surface-muted/40 text-[9px]"
      style={{ width: props.width }}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      // Keyboard focus shows the controls; a focused button after a click does not keep them open.
      onFocus={(event) => setFocused(event.target.matches(':focus-visible'))}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setFocused(false);
      }}
    >
      {controlsShown ? (
        // Beside the strip, over the list: the strip itself is too narrow to hold it.
        <div
          ref={controls}
          className="absolute end-full z-30 me-1 max-h-[calc(100vh-1rem)] w-36 overflow-y-auto rounded-md border border-border bg-surface p-1.5 text-[10px] leading-tight text-text shadow-lg"
          style={{ top: controlsTop }}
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
      ) : null}
      <div className="absolute inset-x-0 top-0 z-10 flex flex-wrap justify-end gap-0.5 p-0.5">
        <span
          className="mr-auto rounded bg-surface/90 px-0.5"
          title={t({ id: 'graph.timeMinimap.currentWindowTitle', defaultMessage: 'Current minimap window size' })}
          data-testid="minimap-span"
        >
          {durationLabel(view.span)}
        </span>
        {props.selectedTimestamp !== undefined
          ? button(
              'commit',
              t({ id: 'graph.timeMinimap.commit', defaultMessage: 'Commit' }),
              t({ id: 'graph.timeMinimap.focusSelectedTitle', defaultMessage: 'Focus selected commit' }),
            )
          : null}
        {props.compareBaseTimestamp !== undefined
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
      <div
        ref={strip}
        role="slider"
        tabIndex={0}
        aria-label={t({ id: 'graph.timeMinimap.historyAria', defaultMessage: 'History time minimap' })}
        title={t({ id: 'graph.timeMinimap.historyTitle', defaultMessage: 'Double-click to load history from that moment. Scroll to zoom, drag to pan.' })}
        aria-valuenow={Math.round(view.top)}
        data-testid="time-minimap"
        className="absolute inset-0 overflow-hidden outline-none focus-visible:ring-1 focus-visible:ring-focus-ring"
        onKeyDown={onKeyDown}
        onWheel={(event) => {
          const box = strip.current?.getBoundingClientRect();
          if (box) setView(wheelZoom(view, event.deltaY, event.clientY - box.top, height, range));
        }}
        onDoubleClick={(event) => {
          const box = strip.current?.getBoundingClientRect();
          if (box) props.onJump(Math.floor(minimapTime(event.clientY - box.top, view, height)));
        }}
        onMouseDown={(event) => {
          if (event.button === 0) drag.current = { y: event.clientY };
        }}
        onMouseMove={(event) => {
          if (!drag.current) return;
          const moved = event.clientY - drag.current.y;
          drag.current = { y: event.clientY };
          setView((current) => ({ ...current, top: current.top + moved / (height / Math.max(1, current.span)) }));
        }}
        onMouseUp={() => {
          drag.current = null;
        }}
        onMouseLeave={() => {
          drag.current = null;
        }}
      >
        {ticks.map((tick) => (
          <div key={tick.time} className="absolute left-0 w-2 border-t border-border text-text-muted" style={{ top: tick.position }}>
            <span className="pl-2.5">{tick.label}</span>
          </div>
        ))}
        {props.buckets.map((bucket) => {
          const at = y(bucket.timestamp);
          if (at < -4 || at > height + 4) return null;
          const percent = Math.max(12, Math.round((Math.sqrt(bucket.count) / Math.sqrt(maxCount)) * 100));
          return (
            <div
              key={bucket.timestamp}
              title={t({ id: 'graph.timeMinimap.commitCount', defaultMessage: '{count} commits' }, { count: bucket.count })}
              className="absolute right-0 h-[3px] rounded-l bg-accent/60"
              style={{ top: Math.min(Math.max(0, at), Math.max(0, height - 3)), width: `${percent}%` }}
            />
          );
        })}
        {clusters.map((cluster) => (
          <div
            key={`${cluster.tone}:${cluster.y}`}
            data-marker-tone={cluster.tone}
            title={
              cluster.count > 1
                ? t({ id: 'graph.timeMinimap.riskCluster', defaultMessage: '{count} markers in this slice' }, { count: cluster.count })
                : [...cluster.titles][0] || t(TONE_FALLBACK[cluster.tone])
            }
            className={`absolute left-0.5 h-1.5 w-1.5 rounded-full ${TONE_COLOUR[cluster.tone]}`}
            style={{ top: cluster.y }}
          />
        ))}
        <div
          className="absolute inset-x-0 border-y border-accent/50 bg-accent/10"
          style={{ top: windowTop, height: Math.max(2, y(props.visibleStart) - windowTop) }}
        />
        {line(props.selectedTimestamp, 'h-0.5 bg-text', 'minimap-selection')}
        {line(props.compareBaseTimestamp, 'border-t border-dashed border-info', 'minimap-base')}
      </div>
    </div>
  );
}
