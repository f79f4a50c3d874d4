// The vertical time minimap at the right edge of the history list: distribution, safety markers,
// the loaded window, selection and compare base; zoom, pan and a double click that loads history
// from the time under the pointer.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useIntl } from 'react-intl';
import { MinimapButtons, MinimapControlsPanel, TONE_COLOUR } from './MinimapControls';
import {
  clusterMarkers,
  fit,
  focusOn,
  fullWindow,
  minimapKeyCommand,
  type MinimapAction,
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
  const actions: Record<MinimapAction, () => void> = {
    zoomIn: () => zoomBy(1 / ZOOM_STEP),
    zoomOut: () => zoomBy(ZOOM_STEP),
    now: () => setView({ span: view.span, top: range.end }),
    all: () => setView(fullWindow(range)),
    fit: () => setView(fit(range, props.visibleStart, props.visibleEnd)),
    commit: () => props.selectedTimestamp !== undefined && setView(focusOn(view, props.selectedTimestamp, range)),
    base: () => props.compareBaseTimestamp !== undefined && setView(focusOn(view, props.compareBaseTimestamp, range)),
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const command = minimapKeyCommand(event.key);
    if (!command) return;
    if (command.kind === 'pan') setView(pan(view, command.by, range));
    else actions[command.action]();
    event.preventDefault();
    event.stopPropagation();
  };
  const windowTop = y(props.visibleEnd);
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
        <MinimapControlsPanel panelRef={controls} top={controlsTop} hasMarkers={hasMarkers} />
      ) : null}
      <MinimapButtons
        span={view.span}
        hasSelection={props.selectedTimestamp !== undefined}
        hasBase={props.compareBaseTimestamp !== undefined}
        actions={actions}
      />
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
        <MinimapLine at={props.selectedTimestamp} y={y} height={height} className="h-0.5 bg-text" testId="minimap-selection" />
        <MinimapLine at={props.compareBaseTimestamp} y={y} height={height} className="border-t border-dashed border-info" testId="minimap-base" />
      </div>
    </div>
  );
}

/** A line across the strip at a time, when that time is inside the shown window. */
function MinimapLine({
  at,
  y,
  height,
  className,
  testId,
}: {
  at: number | undefined;
  y: (time: number) => number;
  height: number;
  className: string;
  testId: string;
}) {
  if (at === undefined) return null;
  const top = y(at);
  if (top < 0 || top > height) return null;
  return <div data-testid={testId} className={`absolute inset-x-0 ${className}`} style={{ top }} />;
}
