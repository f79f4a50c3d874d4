// Dates and relative times. Dates follow the platform's own locale (the webview's), relative times
// the interface locale through the message layer.
import type { IntlShape } from 'react-intl';

export function formatPlatformDate(timestamp: number | Date, options?: Intl.DateTimeFormatOptions, platformLocale?: string): string {
  return new Intl.DateTimeFormat(platformLocale, options).format(timestamp);
}

export type RelativeUnit = 'second' | 'minute' | 'hour' | 'day' | 'month' | 'year';

const STEPS: [RelativeUnit, number][] = [
  ['year', 365 * 86_400_000],
  ['month', 30 * 86_400_000],
  ['day', 86_400_000],
  ['hour', 3_600_000],
  ['minute', 60_000],
];

/** The largest whole unit between the two moments (negative for the past); seconds under a minute. */
export function relativeTimeParts(timestamp: number, now: number): { value: number; unit: RelativeUnit } {
  const difference = timestamp - now;
  for (const [unit, size] of STEPS) {
    if (Math.abs(difference) >= size) return { value: Math.trunc(difference / size), unit };
  }
  return { value: Math.trunc(difference / 1000), unit: 'second' };
}

export function formatRelativeTime(intl: IntlShape, timestamp: number, now: number): string {
  const { value, unit } = relativeTimeParts(timestamp, now);
  return intl.formatRelativeTime(value, unit, { numeric: 'auto' });
}
