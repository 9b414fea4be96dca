/**
 * The editor's controls as plain fields, how they are read from a stored rule, and how they turn
 * back into a rule and a first date. No React here: the component only holds these fields.
 */
import {
  alignDateToDayPreference,
  CURRENT_RULE_VERSION,
  serializeRule,
  getNextRecurrenceDate,
  safeParseRule,
  type DayPreference,
  type IntervalUnit,
  type Ordinal,
  type RecurrenceRule,
} from '../../domain/recurrence';
import { normalizeYearlyDates, type MonthDay } from './day-lists';

export type { MonthDay } from './day-lists';

export type EditorMode = 'calendar' | 'completion';
export type EditorUnit = 'day' | 'week' | 'month' | 'year';
export type RepeatBy = 'by_date' | 'by_day';

export interface WeekdayEntry {
  ordinal: Ordinal;
  day_of_week: number;
}

export interface EditorFields {
  mode: EditorMode;
  interval: number;
  unit: EditorUnit;
  /** In the order the user chose them. */
  weekdays: number[];
  repeatBy: RepeatBy;
  daysOfMonth: number[];
  weekdayEntries: WeekdayEntry[];
  yearlyMonth: number;
  anchors: MonthDay[];
  endDate: string | null;
  dayPreference: DayPreference;
  startDate: string;
}

/** A rule as the editor makes it: never version-stamped (the task module stamps on write). */
export type EditorRule = RecurrenceRule;

export interface ScheduleDates {
  plannedDate: string | null;
  dueDate: string | null;
}

/** What the editor hands out on every commit. */
export interface ScheduleChange extends ScheduleDates {
  rule: RecurrenceRule | null;
}

export const FIRST_MONDAY: WeekdayEntry = { ordinal: 'first', day_of_week: 1 };

const PLURAL: Record<EditorUnit, IntervalUnit> = { day: 'days', week: 'weeks', month: 'months', year: 'years' };

export function pluralUnit(unit: EditorUnit): IntervalUnit {
  return PLURAL[unit];
}

function unitOfInterval(unit: IntervalUnit): EditorUnit {
  if (unit === 'days') return 'day';
  if (unit === 'weeks') return 'week';
  if (unit === 'months') return 'month';
  return 'year';
}

export function minimumInterval(mode: EditorMode, unit: EditorUnit, isRoutine: boolean): number {
  return isRoutine && mode === 'completion' && unit === 'day' ? 0 : 1;
}

/** The stored text read as a rule; unreadable text counts as no rule. */
export function parseEditorRule(text: string | null | undefined): RecurrenceRule | null {
  return safeParseRule(text ?? null);
}

function unitOfRule(rule: RecurrenceRule): EditorUnit {
  switch (rule.type) {
    case 'weekly':
      return 'week';
    case 'monthly':
    case 'monthly_days':
    case 'monthly_weekday':
      return 'month';
    case 'yearly_by_date':
    case 'yearly_by_dates':
    case 'yearly_by_weekday':
      return 'year';
    case 'custom':
    case 'completion':
      return unitOfInterval(rule.interval_unit);
  }
}

function daysOfMonthOf(rule: RecurrenceRule): number[] {
  if (rule.type === 'monthly' || rule.type === 'yearly_by_date') return [rule.day_of_month];
  if (rule.type === 'monthly_days') return [...rule.days_of_month];
  return [];
}

function weekdayEntriesOf(rule: RecurrenceRule): WeekdayEntry[] {
  if (rule.type === 'monthly_weekday') return rule.ordinals.map((o) => ({ ordinal: o.ordinal, day_of_week: o.day_of_week }));
  if (rule.type === 'yearly_by_weekday') return [{ ordinal: rule.ordinal, day_of_week: rule.day_of_week }];
  return [];
}

function anchorsOf(rule: RecurrenceRule): MonthDay[] {
  if (rule.type === 'yearly_by_date') return [{ month: rule.month, day_of_month: rule.day_of_month }];
  if (rule.type === 'yearly_by_dates') return rule.anchors.map((a) => ({ month: a.month, day_of_month: a.day_of_month }));
  return [];
}

/**
 * The controls for a rule. Without a rule the lists empty and the mode returns to "Calendar";
 * interval and unit stay as they were (a first opening starts at every 1 week).
 */
