import { describe, expect, it } from 'vitest';
import { localMoment, PINNED_TIME_ZONES, useTimeZone } from '../testing/time-zone';
import {
  alignDateToDayPreference,
  computeRoutineSpawnDate,
  getNextCompletionDate,
  getNextRecurrenceDate,
  isTodayRecurrenceDay,
  type CompletionRule,
  type RecurrenceRule,
} from './index';

const START = { start_date: '2024-01-01', version: 1 as const };

const weekly = (days: number[], extra: Partial<RecurrenceRule> = {}): RecurrenceRule =>
  ({ type: 'weekly', days_of_week: days, ...START, ...extra }) as RecurrenceRule;
const monthly = (day: number): RecurrenceRule => ({ type: 'monthly', day_of_month: day, ...START });
const custom = (interval: number, unit: 'days' | 'weeks' | 'months' | 'years', start: string): RecurrenceRule => ({
  type: 'custom',
  interval,
  interval_unit: unit,
  start_date: start,
  version: 1,
});
const completion = (
  interval: number,
  unit: 'days' | 'weeks' | 'months' | 'years',
  extra: Partial<CompletionRule> = {},
): CompletionRule => ({ type: 'completion', interval, interval_unit: unit, ...START, ...extra });

interface NextCase {
  name: string;
  rule: RecurrenceRule;
  from: string;
  time?: string;
  inclusive?: boolean;
  expected: (string | null)[];
}

/** Each case asks from `from`, then again from each answer, so `expected` is a run of occurrences. */
const NEXT_CASES: NextCase[] = [
  { name: 'weekly on Monday and Thursday', rule: weekly([1, 4]), from: '2024-03-01', expected: ['2024-03-04', '2024-03-07', '2024-03-11'] },
  { name: 'monthly on the 31st through short months', rule: monthly(31), from: '2024-01-31', expected: ['2024-02-29', '2024-03-31', '2024-04-30'] },
  { name: 'monthly on the 31st in a common February', rule: monthly(31), from: '2023-02-01', expected: ['2023-02-28', '2023-03-31'] },
  {
    name: 'monthly on the 30th and 31st: one February day',
    rule: { type: 'monthly_days', days_of_month: [30, 31], ...START },
    from: '2023-01-30',
    expected: ['2023-01-31', '2023-02-28', '2023-03-30', '2023-03-31'],
  },
  {
    name: 'fourth Thursday of the month',
    rule: { type: 'monthly_weekday', ordinals: [{ ordinal: 'fourth', day_of_week: 4 }], ...START },
    from: '2024-08-01',
    expected: ['2024-08-22', '2024-09-26', '2024-10-24'],
  },
  {
    name: 'last Thursday of the month',
    rule: { type: 'monthly_weekday', ordinals: [{ ordinal: 'last', day_of_week: 4 }], ...START },
    from: '2024-08-01',
    expected: ['2024-08-29', '2024-09-26', '2024-10-31'],
  },
  {
    name: 'yearly on February 29 falls on the 28th in common years',
    rule: { type: 'yearly_by_date', month: 1, day_of_month: 29, ...START },
    from: '2023-01-01',
    expected: ['2023-02-28', '2024-02-29', '2025-02-28'],
  },
  {
    name: 'yearly on several dates',
    rule: { type: 'yearly_by_dates', anchors: [{ month: 11, day_of_month: 25 }, { month: 5, day_of_month: 31 }], ...START },
    from: '2024-01-01',
    expected: ['2024-06-30', '2024-12-25', '2025-06-30'],
  },
  {
    name: 'first Monday of January lies 371 days on',
    rule: { type: 'yearly_by_weekday', month: 0, ordinal: 'first', day_of_week: 1, ...START },
    from: '2024-01-01',
    expected: ['2025-01-06', '2026-01-05'],
  },
  { name: 'custom every 3 days', rule: custom(3, 'days', '2024-02-27'), from: '2024-02-27', expected: ['2024-03-01', '2024-03-04'] },
  { name: 'custom every 2 weeks', rule: custom(2, 'weeks', '2024-03-05'), from: '2024-03-06', expected: ['2024-03-19', '2024-04-02'] },
  {
    name: 'custom monthly from January 31: the start day is clamped, never carried over',
    rule: custom(1, 'months', '2024-01-31'),
    from: '2024-01-31',
    expected: ['2024-02-29', '2024-03-31', '2024-04-30'],
  },
  { name: 'custom yearly from February 29', rule: custom(1, 'years', '2024-02-29'), from: '2024-02-29', expected: ['2025-02-28', '2026-02-28'] },
  { name: 'custom every 400 days', rule: custom(400, 'days', '2024-01-01'), from: '2024-01-01', expected: ['2025-02-04'] },
  { name: 'custom every 53 weeks', rule: custom(53, 'weeks', '2024-01-01'), from: '2024-01-01', expected: ['2025-01-06'] },
  { name: 'custom every 13 months', rule: custom(13, 'months', '2024-01-31'), from: '2024-01-31', expected: ['2025-02-28', '2026-03-31'] },
  { name: 'custom every 5 years', rule: custom(5, 'years', '2024-02-29'), from: '2024-02-29', expected: ['2029-02-28', '2034-02-28'] },
  { name: 'custom before its start counts from the start', rule: custom(10, 'days', '2024-05-01'), from: '2024-01-01', expected: ['2024-05-01', '2024-05-11'] },
  { name: 'custom with a start that is no date never falls', rule: custom(1, 'days', 'soon'), from: '2024-01-01', expected: [null] },
  { name: 'completion rules have no calendar days', rule: completion(1, 'days'), from: '2024-01-01', expected: [null] },
  {
    name: 'a date equal to the end is returned, the next one is not',
    rule: weekly([1], { end_date: '2024-03-11' }),
    from: '2024-03-01',
    expected: ['2024-03-04', '2024-03-11', null],
  },
  {
    name: 'inclusive returns a rule day on from itself',
    rule: weekly([5]),
    from: '2024-03-01',
    inclusive: true,
    expected: ['2024-03-01'],
  },
  {
    name: 'inclusive keeps to the end date',
    rule: weekly([5], { end_date: '2024-02-29' }),
    from: '2024-03-01',
    inclusive: true,
    expected: [null],
  },
  {
    name: 'inclusive on a day that is not a rule day looks ahead',
    rule: weekly([1]),
    from: '2024-03-01',
    inclusive: true,
    expected: ['2024-03-04'],
  },
  { name: 'a custom start day itself is never the next date', rule: custom(7, 'days', '2024-03-01'), from: '2024-03-01', expected: ['2024-03-08'] },
];

