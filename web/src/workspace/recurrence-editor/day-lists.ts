/** The typed lists of the editor: days of the month ("1, 15") and yearly dates ("4/15, 8/12"). */

export interface MonthDay {
  month: number;
  day_of_month: number;
}

export const DAYS_OF_MONTH_ERROR = 'Enter one or more comma-separated days between 1 and 31.';
export const YEARLY_DATES_ERROR = 'Enter one or more month/day dates (4/15, 8/12, etc.).';

const DIGITS = /^\d+$/;

function parts(text: string): string[] {
  return text
    .split(',')
    .map((part) => part.trim())
    .filter((part) => part !== '');
}

function dayOf(text: string): number | null {
  if (!DIGITS.test(text)) return null;
  const value = Number(text);
  return value >= 1 && value <= 31 ? value : null;
}

export function normalizeDaysOfMonth(days: readonly number[]): number[] {
  return [...new Set(days)].sort((a, b) => a - b);
}

/** The valid days of a typed list, deduplicated and sorted; parts that are not days are dropped. */
export function parseDaysOfMonth(text: string): number[] {
  return normalizeDaysOfMonth(parts(text).flatMap((part) => dayOf(part) ?? []));
}

export function formatDaysOfMonth(days: readonly number[]): string {
  return normalizeDaysOfMonth(days).join(', ');
}

function monthDayOf(text: string): MonthDay | null {
  const pieces = text.split('/');
  if (pieces.length !== 2) return null;
  const [month, day] = pieces as [string, string];
  if (!DIGITS.test(month) || !DIGITS.test(day)) return null;
  const monthNumber = Number(month);
  const dayNumber = Number(day);
  if (monthNumber < 1 || monthNumber > 12 || dayNumber < 1 || dayNumber > 31) return null;
  return { month: monthNumber - 1, day_of_month: dayNumber };
}

export function normalizeYearlyDates(anchors: readonly MonthDay[]): MonthDay[] {
  const unique = new Map<string, MonthDay>();
  for (const anchor of anchors) unique.set(`${anchor.month}/${anchor.day_of_month}`, anchor);
  return [...unique.values()].sort((a, b) => a.month - b.month || a.day_of_month - b.day_of_month);
}

/** Valid month/day parts (month as typed, 1-12; stored 0-11), deduplicated and sorted. */
export function parseYearlyDates(text: string): MonthDay[] {
  return normalizeYearlyDates(parts(text).flatMap((part) => monthDayOf(part) ?? []));
}

export function formatYearlyDates(anchors: readonly MonthDay[]): string {
  return normalizeYearlyDates(anchors)
    .map((anchor) => `${anchor.month + 1}/${anchor.day_of_month}`)
    .join(', ');
}
