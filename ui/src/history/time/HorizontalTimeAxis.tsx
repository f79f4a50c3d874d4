// The 64 px time band under the horizontal graph strip. It shares the strip's scroll position and
// runs the same way: the newest time at the left edge, older times to the right.
import { useRef, type KeyboardEvent, type PointerEvent } from 'react';
import { useIntl } from 'react-intl';
import { AXIS_KEY_FRACTIONS, axisTicks, axisTime, axisX, centreOn, isDrag, maxScroll, panAxis, viewportTimes, type AxisKey } from './timeModel';

export interface HorizontalTimeAxisProps {
  width: number;
  startTime: number;
  endTime: number;
  buckets: Array<{ timestamp: number; count: number }>;
  scrollLeft: number;
  viewportWidth: number;
  selectedTimestamp?: number;
  compareBaseTimestamp?: number;
  onJump(time: number): void;
  onViewportScrollTo(left: number, behavior: 'smooth' | 'auto'): void;
}

export function HorizontalTimeAxis(props: HorizontalTimeAxisProps) {
  const intl = useIntl();
  const t = intl.formatMessage;
  const range = { start: props.startTime, end: props.endTime };
  const W = Math.max(props.width, 1);
  const band = useRef<HTMLDivElement>(null);
  const press = useRef<{ x: number; scroll: number; dragged: boolean } | null>(null);
  const suppressClick = useRef(false);
  const maxCount = Math.max(1, ...props.buckets.map((bucket) => bucket.count));
  const monthYear = (time: number) => intl.formatDate(time * 1000, { month: 'short', year: '2-digit' });
  const ticks = axisTicks(range, W, (time, unit) =>
    unit === 'year'
      ? String(new Date(time * 1000).getUTCFullYear())
      : unit === 'month'
        ? monthYear(time)
        : intl.formatDate(time * 1000, { month: 'short', day: 'numeric' }),
  );
  const { newer, older } = viewportTimes(props.scrollLeft, props.viewportWidth, range, W);
  const timeAt = (clientX: number) => {
    const box = band.current?.getBoundingClientRect();
    return box ? axisTime(clientX - box.left, range, W) : range.end;
  };
  const centre = (time: number | undefined, behavior: 'smooth' | 'auto' = 'smooth') => {
    if (time !== undefined) props.onViewportScrollTo(centreOn(time, range, W, props.viewportWidth), behavior);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const key = event.key;
    let handled = true;
    if (key in AXIS_KEY_FRACTIONS) props.onViewportScrollTo(panAxis(props.scrollLeft, AXIS_KEY_FRACTIONS[key as AxisKey], W, props.viewportWidth), 'smooth');
    else if (key === 'Home') props.onViewportScrollTo(0, 'smooth');
    else if (key === 'End') props.onViewportScrollTo(maxScroll(W, props.viewportWidth), 'smooth');
    else if (key === 'f' || key === 'F' || key === 'c' || key === 'C') centre(props.selectedTimestamp);
    else if (key === 'b' || key === 'B') centre(props.compareBaseTimestamp);
    else handled = false;
    if (handled) {
      event.preventDefault();
      event.stopPropagation();
    }
  };
  const onHandleDown = (event: PointerEvent<HTMLDivElement>) => {
    event.stopPropagation();
    press.current = { x: event.clientX, scroll: props.scrollLeft, dragged: false };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };
  const onHandleMove = (event: PointerEvent<HTMLDivElement>) => {
    const started = press.current;
    if (!started) return;
    const dx = event.clientX - started.x;
    if (isDrag(dx)) started.dragged = true;
    props.onViewportScrollTo(Math.min(maxScroll(W, props.viewportWidth), Math.max(0, started.scroll + dx)), 'auto');
  };
  const onHandleUp = () => {
    suppressClick.current = press.current?.dragged ?? false;
    press.current = null;
  };
  const line = (time: number | undefined, className: string) =>
    time === undefined ? null : <div className={`absolute inset-y-0 ${className}`} style={{ left: axisX(time, range, W) }} />;
  return (
    <div
      ref={band}
      role="slider"
      tabIndex={0}
      aria-label={t({ id: 'graph.horizontalTimeAxis.aria', defaultMessage: 'Horizontal history timeline' })}
      aria-valuenow={Math.round(props.scrollLeft)}
      data-testid="time-axis"
      className="relative h-16 shrink-0 select-none border-t border-border bg-surface-muted/40 text-[9px] text-text-muted outline-none focus-visible:ring-1 focus-visible:ring-focus-ring"
      style={{ width: W }}
      onKeyDown={onKeyDown}
      onClick={(event) => {
        if (suppressClick.current) {
          suppressClick.current = false;
          return;
        }
        centre(timeAt(event.clientX));
      }}
      onDoubleClick={(event) => {
        const time = Math.floor(timeAt(event.clientX));
        props.onJump(time);
        centre(time, 'auto');
      }}
    >
      <div className="sticky left-0 top-0 flex w-fit gap-2 px-2 pt-0.5" style={{ left: 0 }}>
        <span className="font-semibold text-text">{t({ id: 'graph.horizontalTimeAxis.timeline', defaultMessage: 'Timeline' })}</span>
        <span data-testid="axis-range">{`${monthYear(newer)} -> ${monthYear(older)}`}</span>
        <span>
          {t({ id: 'graph.horizontalTimeAxis.helper', defaultMessage: 'Click to center | Drag the range to pan | Double click to load that time slice' })}
        </span>
      </div>
      {ticks.map((tick) => (
        <div key={tick.time} className="absolute bottom-0 h-5 border-l border-border pl-0.5" style={{ left: tick.position }}>
          {tick.label}
        </div>
      ))}
      {props.buckets.map((bucket) => (
        <div
          key={bucket.timestamp}
          title={`${bucket.count} commits`}
          className="absolute bottom-5 w-[3px] bg-accent/50"
          style={{
            left: axisX(bucket.timestamp, range, W),
            height: `${Math.max(18, Math.round((Math.sqrt(bucket.count) / Math.sqrt(maxCount)) * 100)) * 0.3}%`,
          }}
        />
      ))}
      {line(props.selectedTimestamp, 'w-0.5 bg-text')}
      {line(props.compareBaseTimestamp, 'border-l border-dashed border-info')}
      <div
        data-testid="axis-viewport"
        className="absolute inset-y-1 cursor-grab rounded border border-accent/60 bg-accent/10"
        style={{ left: props.scrollLeft, width: Math.max(24, Math.min(props.viewportWidth, W - props.scrollLeft)) }}
        onPointerDown={onHandleDown}
        onPointerMove={onHandleMove}
        onPointerUp={onHandleUp}
        onPointerCancel={onHandleUp}
        onClick={(event) => {
          if (press.current === null && suppressClick.current) {
            event.stopPropagation();
            suppressClick.current = false;
          }
        }}
      />
    </div>
  );
}
