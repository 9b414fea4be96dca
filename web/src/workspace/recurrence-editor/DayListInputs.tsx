import {
  DAYS_OF_MONTH_ERROR,
  formatDaysOfMonth,
  formatYearlyDates,
  parseDaysOfMonth,
  parseYearlyDates,
  YEARLY_DATES_ERROR,
  type MonthDay,
} from './day-lists';
import { ListFieldInput } from './ListFieldInput';

export function MonthlyDaysInput({ daysOfMonth, onCommit }: { daysOfMonth: readonly number[]; onCommit: (days: number[]) => void }) {
  return (
    <ListFieldInput
      values={daysOfMonth}
      onCommit={onCommit}
      parse={parseDaysOfMonth}
      format={formatDaysOfMonth}
      errorText={DAYS_OF_MONTH_ERROR}
      ariaLabel="Days of the month"
      placeholder="e.g. 1, 14, 28"
    />
  );
}

export function YearlyDatesInput({ anchors, onCommit }: { anchors: readonly MonthDay[]; onCommit: (anchors: MonthDay[]) => void }) {
  return (
    <ListFieldInput
      values={anchors}
      onCommit={onCommit}
      parse={parseYearlyDates}
      format={formatYearlyDates}
      errorText={YEARLY_DATES_ERROR}
      ariaLabel="Yearly dates"
      placeholder="e.g. 4/15, 8/12, 11/26"
    />
  );
}
