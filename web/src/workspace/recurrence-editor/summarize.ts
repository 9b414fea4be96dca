/** The one text form of a recurrence rule: grid cells, sort keys and announcements all read it. */

export const DAY_NAMES = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'] as const;
export const MONTH_NAMES = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
] as const;

type Fields = Record<string, unknown>;

export function ordinalSuffix(n: number): string {
  const hundred = n % 100;
  if (hundred >= 11 && hundred <= 13) return `${n}th`;
  switch (n % 10) {
    case 1:
      return `${n}st`;
    case 2:
      return `${n}nd`;
    case 3:
      return `${n}rd`;
    default:
      return `${n}th`;
  }
}

/** "a", "a and b", "a, b and c". */
export function joinList(items: readonly string[]): string {
  if (items.length <= 1) return items.join('');
  return `${items.slice(0, -1).join(', ')} and ${items[items.length - 1]}`;
}

function dayName(value: unknown): string {
  const name = DAY_NAMES[value as number];
  if (name === undefined) throw new Error('not a day of the week');
  return name;
}

function monthName(value: unknown): string {
  const name = MONTH_NAMES[value as number];
  if (name === undefined) throw new Error('not a month');
  return name;
}

function numberOr(value: unknown, fallback: number): number {
  return typeof value === 'number' ? value : fallback;
}

function list(value: unknown): Fields[] | number[] {
  return Array.isArray(value) ? (value as Fields[] | number[]) : [];
}

function unitWord(unit: string, n: number): string {
  return n === 1 && unit.endsWith('s') ? unit.slice(0, -1) : unit;
}

function completionSummary(rule: Fields, isRoutine: boolean): string {
  const n = numberOr(rule['interval'], 1);
  const unit = typeof rule['interval_unit'] === 'string' ? rule['interval_unit'] : 'days';
  if (isRoutine && n === 0) return 'Same day as previous';
  const text = `${n} ${unitWord(unit, n)} after ${isRoutine ? 'previous' : 'completion'}`;
  const preference = rule['day_preference'];
  if (preference === 'weekday' || preference === 'weekdays') return `${text}, weekdays only`;
  if (preference === 'weekend' || preference === 'weekends') return `${text}, weekends only`;
  return text;
}

function weekdayEntry(entry: Fields): string {
  return `${String(entry['ordinal'])} ${dayName(entry['day_of_week'] ?? 0)}`;
}

function monthDay(entry: Fields): string {
  return `${monthName(entry['month'])} ${String(entry['day_of_month'])}`;
}

function describe(rule: Fields, isRoutine: boolean): string {
  switch (rule['type']) {
    case 'completion':
      return completionSummary(rule, isRoutine);
    case 'weekly': {
      const days = list(rule['days_of_week']).map(dayName);
      return days.length === 0 ? '' : `Every ${joinList(days)}`;
    }
    case 'monthly':
      return typeof rule['day_of_month'] === 'number' ? `On the ${ordinalSuffix(rule['day_of_month'])} of each month` : '';
    case 'monthly_days': {
      const days = (list(rule['days_of_month']) as number[]).slice().sort((a, b) => a - b);
      return days.length === 0 ? '' : `On the ${joinList(days.map(ordinalSuffix))} of each month`;
    }
    case 'monthly_weekday': {
      const entries = (list(rule['ordinals']) as Fields[]).map(weekdayEntry);
      return entries.length === 0 ? '' : `On the ${joinList(entries)} of each month`;
    }
    case 'yearly_by_date':
      if (rule['month'] === undefined || rule['day_of_month'] === undefined) return '';
      return `Every ${monthDay(rule)}`;
    case 'yearly_by_dates': {
      const anchors = (list(rule['anchors']) as Fields[])
        .slice()
        .sort((a, b) => numberOr(a['month'], 0) - numberOr(b['month'], 0) || numberOr(a['day_of_month'], 0) - numberOr(b['day_of_month'], 0));
      return anchors.length === 0 ? '' : `Every ${joinList(anchors.map(monthDay))}`;
    }
    case 'yearly_by_weekday':
      if (rule['month'] === undefined || rule['ordinal'] === undefined || rule['day_of_week'] === undefined) return '';
      return `On the ${weekdayEntry(rule)} of ${monthName(rule['month'])}`;
    case 'custom': {
      const n = numberOr(rule['interval'], 1);
      const unit = typeof rule['interval_unit'] === 'string' ? rule['interval_unit'] : 'weeks';
      return n === 1 ? `Every ${unitWord(unit, 1)}` : `Every ${n} ${unit}`;
    }
    default:
      return '';
  }
}

function readRule(rule: unknown): Fields | null {
  if (typeof rule === 'string') {
    try {
      return readRule(JSON.parse(rule));
    } catch {
      return null;
    }
  }
  return typeof rule === 'object' && rule !== null && !Array.isArray(rule) ? (rule as Fields) : null;
}

/**
 * The rule in words, given as a record or as its stored JSON text; empty when it cannot be
 * described (no rule, unreadable text, unknown type, a field out of range).
 */
export function summarizeRecurrenceRule(rule: unknown, isRoutine: boolean): string {
  const fields = readRule(rule);
  if (!fields) return '';
  try {
    return describe(fields, isRoutine);
  } catch {
    return '';
  }
}
