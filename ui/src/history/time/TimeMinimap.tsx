// The vertical time minimap at the right edge of the history list: distribution, safety markers,
// the loaded window, selection and compare base; zoom, pan and a double click that loads history
// from the time under the pointer.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useIntl } from 'react-intl';
import { MinimapButtons, MinimapControlsPanel } from './MinimapControls';
import { MinimapMarks } from './MinimapMarks';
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
        <MinimapMarks
          y={y}
          height={height}
          ticks={ticks}
          buckets={props.buckets}
          clusters={clusters}
          visibleStart={props.visibleStart}
          visibleEnd={props.visibleEnd}
          selectedTimestamp={props.selectedTimestamp}
          compareBaseTimestamp={props.compareBaseTimestamp}
        />
      </div>
    </div>
  );
}
