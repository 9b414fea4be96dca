/** The status entries a row's actions menu offers, and how the row names its state. */
import type { Task } from '../../domain/task-record';
import { isRoutineItem, type StatusRequest } from '../rows/row-operation';

export type RowActionTask = Pick<Task, 'title' | 'state' | 'routine_task_state' | 'archived'> & { is_routine?: number };

export interface StatusEntry {
  label: string;
  request: StatusRequest;
}

const STANDARD: readonly [string, NonNullable<Task['state']>][] = [
  ['Active', 'active'],
  ['Done', 'completed'],
  ['Cancelled', 'cancelled'],
];

const ROUTINE: readonly [string, NonNullable<Task['routine_task_state']>][] = [
  ['Pending', 'pending'],
  ['Done', 'done'],
  ['Skipped', 'skipped'],
  ['Forgot', 'forgot'],
];

export function stateWord(task: RowActionTask): string {
  return isRoutineItem(task) ? (task.routine_task_state ?? 'pending') : (task.state ?? 'active');
}

export function statusEntries(task: RowActionTask): StatusEntry[] {
  const current = stateWord(task);
  if (isRoutineItem(task)) {
    return ROUTINE.filter(([, value]) => value !== current).map(([label, value]) => ({
      label,
      request: { kind: 'status', partial: { routine_task_state: value } },
    }));
  }
  return STANDARD.filter(([, value]) => value !== current).map(([label, value]) => ({
    label,
    request: { kind: 'status', partial: { state: value } },
  }));
}

export function rowActionsLabel(task: RowActionTask): string {
  const which = isRoutineItem(task) ? 'Current routine state' : 'Current state';
  return `Row actions: ${task.title}. ${which}: ${stateWord(task)}.`;
}
