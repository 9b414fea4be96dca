import { describe, expect, it } from 'vitest';
import { formatDaysOfMonth, formatYearlyDates, parseDaysOfMonth, parseYearlyDates } from './day-lists';

describe('typed day lists', () => {
  it.each([
    ['1, 40, x', [1]],
    ['40', []],
    ['28,1, 14 ,1', [1, 14, 28]],
    [' , 0, 31, 3.5, -2', [31]],
  ])('days of the month %j give %j', (text, days) => {
    expect(parseDaysOfMonth(text)).toEqual(days);
  });

  it.each([
    ['4/15, 4/15, 2/30', [{ month: 1, day_of_month: 30 }, { month: 3, day_of_month: 15 }]],
    ['11/26,8/12', [{ month: 7, day_of_month: 12 }, { month: 10, day_of_month: 26 }]],
    ['13/1, 0/5, 4/32, 1/2/3, 4-15, /4', []],
  ])('yearly dates %j', (text, anchors) => {
    expect(parseYearlyDates(text)).toEqual(anchors);
  });

  it('shows the lists normalised', () => {
    expect(formatDaysOfMonth([28, 1, 28])).toBe('1, 28');
    expect(formatYearlyDates([{ month: 10, day_of_month: 26 }, { month: 3, day_of_month: 15 }])).toBe('4/15, 11/26');
  });
});
