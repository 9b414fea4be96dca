import { describe, expect, it } from 'vitest';
import type { RecurrenceRule } from '../../domain/recurrence';
import { buildRule, datesForRule, fieldsFromRule, ruleKey, type EditorFields } from './editor-state';

const context = { today: '2024-03-06', currentMonth: 2 };
const blank = fieldsFromRule(null, context);
const fields = (overrides: Partial<EditorFields>): EditorFields => ({ ...blank, ...overrides });
const start = { start_date: '2024-03-06' };

describe('building a rule from the controls', () => {
  it.each<[string, Partial<EditorFields>, boolean, Record<string, unknown> | null]>([
    ['a week without days is no rule', { unit: 'week' }, false, null],
    ['weekdays in the order chosen', { weekdays: [5, 1] }, false, { type: 'weekly', days_of_week: [5, 1] }],
    ['every 2 weeks ignores the weekdays', { interval: 2, weekdays: [1] }, false, { type: 'custom', interval: 2, interval_unit: 'weeks' }],
    ['one day of the month', { unit: 'month', daysOfMonth: [15] }, false, { type: 'monthly', day_of_month: 15 }],
    ['several days of the month', { unit: 'month', daysOfMonth: [1, 15] }, false, { type: 'monthly_days', days_of_month: [1, 15] }],
    ['a month without days is no rule', { unit: 'month' }, false, null],
    [
      'weekdays of the month',
      { unit: 'month', repeatBy: 'by_day', daysOfMonth: [3], weekdayEntries: [{ ordinal: 'last', day_of_week: 5 }] },
      false,
      { type: 'monthly_weekday', ordinals: [{ ordinal: 'last', day_of_week: 5 }] },
    ],
    [
      'yearly anchors deduplicated and sorted',
      { unit: 'year', anchors: [{ month: 3, day_of_month: 15 }, { month: 1, day_of_month: 30 }, { month: 3, day_of_month: 15 }] },
      false,
      { type: 'yearly_by_dates', anchors: [{ month: 1, day_of_month: 30 }, { month: 3, day_of_month: 15 }] },
    ],
    ['one yearly anchor', { unit: 'year', anchors: [{ month: 3, day_of_month: 15 }] }, false, { type: 'yearly_by_date', month: 3, day_of_month: 15 }],
    [
      'yearly weekday takes the first entry and the month',
      { unit: 'year', repeatBy: 'by_day', yearlyMonth: 8, weekdayEntries: [{ ordinal: 'second', day_of_week: 2 }, { ordinal: 'first', day_of_week: 1 }] },
      false,
      { type: 'yearly_by_weekday', month: 8, ordinal: 'second', day_of_week: 2 },
    ],
    ['every 3 years', { unit: 'year', interval: 3, anchors: [{ month: 3, day_of_month: 15 }] }, false, { type: 'custom', interval: 3, interval_unit: 'years' }],
    [
      'spaced keeps the day preference',
      { mode: 'completion', unit: 'day', interval: 2, dayPreference: 'weekday' },
      false,
      { type: 'completion', interval: 2, interval_unit: 'days', day_preference: 'weekday' },
    ],
    [
      'a routine may space by zero days, on any day',
      { mode: 'completion', unit: 'day', interval: 0, dayPreference: 'weekend' },
      true,
      { type: 'completion', interval: 0, interval_unit: 'days', day_preference: 'any' },
    ],
    [
      'a standard task spaces by at least one',
      { mode: 'completion', unit: 'day', interval: 0 },
      false,
      { type: 'completion', interval: 1, interval_unit: 'days', day_preference: 'any' },
    ],
    ['a routine spaces weeks by at least one', { mode: 'completion', unit: 'week', interval: 0 }, true, { type: 'completion', interval: 1, interval_unit: 'weeks', day_preference: 'any' }],
  ])('%s', (_name, overrides, isRoutine, expected) => {
    expect(buildRule(fields(overrides), isRoutine)).toEqual(expected === null ? null : { ...expected, ...start });
  });

  it('carries the end date for standard tasks only', () => {
    const ending = fields({ weekdays: [1], endDate: '2024-12-31' });
    expect(buildRule(ending, false)).toEqual({ type: 'weekly', days_of_week: [1], start_date: '2024-03-06', end_date: '2024-12-31' });
    expect(buildRule(ending, true)).toEqual({ type: 'weekly', days_of_week: [1], start_date: '2024-03-06' });
  });
});

