/** Which days a rule falls on, and the next such day. All on the local calendar. */
import {
  calendarDayOf,
  clampedDay,
  dayNumberOf,
  dayNumberOfText,
  daysInMonth,
  formatDay,
  LAST_WRITABLE_DAY,
  localDayNumber,
  weekdayOf,
  type CalendarDay,
} from '../calendar';
import type { CompletionRule, DayPreference, Ordinal, RecurrenceRule } from './rules';

/**
 * Every calendar type except "custom" falls at least once in each calendar year, so from any
 * day its next occurrence lies within the rest of this year and the whole of the next one.
 */
const CALENDAR_SEARCH_DAYS = 366 + 366 + 7;

interface Day extends CalendarDay {
  dayNumber: number;
  weekday: number;
}

function dayFacts(dayNumber: number): Day {
  return { dayNumber, weekday: weekdayOf(dayNumber), ...calendarDayOf(dayNumber) };
}

function nextDayFacts(previous: Day): Day {
  const dayNumber = previous.dayNumber + 1;
  const weekday = (previous.weekday + 1) % 7;
  if (previous.day < daysInMonth(previous.year, previous.month)) {
    return { dayNumber, weekday, year: previous.year, month: previous.month, day: previous.day + 1 };
  }
  if (previous.month < 11) return { dayNumber, weekday, year: previous.year, month: previous.month + 1, day: 1 };
  return { dayNumber, weekday, year: previous.year + 1, month: 0, day: 1 };
}

const NTH: Record<Exclude<Ordinal, 'last'>, number> = { first: 1, second: 2, third: 3, fourth: 4 };

function matchesOrdinal(day: Day, ordinal: Ordinal): boolean {
  if (ordinal === 'last') return day.day > daysInMonth(day.year, day.month) - 7;
  return Math.ceil(day.day / 7) === NTH[ordinal];
}

function matchesMonthDay(day: Day, month: number, dayOfMonth: number): boolean {
  return day.month === month && day.day === clampedDay(day.year, month, dayOfMonth);
}

function monthIndex(year: number, month: number): number {
  return year * 12 + month;
}

function isCustomDay(rule: Extract<RecurrenceRule, { type: 'custom' }>, day: Day): boolean {
  const startNumber = dayNumberOfText(rule.start_date);
  if (startNumber === null) return false;
  const elapsed = day.dayNumber - startNumber;
  if (elapsed < 0) return false;
  const start = calendarDayOf(startNumber);
  switch (rule.interval_unit) {
    case 'days':
      return elapsed % rule.interval === 0;
    case 'weeks':
      return elapsed % (7 * rule.interval) === 0;
    case 'months':
      return (
        (monthIndex(day.year, day.month) - monthIndex(start.year, start.month)) % rule.interval === 0 &&
        day.day === clampedDay(day.year, day.month, start.day)
      );
    case 'years':
      return (day.year - start.year) % rule.interval === 0 && matchesMonthDay(day, start.month, start.day);
  }
}

function isRuleDay(rule: RecurrenceRule, day: Day): boolean {
  switch (rule.type) {
    case 'weekly':
      return rule.days_of_week.includes(day.weekday);
    case 'monthly':
      return day.day === clampedDay(day.year, day.month, rule.day_of_month);
    case 'monthly_days':
      return rule.days_of_month.some((d) => clampedDay(day.year, day.month, d) === day.day);
    case 'monthly_weekday':
      return rule.ordinals.some((o) => o.day_of_week === day.weekday && matchesOrdinal(day, o.ordinal));
    case 'yearly_by_date':
      return matchesMonthDay(day, rule.month, rule.day_of_month);
    case 'yearly_by_dates':
      return rule.anchors.some((a) => matchesMonthDay(day, a.month, a.day_of_month));
    case 'yearly_by_weekday':
      return day.month === rule.month && day.weekday === rule.day_of_week && matchesOrdinal(day, rule.ordinal);
    case 'completion':
      return false;
    case 'custom':
      return isCustomDay(rule, day);
  }
}

export function isTodayRecurrenceDay(rule: RecurrenceRule, date: Date): boolean {
  const dayNumber = localDayNumber(date);
  return dayNumber !== null && isRuleDay(rule, dayFacts(dayNumber));
}

/** The first multiple of `step` at or after `lowest`, counted from 0. */
function firstMultipleFrom(lowest: number, step: number): number {
  return lowest <= 0 ? 0 : Math.ceil(lowest / step) * step;
}

/**
 * The first day on or after `earliest` of a rule that falls on the start's day every
 * `stepMonths` months, computed directly so that no interval is too large to reach.
 */
function firstMonthlyStep(start: CalendarDay, stepMonths: number, earliest: number): number | null {
  const startMonth = monthIndex(start.year, start.month);
  const earliestDay = calendarDayOf(earliest);
  let candidate = startMonth + firstMultipleFrom(monthIndex(earliestDay.year, earliestDay.month) - startMonth, stepMonths);
  for (let attempt = 0; attempt < 2; attempt += 1) {
    const year = Math.floor(candidate / 12);
    if (year > 9999) return null;
    const month = candidate - year * 12;
    const dayNumber = dayNumberOf(year, month, clampedDay(year, month, start.day));
    if (dayNumber >= earliest) return dayNumber;
    candidate += stepMonths;
  }
  return null;
}

