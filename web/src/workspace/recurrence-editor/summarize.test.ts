import { describe, expect, it } from 'vitest';
import { ordinalSuffix, summarizeRecurrenceRule } from './summarize';

const start = { start_date: '2024-03-06' };

describe('summarizeRecurrenceRule', () => {
  it.each([
    ['completion, standard', { type: 'completion', interval: 2, interval_unit: 'days', day_preference: 'weekday' }, false, '2 days after completion, weekdays only'],
    ['completion, one unit is singular', { type: 'completion', interval: 1, interval_unit: 'weeks' }, false, '1 week after completion'],
    ['completion, routine', { type: 'completion', interval: 3, interval_unit: 'months', day_preference: 'weekends' }, true, '3 months after previous, weekends only'],
    ['completion, routine with no interval', { type: 'completion', interval: 0, interval_unit: 'days' }, true, 'Same day as previous'],
    ['completion, defaults', { type: 'completion' }, false, '1 day after completion'],
    ['weekly', { type: 'weekly', days_of_week: [1] }, false, 'Every Monday'],
    ['weekly, stored order', { type: 'weekly', days_of_week: [5, 1, 3] }, false, 'Every Friday, Monday and Wednesday'],
    ['weekly without days', { type: 'weekly', days_of_week: [] }, false, ''],
    ['monthly', { type: 'monthly', day_of_month: 15 }, false, 'On the 15th of each month'],
    ['monthly without a day', { type: 'monthly' }, false, ''],
    ['monthly days, sorted', { type: 'monthly_days', days_of_month: [28, 1, 15] }, false, 'On the 1st, 15th and 28th of each month'],
    ['monthly days, one', { type: 'monthly_days', days_of_month: [1] }, false, 'On the 1st of each month'],
    [
      'monthly weekday',
      { type: 'monthly_weekday', ordinals: [{ ordinal: 'first', day_of_week: 1 }, { ordinal: 'third', day_of_week: 5 }] },
      false,
      'On the first Monday and third Friday of each month',
    ],
    ['monthly weekday, missing day is Sunday', { type: 'monthly_weekday', ordinals: [{ ordinal: 'last' }] }, false, 'On the last Sunday of each month'],
    ['yearly by date', { type: 'yearly_by_date', month: 3, day_of_month: 15 }, false, 'Every April 15'],
    ['yearly by date, missing month', { type: 'yearly_by_date', day_of_month: 15 }, false, ''],
    [
      'yearly by dates, sorted',
      { type: 'yearly_by_dates', anchors: [{ month: 10, day_of_month: 26 }, { month: 3, day_of_month: 15 }, { month: 7, day_of_month: 12 }] },
      false,
      'Every April 15, August 12 and November 26',
    ],
    ['yearly by weekday', { type: 'yearly_by_weekday', month: 2, ordinal: 'second', day_of_week: 2 }, false, 'On the second Tuesday of March'],
    ['yearly by weekday, missing field', { type: 'yearly_by_weekday', month: 2, day_of_week: 2 }, false, ''],
    ['custom, one', { type: 'custom', interval: 1, interval_unit: 'weeks' }, false, 'Every week'],
    ['custom, several', { type: 'custom', interval: 3, interval_unit: 'months' }, false, 'Every 3 months'],
    ['custom, defaults', { type: 'custom' }, false, 'Every week'],
    ['unknown type', { type: 'hourly' }, false, ''],
    ['day out of range', { type: 'weekly', days_of_week: [9] }, false, ''],
    ['month out of range', { type: 'yearly_by_date', month: 12, day_of_month: 1 }, false, ''],
  ])('%s', (_name, rule, isRoutine, expected) => {
    expect(summarizeRecurrenceRule({ ...rule, ...start }, isRoutine)).toBe(expected);
  });

  it('reads the stored JSON text, and gives nothing for text it cannot read', () => {
    expect(summarizeRecurrenceRule('{"type":"weekly","days_of_week":[1],"start_date":"2024-03-06","version":1}', false)).toBe('Every Monday');
    expect(summarizeRecurrenceRule('{not json', false)).toBe('');
    expect(summarizeRecurrenceRule(null, false)).toBe('');
    expect(summarizeRecurrenceRule('[1]', false)).toBe('');
  });

  it.each([
    [1, '1st'],
    [2, '2nd'],
    [3, '3rd'],
    [4, '4th'],
    [11, '11th'],
    [12, '12th'],
    [13, '13th'],
    [21, '21st'],
    [22, '22nd'],
    [23, '23rd'],
    [31, '31st'],
    [111, '111th'],
    [101, '101st'],
  ])('writes %i as %s', (n, text) => {
    expect(ordinalSuffix(n)).toBe(text);
  });
});