describe('reading a stored rule into the controls', () => {
  const rules: RecurrenceRule[] = [
    { type: 'weekly', days_of_week: [3, 1], start_date: '2023-01-02' },
    { type: 'monthly', day_of_month: 31, start_date: '2023-01-02', end_date: '2025-01-01' },
    { type: 'monthly_days', days_of_month: [1, 14, 28], start_date: '2023-01-02' },
    { type: 'monthly_weekday', ordinals: [{ ordinal: 'first', day_of_week: 1 }, { ordinal: 'third', day_of_week: 5 }], start_date: '2023-01-02' },
    { type: 'yearly_by_date', month: 3, day_of_month: 15, start_date: '2023-01-02' },
    { type: 'yearly_by_dates', anchors: [{ month: 3, day_of_month: 15 }, { month: 7, day_of_month: 12 }], start_date: '2023-01-02' },
    { type: 'yearly_by_weekday', month: 2, ordinal: 'second', day_of_week: 2, start_date: '2023-01-02' },
    { type: 'custom', interval: 3, interval_unit: 'months', start_date: '2023-01-02' },
    { type: 'completion', interval: 2, interval_unit: 'weeks', day_preference: 'weekend', start_date: '2023-01-02' },
  ];

  it.each(rules.map((rule) => [rule.type, rule] as const))('%s comes back as the same rule', (_type, rule) => {
    expect(ruleKey(buildRule(fieldsFromRule(rule, context), false))).toBe(ruleKey(rule));
  });

  it('starts a first opening at every week on today, and a removed rule keeps interval and unit', () => {
    expect(blank).toMatchObject({ mode: 'calendar', interval: 1, unit: 'week', weekdays: [], startDate: '2024-03-06', yearlyMonth: 2 });
    const spaced = fieldsFromRule(rules[8] ?? null, context);
    expect(fieldsFromRule(null, { ...context, previous: spaced })).toMatchObject({
      mode: 'calendar',
      interval: 2,
      unit: 'week',
      dayPreference: 'any',
      endDate: null,
      weekdays: [],
    });
  });
});

describe('the dates that go with a rule', () => {
  // Wednesday 2024-03-06.
  const now = new Date(2024, 2, 6, 9, 0);
  const none = { plannedDate: null, dueDate: null };
  const weekly = (day: number): RecurrenceRule => ({ type: 'weekly', days_of_week: [day], start_date: '2024-03-06' });

  it.each<[string, RecurrenceRule | null, Parameters<typeof datesForRule>[1], { plannedDate: string | null; dueDate: string | null }]>([
    ['a calendar rule without dates lands due on its next day', weekly(1), { lastCommitted: none, snapshot: null, spacedBase: null, now }, { plannedDate: null, dueDate: '2024-03-11' }],
    ['today counts as a next day', weekly(3), { lastCommitted: none, snapshot: null, spacedBase: null, now }, { plannedDate: null, dueDate: '2024-03-06' }],
    [
      'a planned date stays planned',
      weekly(1),
      { lastCommitted: { plannedDate: '2024-03-01', dueDate: null }, snapshot: null, spacedBase: '2024-03-01', now },
      { plannedDate: '2024-03-11', dueDate: null },
    ],
    [
      'a spaced rule counts from the base, moved to a weekday',
      { type: 'completion', interval: 1, interval_unit: 'days', day_preference: 'weekday', start_date: '2024-03-06' },
      { lastCommitted: { plannedDate: '2024-03-09', dueDate: null }, snapshot: null, spacedBase: '2024-03-09', now },
      { plannedDate: '2024-03-11', dueDate: null },
    ],
    [
      'no rule gives back the dates from before opening',
      null,
      { lastCommitted: { plannedDate: null, dueDate: '2024-03-11' }, snapshot: { plannedDate: '2024-03-02', dueDate: null }, spacedBase: null, now },
      { plannedDate: '2024-03-02', dueDate: null },
    ],
    ['no rule in the grid popover clears both dates', null, { lastCommitted: { plannedDate: null, dueDate: '2024-03-11' }, snapshot: null, spacedBase: null, now }, none],
  ])('%s', (_name, rule, dateContext, expected) => {
    expect(datesForRule(rule, dateContext)).toEqual(expected);
  });
});
