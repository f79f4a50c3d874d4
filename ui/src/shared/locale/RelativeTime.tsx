// A relative time ("3 hours ago") in the interface locale, brought up to date every 60 s.
import { useEffect, useState } from 'react';
import { useIntl } from 'react-intl';
import { formatRelativeTime } from './dateFormats';

export const RELATIVE_TIME_REFRESH_MS = 60_000;

export function useNow(intervalMs: number = RELATIVE_TIME_REFRESH_MS): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), intervalMs);
    return () => window.clearInterval(timer);
  }, [intervalMs]);
  return now;
}

export function RelativeTime({ timestamp, className }: { timestamp: number; className?: string }) {
  const intl = useIntl();
  const now = useNow();
  return (
    <time className={className} dateTime={new Date(timestamp).toISOString()}>
      {formatRelativeTime(intl, timestamp, now)}
    </time>
  );
}
