import { describe, expect, it } from 'vitest';
import {
  COMPLETION_ZERO_OUTSIDE_ROUTINE,
  INVALID_RULE_JSON,
  safeParseRule,
  validateAndStampRecurrenceRule,
} from './index';

describe('validateAndStampRecurrenceRule', () => {
  it.each([
    [
      'weekly: fields in stored order, version stamped, unknown keys dropped',
      '{"start_date":"2024-01-01","days_of_week":[1,3],"colour":"red","type":"weekly"}',
      '{"type":"weekly","days_of_week":[1,3],"start_date":"2024-01-01","version":1}',
    ],
    [
      'monthly_weekday: nested ordinal before weekday, end date kept',
      '{"type":"monthly_weekday","end_date":"2024-12-31","ordinals":[{"day_of_week":4,"ordinal":"last","x":1}],"start_date":"2024-01-01","version":1}',
      '{"type":"monthly_weekday","ordinals":[{"ordinal":"last","day_of_week":4}],"start_date":"2024-01-01","end_date":"2024-12-31","version":1}',
    ],
    [
      'yearly_by_dates: month before day',
      '{"type":"yearly_by_dates","anchors":[{"day_of_month":25,"month":11}],"start_date":"x"}',
      '{"type":"yearly_by_dates","anchors":[{"month":11,"day_of_month":25}],"start_date":"x","version":1}',
    ],
    [
      'yearly_by_weekday',
      '{"day_of_week":1,"ordinal":"first","month":0,"type":"yearly_by_weekday","start_date":"2024-01-01"}',
      '{"type":"yearly_by_weekday","month":0,"ordinal":"first","day_of_week":1,"start_date":"2024-01-01","version":1}',
    ],
    [
      'completion with a day preference and a null end',
      '{"type":"completion","day_preference":"weekday","interval_unit":"days","interval":2,"end_date":null,"start_date":"2024-01-01"}',
      '{"type":"completion","interval":2,"interval_unit":"days","day_preference":"weekday","start_date":"2024-01-01","end_date":null,"version":1}',
    ],
  ])('%s', (_name, input, stored) => {
    expect(validateAndStampRecurrenceRule(input, false)).toBe(stored);
  });

  it.each([
    ['not JSON', '{type: weekly}'],
    ['an empty weekday list', '{"type":"weekly","days_of_week":[],"start_date":"2024-01-01"}'],
    ['weekday 7', '{"type":"weekly","days_of_week":[7],"start_date":"2024-01-01"}'],
    ['month 12', '{"type":"yearly_by_date","month":12,"day_of_month":1,"start_date":"2024-01-01"}'],
    ['day 32', '{"type":"monthly","day_of_month":32,"start_date":"2024-01-01"}'],
    ['a fifth ordinal', '{"type":"monthly_weekday","ordinals":[{"ordinal":"fifth","day_of_week":1}],"start_date":"2024-01-01"}'],
    ['custom interval 0', '{"type":"custom","interval":0,"interval_unit":"days","start_date":"2024-01-01"}'],
    ['a fractional interval', '{"type":"custom","interval":1.5,"interval_unit":"days","start_date":"2024-01-01"}'],
    ['an unknown unit', '{"type":"custom","interval":1,"interval_unit":"hours","start_date":"2024-01-01"}'],
    ['no start date', '{"type":"monthly","day_of_month":1}'],
    ['version 2', '{"type":"monthly","day_of_month":1,"start_date":"2024-01-01","version":2}'],
    ['an unknown type', '{"type":"hourly","start_date":"2024-01-01"}'],
  ])('refuses %s', (_name, input) => {
    expect(() => validateAndStampRecurrenceRule(input, true)).toThrow(INVALID_RULE_JSON);
  });

  it('allows a zero-interval completion rule only on routine projects', () => {
    const rule = '{"type":"completion","interval":0,"interval_unit":"days","start_date":"2024-01-01"}';
    expect(() => validateAndStampRecurrenceRule(rule, false)).toThrow(COMPLETION_ZERO_OUTSIDE_ROUTINE);
    expect(validateAndStampRecurrenceRule(rule, true)).toBe(
      '{"type":"completion","interval":0,"interval_unit":"days","start_date":"2024-01-01","version":1}',
    );
  });
});

describe('safeParseRule', () => {
  it('reads a stored rule', () => {
    expect(safeParseRule('{"type":"monthly","day_of_month":5,"start_date":"2024-01-01","version":1}')).toEqual({
      type: 'monthly',
      day_of_month: 5,
      start_date: '2024-01-01',
      version: 1,
    });
  });

  it.each([
    ['version 2', '{"type":"monthly","day_of_month":5,"start_date":"2024-01-01","version":2}'],
    ['not JSON', 'weekly'],
    ['JSON that is no rule', '[1,2]'],
    ['null', null],
  ])('reads %s as no rule', (_name, text) => {
    expect(safeParseRule(text)).toBeNull();
  });
});
