/** The checks the date editor's "Apply" runs before it builds a predicate. */
import type { DatePredicate } from '../../domain/filters';

export type InputPredicate = 'within_days' | 'range' | 'specific';

export interface DateInputs {
  days: string;
  from: string;
  to: string;
  date: string;
}

export const DAYS_INVALID = 'Days must be a non-negative integer';
export const RANGE_INVALID = 'From and To must be valid dates';
export const RANGE_REVERSED = 'From must be on or before To';
export const DATE_INVALID = 'Pick a valid date';

/** A real calendar date written YYYY-MM-DD. */
export function isDateText(text: string): boolean {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return false;
  const [y, m, d] = text.split('-').map(Number) as [number, number, number];
  const date = new Date(Date.UTC(y, m - 1, d));
  return date.getUTCFullYear() === y && date.getUTCMonth() === m - 1 && date.getUTCDate() === d;
}

export function buildPredicate(type: InputPredicate, inputs: DateInputs): { predicate: DatePredicate } | { error: string } {
  switch (type) {
    case 'within_days': {
      const text = inputs.days.trim();
      if (!/^\d+$/.test(text)) return { error: DAYS_INVALID };
      return { predicate: { type, days: Number(text) } };
    }
    case 'range':
      if (!isDateText(inputs.from) || !isDateText(inputs.to)) return { error: RANGE_INVALID };
      if (inputs.from > inputs.to) return { error: RANGE_REVERSED };
      return { predicate: { type, from: inputs.from, to: inputs.to } };
    case 'specific':
      if (!isDateText(inputs.date)) return { error: DATE_INVALID };
      return { predicate: { type, date: inputs.date } };
  }
}
