export { RecurrenceEditor } from './RecurrenceEditor';
export type { RecurrenceEditorProps } from './RecurrenceEditor';
export { MonthlyDaysInput, YearlyDatesInput } from './DayListInputs';
export type { ScheduleChange } from './editor-state';
export { applyRoutineSchedule, saveTaskSchedule, SCHEDULE_APPLY_FAILED_MESSAGE } from './schedule';
export { summarizeRecurrenceRule } from './summarize';
export { RecurrenceCell } from './RecurrenceCell';
export type { RecurrenceCellProps } from './RecurrenceCell';