/** Asked late in the evening before a short day, or inside a skipped or repeated hour. */
const DST_CASES: Record<(typeof PINNED_TIME_ZONES)[number], NextCase[]> = {
  'Europe/Berlin': [
    { name: 'evening before the 23-hour day', rule: custom(1, 'days', '2024-01-01'), from: '2024-03-30', time: '23:30', expected: ['2024-03-31', '2024-04-01'] },
    { name: 'inside the skipped hour', rule: weekly([0]), from: '2024-03-31', time: '02:30', inclusive: true, expected: ['2024-03-31'] },
    { name: 'inside the repeated hour', rule: custom(1, 'days', '2024-01-01'), from: '2024-10-27', time: '02:30', expected: ['2024-10-28'] },
  ],
  'America/Santiago': [
    { name: 'evening before the day without a midnight', rule: custom(1, 'days', '2024-01-01'), from: '2024-09-07', time: '23:30', expected: ['2024-09-08', '2024-09-09'] },
    { name: 'the missing midnight itself', rule: weekly([0]), from: '2024-09-08', time: '00:30', inclusive: true, expected: ['2024-09-08'] },
    { name: 'inside the repeated hour before midnight', rule: custom(1, 'weeks', '2024-03-30'), from: '2024-04-06', time: '23:30', inclusive: true, expected: ['2024-04-06'] },
  ],
};

function followRun(testCase: NextCase): (string | null)[] {
  const answers: (string | null)[] = [];
  let from: Date | null = localMoment(testCase.from, testCase.time);
  for (let i = 0; i < testCase.expected.length; i += 1) {
    const next: string | null = from ? getNextRecurrenceDate(testCase.rule, from, testCase.inclusive ?? false) : null;
    answers.push(next);
    from = next ? localMoment(next) : null;
  }
  return answers;
}

describe.each(PINNED_TIME_ZONES)('next dates in %s', (zone) => {
  useTimeZone(zone);

  it.each(NEXT_CASES)('$name', (testCase) => {
    expect(followRun(testCase)).toEqual(testCase.expected);
  });

  it.each(DST_CASES[zone])('daylight-saving change: $name', (testCase) => {
    expect(followRun(testCase)).toEqual(testCase.expected);
  });

  it('reads the day of a moment in the local zone', () => {
    expect(new Date(2024, 2, 31, 0, 30).getTimezoneOffset()).not.toBe(new Date(2024, 6, 1).getTimezoneOffset());
    expect(isTodayRecurrenceDay(weekly([0]), localMoment('2024-09-08', '00:30'))).toBe(true);
    expect(isTodayRecurrenceDay(weekly([0]), localMoment('2024-03-31', '23:59'))).toBe(true);
  });
});

