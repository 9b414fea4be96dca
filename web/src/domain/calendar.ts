/**
 * Calendar days of the local calendar as plain numbers. A day is counted from 1970-01-01 on the
 * proleptic Gregorian calendar, so day arithmetic never meets a daylight-saving hour: only the
 * step from a local `Date` to its day looks at the machine's time zone.
 */

const MS_PER_DAY = 86_400_000;

/** The last day a YYYY-MM-DD text can name. */
export const LAST_WRITABLE_DAY = dayNumberOf(9999, 11, 31);

export interface CalendarDay {
  year: number;
  /** 0 (January) to 11 (December). */
  month: number;
  /** 1 to 31. */
  day: number;
}

export function dayNumberOf(year: number, month: number, day: number): number {
  const date = new Date(0);
  date.setUTCFullYear(year, month, day);
  return Math.round(date.getTime() / MS_PER_DAY);
}

export function calendarDayOf(dayNumber: number): CalendarDay {
  const date = new Date(dayNumber * MS_PER_DAY);
  return { year: date.getUTCFullYear(), month: date.getUTCMonth(), day: date.getUTCDate() };
}

/** 0 (Sunday) to 6 (Saturday). */
export function weekdayOf(dayNumber: number): number {
  return (((dayNumber + 4) % 7) + 7) % 7;
}

const MONTH_LENGTHS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

/** For a month 0 to 11. */
export function daysInMonth(year: number, month: number): number {
  return month === 1 && isLeapYear(year) ? 29 : (MONTH_LENGTHS[month] ?? Number.NaN);
}

/** The smaller of a day number and the length of the month (31 in February gives 28 or 29). */
export function clampedDay(year: number, month: number, day: number): number {
  return Math.min(day, daysInMonth(year, month));
}

/** The local calendar day of a moment, or null for an invalid date. */
export function localDayNumber(moment: Date): number | null {
  const time = moment.getTime();
  if (Number.isNaN(time)) return null;
  return dayNumberOf(moment.getFullYear(), moment.getMonth(), moment.getDate());
}

const DATE_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;

/**
 * The day a YYYY-MM-DD text names, or null when it is not of that form. Out-of-range parts run
 * on as a local date would (February 30 is March 1 or 2).
 */
export function dayNumberOfText(text: string): number | null {
  const match = DATE_TEXT.exec(text);
  if (!match) return null;
  return dayNumberOf(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
}

function pad(value: number, width: number): string {
  return String(value).padStart(width, '0');
}

/** YYYY-MM-DD of a day. */
export function formatDay(dayNumber: number): string {
  const { year, month, day } = calendarDayOf(dayNumber);
  return `${pad(year, 4)}-${pad(month + 1, 2)}-${pad(day, 2)}`;
}

/** The local calendar date of a moment as YYYY-MM-DD ("" for an invalid date). */
export function localDateText(moment: Date): string {
  const dayNumber = localDayNumber(moment);
  return dayNumber === null ? '' : formatDay(dayNumber);
}

/** The local time of day of a moment as HH:MM:SS on the 24-hour clock. */
export function localTimeText(moment: Date): string {
  return `${pad(moment.getHours(), 2)}:${pad(moment.getMinutes(), 2)}:${pad(moment.getSeconds(), 2)}`;
}

/** A day as a local `Date` at 12:00, the form the rest of the interface passes around. */
export function noonOf(dayNumber: number): Date {
  const { year, month, day } = calendarDayOf(dayNumber);
  const moment = new Date(2000, 0, 1, 12, 0, 0, 0);
  moment.setFullYear(year, month, day);
  return moment;
}

/** A YYYY-MM-DD text read as that day at 12:00 local time (an invalid date when it is not one). */
export function dayAtNoon(text: string): Date {
  const dayNumber = dayNumberOfText(text);
  return dayNumber === null ? new Date(Number.NaN) : noonOf(dayNumber);
}
