/** The date rules of the task page: what a date edit writes, and how the date relates to the task's rule. */
import { getNextRecurrenceDate, safeParseRule, type RecurrenceRule } from '../../domain/recurrence';
import type { Task } from '../../domain/task-record';

export type DateType = 'planned' | 'due';

type DatedTask = Pick<Task, 'recurrence_rule' | 'due_date' | 'planned_date'>;

function calendarRule(text: string | null): RecurrenceRule | null {
  const rule = safeParseRule(text);
  return rule !== null && rule.type !== 'completion' ? rule : null;
}

function nextFromYesterday(rule: RecurrenceRule, now: Date): string | null {
  const yesterday = new Date(now);
  yesterday.setDate(yesterday.getDate() - 1);
  return getNextRecurrenceDate(rule, yesterday);
}

/** The changes a date edit writes; a date set here is always the only one of the two. */
export function dateChangeFields(
  task: DatedTask,
  type: DateType,
  date: string | null,
  now: Date,
): { planned_date?: string | null; due_date?: string | null } {
  if (date === null) {
    const rule = calendarRule(task.recurrence_rule);
    const next = rule ? nextFromYesterday(rule, now) : null;
    if (next !== null) return type === 'due' ? { due_date: next, planned_date: null } : { planned_date: next, due_date: null };
  }
  if (type === 'planned') return date === null ? { planned_date: null } : { planned_date: date, due_date: null };
  return date === null ? { due_date: null } : { due_date: date, planned_date: null };
}

export function calendarRecurrenceFlags(task: DatedTask, now: Date): { hasCalendarRecurrence: boolean; isDateRuleDerived: boolean } {
  const rule = calendarRule(task.recurrence_rule);
  if (!rule) return { hasCalendarRecurrence: false, isDateRuleDerived: false };
  const date = task.due_date ?? task.planned_date;
  return { hasCalendarRecurrence: true, isDateRuleDerived: date !== null && date === nextFromYesterday(rule, now) };
}