describe('the day test', () => {
  const fourthThursday: RecurrenceRule = {
    type: 'monthly_weekday',
    ordinals: [{ ordinal: 'fourth', day_of_week: 4 }],
    ...START,
  };
  const lastThursday: RecurrenceRule = { type: 'monthly_weekday', ordinals: [{ ordinal: 'last', day_of_week: 4 }], ...START };

  it.each([
    ['2024-08-22', true, false],
    ['2024-08-29', false, true],
    ['2024-02-22', true, false],
    ['2024-02-29', false, true],
    ['2024-10-24', true, false],
    ['2026-02-26', true, true],
    ['2024-10-31', false, true],
  ])('%s: fourth Thursday %s, last Thursday %s', (day, fourth, last) => {
    expect(isTodayRecurrenceDay(fourthThursday, localMoment(day))).toBe(fourth);
    expect(isTodayRecurrenceDay(lastThursday, localMoment(day))).toBe(last);
  });

  it('counts custom days from the start and never before it', () => {
    const rule = custom(3, 'days', '2024-03-01');
    expect(['2024-02-26', '2024-03-01', '2024-03-03', '2024-03-04'].map((d) => isTodayRecurrenceDay(rule, localMoment(d)))).toEqual([
      false,
      true,
      false,
      true,
    ]);
  });

  it('matches custom years on the clamped day of the start month only', () => {
    const rule = custom(2, 'years', '2024-02-29');
    expect(isTodayRecurrenceDay(rule, localMoment('2026-02-28'))).toBe(true);
    expect(isTodayRecurrenceDay(rule, localMoment('2025-02-28'))).toBe(false);
    expect(isTodayRecurrenceDay(rule, localMoment('2026-03-01'))).toBe(false);
  });

  it('never matches a completion rule', () => {
    expect(isTodayRecurrenceDay(completion(0, 'days'), localMoment('2024-01-01'))).toBe(false);
  });
});

describe('completion dates', () => {
  it.each([
    ['monthly from January 31 runs on into March', completion(1, 'months'), '2023-01-31', '2023-03-03'],
    ['in a leap year one day less', completion(1, 'months'), '2024-01-31', '2024-03-02'],
    ['yearly from February 29', completion(1, 'years'), '2024-02-29', '2025-03-01'],
    ['every 2 weeks', completion(2, 'weeks'), '2024-02-20', '2024-03-05'],
    ['every 10 days', completion(10, 'days'), '2024-02-25', '2024-03-06'],
    ['interval 0 keeps the day', completion(0, 'days'), '2024-03-06', '2024-03-06'],
    ['a weekday after a Friday plus one day is the Monday', completion(1, 'days', { day_preference: 'weekday' }), '2024-03-01', '2024-03-04'],
    ['a weekend day from a Monday plus zero days is the Saturday', completion(0, 'days', { day_preference: 'weekend' }), '2024-03-04', '2024-03-09'],
    ['"any" leaves the day', completion(1, 'days', { day_preference: 'any' }), '2024-03-01', '2024-03-02'],
    ['the end date is kept', completion(1, 'days', { end_date: '2024-03-02' }), '2024-03-01', '2024-03-02'],
    ['a date past the end gives none', completion(2, 'days', { end_date: '2024-03-02' }), '2024-03-01', null],
    ['past year 9999 gives none', completion(9000, 'years'), '2024-03-01', null],
  ])('%s', (_name, rule, from, expected) => {
    expect(getNextCompletionDate(rule, localMoment(from))).toBe(expected);
  });

  it('aligns a date text to a day preference', () => {
    expect(alignDateToDayPreference('2024-03-02', 'weekday')).toBe('2024-03-04');
    expect(alignDateToDayPreference('2024-03-04', 'weekend')).toBe('2024-03-09');
    expect(alignDateToDayPreference('2024-03-02', 'any')).toBe('2024-03-02');
    expect(alignDateToDayPreference('2024-03-02', '')).toBe('2024-03-02');
    expect(alignDateToDayPreference('', 'weekday')).toBe('');
  });
});

describe('no rule makes the search hang', () => {
  const huge = Number.MAX_SAFE_INTEGER;
  it.each([
    ['days', custom(huge, 'days', '2024-01-01')],
    ['weeks', custom(Math.floor(huge / 7), 'weeks', '2024-01-01')],
    ['months', custom(huge, 'months', '2024-01-01')],
    ['years', custom(huge, 'years', '2024-01-01')],
  ])('custom every %s with the largest interval finds nothing writable', (_unit, rule) => {
    expect(getNextRecurrenceDate(rule, localMoment('2024-06-01'))).toBeNull();
    expect(getNextRecurrenceDate(rule, localMoment('2024-01-01'), true)).toBe('2024-01-01');
  });

  it.each(['days', 'weeks', 'months', 'years'] as const)('completion every %s with the largest interval gives none', (unit) => {
    expect(getNextCompletionDate(completion(huge, unit), localMoment('2024-06-01'))).toBeNull();
  });

  it('a day past 9999-12-31 cannot be written and is not returned', () => {
    expect(getNextRecurrenceDate(weekly([1]), localMoment('9999-12-31'))).toBeNull();
    expect(getNextRecurrenceDate(weekly([1]), new Date(Number.NaN))).toBeNull();
  });
});

describe('routine spawn dates', () => {
  const now = localMoment('2024-03-06', '09:00');
  it.each([
    ['zero-interval completion, not inclusive: from tomorrow', completion(0, 'days'), false, '2024-03-07'],
    ['zero-interval completion, inclusive: today', completion(0, 'days'), true, '2024-03-06'],
    ['other completion rules count from now', completion(2, 'days'), false, '2024-03-08'],
    ['calendar rules count from calendarFrom', weekly([3]), false, '2024-03-13'],
    ['calendar rules inclusive of calendarFrom', weekly([3]), true, '2024-03-06'],
  ])('%s', (_name, rule, inclusive, expected) => {
    expect(computeRoutineSpawnDate(rule, now, now, inclusive)).toBe(expected);
  });
});