function firstCustomDay(rule: Extract<RecurrenceRule, { type: 'custom' }>, earliest: number): number | null {
  const startNumber = dayNumberOfText(rule.start_date);
  if (startNumber === null) return null;
  const lowest = Math.max(earliest, startNumber);
  switch (rule.interval_unit) {
    case 'days':
      return startNumber + firstMultipleFrom(lowest - startNumber, rule.interval);
    case 'weeks':
      return startNumber + firstMultipleFrom(lowest - startNumber, 7 * rule.interval);
    case 'months':
      return firstMonthlyStep(calendarDayOf(startNumber), rule.interval, lowest);
    case 'years':
      return firstMonthlyStep(calendarDayOf(startNumber), 12 * rule.interval, lowest);
  }
}

function firstCalendarDay(rule: RecurrenceRule, earliest: number): number | null {
  let day = dayFacts(earliest);
  for (let step = 0; step < CALENDAR_SEARCH_DAYS; step += 1) {
    if (isRuleDay(rule, day)) return day.dayNumber;
    day = nextDayFacts(day);
  }
  return null;
}

function hasEnd(rule: RecurrenceRule): rule is RecurrenceRule & { end_date: string } {
  return typeof rule.end_date === 'string' && rule.end_date !== '';
}

/** The day as text, or null when it is past the rule's end (compared as text) or past year 9999. */
function withinEnd(rule: RecurrenceRule, dayNumber: number | null): string | null {
  if (dayNumber === null || !Number.isFinite(dayNumber) || dayNumber > LAST_WRITABLE_DAY) return null;
  const text = formatDay(dayNumber);
  return hasEnd(rule) && text > rule.end_date ? null : text;
}

function nextRecurrenceDay(rule: RecurrenceRule, fromDay: number, inclusive: boolean): string | null {
  if (rule.type === 'completion') return null;
  const earliest = inclusive ? fromDay : fromDay + 1;
  if (earliest > LAST_WRITABLE_DAY) return null;
  const found = rule.type === 'custom' ? firstCustomDay(rule, earliest) : firstCalendarDay(rule, earliest);
  return withinEnd(rule, found);
}

/** The next day of a calendar rule after `from` (or on it, when inclusive); null for "completion" rules. */
export function getNextRecurrenceDate(rule: RecurrenceRule, from: Date, inclusive = false): string | null {
  const fromDay = localDayNumber(from);
  return fromDay === null ? null : nextRecurrenceDay(rule, fromDay, inclusive);
}

function matchesPreference(dayNumber: number, preference: 'weekday' | 'weekend'): boolean {
  const weekday = weekdayOf(dayNumber);
  const weekend = weekday === 0 || weekday === 6;
  return preference === 'weekend' ? weekend : !weekend;
}

function alignDay(dayNumber: number, preference: DayPreference | undefined): number {
  if (preference !== 'weekday' && preference !== 'weekend') return dayNumber;
  let aligned = dayNumber;
  for (let moves = 0; moves < 7 && !matchesPreference(aligned, preference); moves += 1) aligned += 1;
  return aligned;
}

/** Adds the rule's interval; a day that the target month lacks runs on into the next (Jan 31 + 1 month = Mar 3). */
function addInterval(rule: CompletionRule, dayNumber: number): number {
  const { year, month, day } = calendarDayOf(dayNumber);
  switch (rule.interval_unit) {
    case 'days':
      return dayNumber + rule.interval;
    case 'weeks':
      return dayNumber + 7 * rule.interval;
    case 'months':
      return year + rule.interval / 12 > 9999 ? Number.POSITIVE_INFINITY : dayNumberOf(year, month + rule.interval, day);
    case 'years':
      return year + rule.interval > 9999 ? Number.POSITIVE_INFINITY : dayNumberOf(year + rule.interval, month, day);
  }
}

function nextCompletionDay(rule: CompletionRule, fromDay: number): string | null {
  const added = addInterval(rule, fromDay);
  if (added > LAST_WRITABLE_DAY) return null;
  return withinEnd(rule, alignDay(added, rule.day_preference));
}

/** The day a "completion" rule next falls on, counted from `from`. */
export function getNextCompletionDate(rule: CompletionRule, from: Date): string | null {
  const fromDay = localDayNumber(from);
  return fromDay === null ? null : nextCompletionDay(rule, fromDay);
}

/** Moves a YYYY-MM-DD text forward to the preferred kind of day; anything else is returned as given. */
export function alignDateToDayPreference(text: string, preference: DayPreference | '' | null | undefined): string {
  if (!text || !preference || preference === 'any') return text;
  const dayNumber = dayNumberOfText(text);
  return dayNumber === null ? text : formatDay(alignDay(dayNumber, preference));
}

/**
 * The day a routine item is due next: a zero-interval "completion" rule that may not fall today
 * counts from tomorrow, other "completion" rules from now, calendar rules from `calendarFrom`.
 */
export function computeRoutineSpawnDate(
  rule: RecurrenceRule,
  now: Date,
  calendarFrom: Date,
  inclusive: boolean,
): string | null {
  if (rule.type === 'completion') {
    const today = localDayNumber(now);
    if (today === null) return null;
    return nextCompletionDay(rule, rule.interval === 0 && !inclusive ? today + 1 : today);
  }
  return getNextRecurrenceDate(rule, calendarFrom, inclusive);
}
