/** Writing what the editor commits: one task's rule and dates, or one rule over routine items. */
import type { UndoEntry } from '../../data';
import type { RecurrenceRule } from '../../domain/recurrence';
import { applyRecurrenceRuleToTasks } from '../../domain/recurrence/complete';
import { updateTask } from '../../domain/task-editing';
import type { Task } from '../../domain/task-record';
import { undoStore } from '../../domain/undo-store';
import { announce } from '../../shell/notices/announce';
import { showErrorToast } from '../../shell/notices/toast-store';
import type { ScheduleChange } from './editor-state';

export const SCHEDULE_APPLY_FAILED_MESSAGE = "Couldn't apply that schedule. Nothing was written — try again.";

/** A standard task takes the rule and the dates; a routine item only the rule (its chain sets dates). */
export async function saveTaskSchedule(
  task: Pick<Task, 'id' | 'title'>,
  change: ScheduleChange,
  options: { isRoutine: boolean },
): Promise<{ undoEntry: UndoEntry | null }> {
  if (options.isRoutine) {
    const label = change.rule ? `Scheduled ${task.title}` : `Cleared schedule for ${task.title}`;
    const { undoEntry } = await applyRecurrenceRuleToTasks([task.id], change.rule, label);
    return { undoEntry };
  }
  const { undoEntry } = await updateTask(task.id, {
    task_type: change.rule ? 'recurring' : 'one_off',
    recurrence_rule: change.rule ? JSON.stringify(change.rule) : null,
    planned_date: change.plannedDate,
    due_date: change.dueDate,
  });
  return { undoEntry };
}

function scheduleLabel(count: number, rule: RecurrenceRule | null): string {
  const noun = count === 1 ? 'task' : 'tasks';
  return rule ? `Scheduled ${count} ${noun}` : `Cleared schedule for ${count} ${noun}`;
}

/**
 * One rule (or none) over routine items, limited to the ids the grid shows when it says which.
 * Returns the ids it targeted, or null when nothing was written (no id left, or a failure, which
 * the error toast reports).
 */
export async function applyRoutineSchedule(
  ids: readonly string[],
  rule: RecurrenceRule | null,
  visibleIds?: readonly string[],
): Promise<string[] | null> {
  const visible = visibleIds ? new Set(visibleIds) : null;
  const targets = [...new Set(ids)].filter((id) => !visible || visible.has(id));
  if (targets.length === 0) return null;
  let undoEntry: UndoEntry | null;
  try {
    ({ undoEntry } = await applyRecurrenceRuleToTasks(targets, rule, scheduleLabel(targets.length, rule)));
  } catch {
    showErrorToast(SCHEDULE_APPLY_FAILED_MESSAGE);
    return null;
  }
  if (undoEntry) undoStore.push(undoEntry);
  if (targets.length > 1) announce(`Applied schedule to ${targets.length} tasks.`);
  return targets;
}
