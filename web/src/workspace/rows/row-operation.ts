/** What a status request from a row means, and the toast texts of a lifecycle change. */
import type { Task } from '../../domain/task-record';
import { truncateUndoLabel } from '../../domain/undo-store';

export const ROW_SAVE_FAILED_MESSAGE = "Couldn't save that change. The task is still as it was — try again.";

export type StatusRequest =
  | { kind: 'status'; partial: { state?: Task['state']; routine_task_state?: Task['routine_task_state'] } }
  | { kind: 'delete' };

export type RowOperation =
  | { kind: 'none' | 'complete' | 'uncomplete' | 'cancel' | 'restore' | 'delete' | 'reopen' | 'delete-routine' }
  | { kind: 'resolve'; variant: 'done' | 'skipped' | 'forgot' };

export type LifecycleOperation = 'complete' | 'uncomplete' | 'cancel' | 'restore' | 'delete';

type RowTask = Pick<Task, 'state' | 'routine_task_state' | 'archived'> & { is_routine?: number };

export function isRoutineItem(task: RowTask): boolean {
  return task.is_routine === 1 || (task.routine_task_state !== null && task.routine_task_state !== undefined);
}

export function resolveRowOperation(task: RowTask, request: StatusRequest): RowOperation {
  if (isRoutineItem(task)) {
    if (request.kind === 'delete') return { kind: 'delete-routine' };
    const target = request.partial.routine_task_state;
    if (!target || target === task.routine_task_state) return { kind: 'none' };
    if (target === 'pending') return { kind: 'reopen' };
    // "missed" is set by the day's roll-over only; no row asks for it.
    return target === 'missed' ? { kind: 'none' } : { kind: 'resolve', variant: target };
  }
  if (request.kind === 'delete') return { kind: 'delete' };
  const target = request.partial.state;
  if (!target || target === task.state) return { kind: 'none' };
  if (target === 'completed') return { kind: 'complete' };
  if (target === 'cancelled') return { kind: 'cancel' };
  if (target === 'active') return { kind: task.archived === 1 ? 'restore' : 'uncomplete' };
  return { kind: 'none' };
}

/** The status the completion toggle asks for. */
export function completionToggleRequest(task: RowTask): StatusRequest {
  if (isRoutineItem(task)) {
    const resolved = ['done', 'skipped', 'forgot'].includes(task.routine_task_state ?? 'pending');
    return { kind: 'status', partial: { routine_task_state: resolved ? 'pending' : 'done' } };
  }
  const resolved = task.state === 'completed' || task.state === 'cancelled';
  return { kind: 'status', partial: { state: resolved ? 'active' : 'completed' } };
}

export interface LifecycleMessage {
  message: string;
  cascadeButtonLabel: string | null;
}

export function describeLifecycleChange(change: {
  operation: LifecycleOperation;
  title: string;
  descendantCount: number;
  cascadeNotice?: string;
}): LifecycleMessage {
  const title = truncateUndoLabel(change.title);
  const cut = title !== change.title;
  const n = change.descendantCount;
  const noun = n === 1 ? 'subtask' : 'subtasks';
  // A shortened title ends the message: no trailing word, no full stop.
  const say = (before: string, after: string) => (cut ? `${before}${title}` : `${before}${title}${after}`);
  const offer = (label: string) => (n > 0 ? label : null);
  switch (change.operation) {
    case 'complete':
      return { message: say('Marked ', ' done.'), cascadeButtonLabel: offer(`Mark ${n} ${noun} too`) };
    case 'uncomplete': {
      const notice = change.cascadeNotice ? ` ${change.cascadeNotice}` : '';
      return {
        message: say('Marked ', ` active.${notice}`),
        cascadeButtonLabel: offer(change.cascadeNotice ? `Mark ${n} of its own ${noun} active too` : `Mark ${n} ${noun} active too`),
      };
    }
    case 'cancel':
      return { message: say('Cancelled ', '.'), cascadeButtonLabel: offer(`Cancel ${n} ${noun} too`) };
    case 'delete':
      return { message: say('Deleted ', n > 0 ? ` and ${n} ${noun}.` : '.'), cascadeButtonLabel: null };
    case 'restore':
      return { message: say('Restored ', '.'), cascadeButtonLabel: offer(`Restore ${n} ${noun} too`) };
  }
}
