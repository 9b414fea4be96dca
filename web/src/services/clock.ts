/** The one place interface code asks for "now"; tests pin it with fake timers. */
export function getNow(): Date {
  return new Date();
}

/** The current time as ISO 8601 UTC text with milliseconds. */
export function nowIso(): string {
  return getNow().toISOString();
}

function pad2(value: number): string {
  return String(value).padStart(2, '0');
}

/** Today's local calendar date as YYYY-MM-DD. */
export function todayLocalDate(): string {
  const now = getNow();
  return `${String(now.getFullYear()).padStart(4, '0')}-${pad2(now.getMonth() + 1)}-${pad2(now.getDate())}`;
}

/** The local time of day as HH:MM:SS on the 24-hour clock. */
export function nowLocalTime(): string {
  const now = getNow();
  return `${pad2(now.getHours())}:${pad2(now.getMinutes())}:${pad2(now.getSeconds())}`;
}

const DATE_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/;

function toDate(date: Date | number | string): Date {
  if (typeof date === 'string') {
    // A bare calendar date is a local date in this program; the built-in parser would read it
    // as UTC midnight and land on the previous day west of Greenwich.
    const match = DATE_ONLY.exec(date);
    if (match) return new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
    return new Date(date);
  }
  return new Date(typeof date === 'number' ? date : date.getTime());
}

/**
 * Moves a date by whole calendar days in local time, keeping the wall-clock time across
 * daylight-saving changes. The argument is not changed.
 */
export function addDays(date: Date | number | string, days: number): Date {
  const result = toDate(date);
  result.setDate(result.getDate() + days);
  return result;
}