export function fieldsFromRule(
  rule: RecurrenceRule | null,
  context: { today: string; currentMonth: number; previous?: EditorFields },
): EditorFields {
  if (!rule) {
    return {
      mode: 'calendar',
      interval: context.previous?.interval ?? 1,
      unit: context.previous?.unit ?? 'week',
      weekdays: [],
      repeatBy: 'by_date',
      daysOfMonth: [],
      weekdayEntries: [],
      yearlyMonth: context.previous?.yearlyMonth ?? context.currentMonth,
      anchors: [],
      endDate: null,
      dayPreference: 'any',
      startDate: context.previous?.startDate ?? context.today,
    };
  }
  const interval = rule.type === 'custom' || rule.type === 'completion' ? rule.interval : 1;
  return {
    mode: rule.type === 'completion' ? 'completion' : 'calendar',
    interval,
    unit: unitOfRule(rule),
    weekdays: rule.type === 'weekly' ? [...rule.days_of_week] : [],
    repeatBy: rule.type === 'monthly_weekday' || rule.type === 'yearly_by_weekday' ? 'by_day' : 'by_date',
    daysOfMonth: daysOfMonthOf(rule),
    weekdayEntries: weekdayEntriesOf(rule),
    yearlyMonth: rule.type === 'yearly_by_date' || rule.type === 'yearly_by_weekday' ? rule.month : context.currentMonth,
    anchors: anchorsOf(rule),
    endDate: rule.end_date ?? null,
    dayPreference: rule.type === 'completion' ? (rule.day_preference ?? 'any') : 'any',
    startDate: rule.start_date || context.today,
  };
}

function calendarRule(fields: EditorFields): Record<string, unknown> | null {
  if (fields.interval !== 1) return { type: 'custom', interval: fields.interval, interval_unit: pluralUnit(fields.unit) };
  switch (fields.unit) {
    case 'day':
      return { type: 'custom', interval: 1, interval_unit: 'days' };
    case 'week':
      return fields.weekdays.length > 0 ? { type: 'weekly', days_of_week: [...fields.weekdays] } : null;
    case 'month': {
      if (fields.repeatBy === 'by_day' && fields.weekdayEntries.length > 0) {
        return { type: 'monthly_weekday', ordinals: fields.weekdayEntries.map((e) => ({ ordinal: e.ordinal, day_of_week: e.day_of_week })) };
      }
      const [only] = fields.daysOfMonth;
      if (fields.daysOfMonth.length > 1) return { type: 'monthly_days', days_of_month: [...fields.daysOfMonth] };
      return only === undefined ? null : { type: 'monthly', day_of_month: only };
    }
    case 'year': {
      const [entry] = fields.weekdayEntries;
      if (fields.repeatBy === 'by_day' && entry) {
        return { type: 'yearly_by_weekday', month: fields.yearlyMonth, ordinal: entry.ordinal, day_of_week: entry.day_of_week };
      }
      const anchors = normalizeYearlyDates(fields.anchors);
      const [first] = anchors;
      if (anchors.length > 1) return { type: 'yearly_by_dates', anchors };
      return first ? { type: 'yearly_by_date', month: first.month, day_of_month: first.day_of_month } : null;
    }
  }
}

/** The rule the controls describe, or null when they describe none (a weekly rule without days). */
export function buildRule(fields: EditorFields, isRoutine: boolean): EditorRule | null {
  const interval = Math.max(fields.interval, minimumInterval(fields.mode, fields.unit, isRoutine));
  const endDate = isRoutine ? null : fields.endDate;
  const own =
    fields.mode === 'completion'
      ? {
          type: 'completion',
          interval,
          interval_unit: pluralUnit(fields.unit),
          day_preference: interval === 0 ? 'any' : fields.dayPreference,
        }
      : calendarRule({ ...fields, interval });
  if (!own) return null;
  return { ...own, start_date: fields.startDate, ...(endDate ? { end_date: endDate } : {}) } as EditorRule;
}

/** Rules compared as their stored text, the version stamp made equal on both sides. */
export function ruleKey(rule: RecurrenceRule | null): string {
  return rule ? serializeRule({ ...rule, version: CURRENT_RULE_VERSION }) : 'null';
}

export interface DateContext {
  /** The dates last handed out (or the task's, before the first commit): they choose the column. */
  lastCommitted: ScheduleDates;
  /** The task's dates when the editor opened; none in the grid popover. */
  snapshot: ScheduleDates | null;
  /** The planned date, else the due date, at opening: where a Spaced rule counts from. */
  spacedBase: string | null;
  now: Date;
}

/**
 * The dates that go with a new rule: a Calendar rule's first day on or after today, a Spaced
 * rule's base moved to the preferred kind of day, in the column that held the date; no rule
 * gives back the dates from before opening.
 */
export function datesForRule(rule: EditorRule | null, context: DateContext): ScheduleDates {
  if (!rule) return context.snapshot ?? { plannedDate: null, dueDate: null };
  const column = context.lastCommitted.dueDate ? 'due' : context.lastCommitted.plannedDate ? 'planned' : 'due';
  let date: string | null;
  if (rule.type === 'completion') {
    date = context.spacedBase ? alignDateToDayPreference(context.spacedBase, rule.day_preference) : null;
  } else {
    const yesterday = new Date(context.now.getFullYear(), context.now.getMonth(), context.now.getDate() - 1, 12);
    date = getNextRecurrenceDate(rule, yesterday);
  }
  return column === 'due' ? { plannedDate: null, dueDate: date } : { plannedDate: date, dueDate: null };
}
