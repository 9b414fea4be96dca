/** The short text of a time estimate shown beside today's list. */

const HOUR = 60;
const DAY = 480;
const WEEK = 2400;

/** Whole units, a half going up. */
function roundedUnits(minutes: number, unit: number): number {
  return Math.floor((2 * minutes + unit) / (2 * unit));
}

export function formatEstimate(minutes: number | null | undefined): string {
  if (minutes === null || minutes === undefined || minutes === 0) return '';
  if (minutes < HOUR) return `${minutes}m`;
  if (minutes < DAY) {
    if (minutes % HOUR === 0) return `${minutes / HOUR}h`;
    return `${(roundedUnits(minutes, HOUR / 10) / 10).toFixed(1)}h`;
  }
  if (minutes < WEEK) return `${roundedUnits(minutes, DAY)}d`;
  return `${roundedUnits(minutes, WEEK)}w`;
}
