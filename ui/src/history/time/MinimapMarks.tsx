// What the minimap strip draws at its times: the axis ticks, a bar per day of commits, the risk
// markers in clusters, the loaded window, and the selection and compare base lines.
import { useIntl } from 'react-intl';
import { TONE_COLOUR } from './MinimapControls';
import { bucketBar, type MarkerCluster, type Tick } from './timeModel';

const TONE_FALLBACK = {
  merge: { id: 'graph.timeMinimap.riskLabelMerge', defaultMessage: 'Merge commit — inspect parents before rewriting or reverting.' },
  restore: { id: 'graph.timeMinimap.riskLabelRestore', defaultMessage: 'Quarn restore point — undo/redo available here.' },
  recovery: { id: 'graph.timeMinimap.riskLabelRecovery', defaultMessage: 'Recovery or rescue reference — may hold local work worth keeping.' },
} as const;

export interface MinimapMarksProps {
  y(time: number): number;
  height: number;
  ticks: Tick[];
  buckets: Array<{ timestamp: number; count: number }>;
  clusters: MarkerCluster[];
  visibleStart: number;
  visibleEnd: number;
  selectedTimestamp?: number;
  compareBaseTimestamp?: number;
}

export function MinimapMarks({ y, height, ticks, buckets, clusters, visibleStart, visibleEnd, selectedTimestamp, compareBaseTimestamp }: MinimapMarksProps) {
  const t = useIntl().formatMessage;
  const maxCount = Math.max(1, ...buckets.map((bucket) => bucket.count));
  const windowTop = y(visibleEnd);
  return (
    <>
      {ticks.map((tick) => (
        <div key={tick.time} className="absolute left-0 w-2 border-t border-border text-text-muted" style={{ top: tick.position }}>
          <span className="pl-2.5">{tick.label}</span>
        </div>
      ))}
      {buckets.map((bucket) => {
        const bar = bucketBar(y(bucket.timestamp), bucket.count, maxCount, height);
        if (!bar) return null;
        return (
          <div
            key={bucket.timestamp}
            title={t({ id: 'graph.timeMinimap.commitCount', defaultMessage: '{count} commits' }, { count: bucket.count })}
            className="absolute right-0 h-[3px] rounded-l bg-accent/60"
            style={{ top: bar.top, width: `${bar.percent}%` }}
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
      <div className="absolute inset-x-0 border-y border-accent/50 bg-accent/10" style={{ top: windowTop, height: Math.max(2, y(visibleStart) - windowTop) }} />
      <MinimapLine at={selectedTimestamp} y={y} height={height} className="h-0.5 bg-text" testId="minimap-selection" />
      <MinimapLine at={compareBaseTimestamp} y={y} height={height} className="border-t border-dashed border-info" testId="minimap-base" />
    </>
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
