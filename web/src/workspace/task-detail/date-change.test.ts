import { describe, expect, it } from 'vitest';
import { calendarRecurrenceFlags, dateChangeFields } from './date-change';

// A Wednesday; the weekly rule's next Monday from yesterday is 2024-03-11.
const NOW = new Date(2024, 2, 6, 12, 0, 0);
const WEEKLY = JSON.stringify({ type: 'weekly', days_of_week: [1], start_date: '2024-01-01', version: 1 });
const COMPLETION = JSON.stringify({ type: 'completion', interval: 3, interval_unit: 'days', start_date: '2024-01-01', version: 1 });

const task = (recurrence_rule: string | null, due_date: string | null = null, planned_date: string | null = null) => ({
  recurrence_rule,
  due_date,
  planned_date,
});

describe('dateChangeFields', () => {
  it.each([
    ['sets a planned date and clears the due date', task(null, '2024-03-01'), 'planned', '2024-03-09', { planned_date: '2024-03-09', due_date: null }],
    ['sets a due date and clears the planned date', task(null, null, '2024-03-01'), 'due', '2024-03-09', { due_date: '2024-03-09', planned_date: null }],
    ['clears a date without a rule', task(null, '2024-03-01'), 'due', null, { due_date: null }],
    ['clearing under a weekly rule writes its next date', task(WEEKLY, '2024-03-01'), 'due', null, { due_date: '2024-03-11', planned_date: null }],
    ['the same for a planned date', task(WEEKLY, null, '2024-03-01'), 'planned', null, { planned_date: '2024-03-11', due_date: null }],
    ['a completion rule does not hold the date', task(COMPLETION, '2024-03-01'), 'due', null, { due_date: null }],
    ['a rule that does not parse is ignored', task('{not json', '2024-03-01'), 'due', null, { due_date: null }],
  ] as const)('%s', (_name, row, type, date, expected) => {
    expect(dateChangeFields(row, type, date, NOW)).toEqual(expected);
  });
});

describe('calendarRecurrenceFlags', () => {
  it.each([
    ['no rule', task(null, '2024-03-11'), false, false],
    ['a weekly rule, date on its next occurrence', task(WEEKLY, '2024-03-11'), true, true],
    ['a weekly rule, planned on its next occurrence', task(WEEKLY, null, '2024-03-11'), true, true],
    ['a weekly rule, another date', task(WEEKLY, '2024-03-12'), true, false],
    ['a completion rule', task(COMPLETION, '2024-03-11'), false, false],
    ['a broken rule', task('[]', '2024-03-11'), false, false],
  ])('%s', (_name, row, hasCalendarRecurrence, isDateRuleDerived) => {
    expect(calendarRecurrenceFlags(row, NOW)).toEqual({ hasCalendarRecurrence, isDateRuleDerived });
  });
});
