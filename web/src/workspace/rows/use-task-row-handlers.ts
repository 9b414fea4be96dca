/** The writes a task row's cells hand in: status changes and field edits, each pushed for undo. */
import { useMemo } from 'react';
import type { UndoEntry } from '../../data';
import { todayLocalDate } from '../../services/clock';
import { reparentProject } from '../../domain/projects';
import { updateTask } from '../../domain/task-editing';
import type { TaskChanges } from '../../domain/task-input';
import type { Task } from '../../domain/task-record';
import { undoStore } from '../../domain/undo-store';
import { announce } from '../../shell/notices/announce';
import { applyRowOperation } from './row-operations';
import { resolveRowOperation, type StatusRequest } from './row-operation';
import { showUndoToast } from '../../shell/notices/toast-store';

export type RowTask = Pick<
  Task,
  'id' | 'title' | 'state' | 'routine_task_state' | 'archived' | 'due_date' | 'planned_date'
> & { is_routine?: number };

export type DateType = 'due' | 'planned';
type StatusPartial = Extract<StatusRequest, { kind: 'status' }>['partial'];

export interface TaskRowHandlers {
  onToggleComplete(partial: StatusPartial): Promise<void>;
  onTitleSave(title: string): Promise<void>;
  onEnergyChange(energy: Task['energy_level']): Promise<void>;
  onDurationChange(minutes: number | null): Promise<void>;
  onDateChange(value: string | null, type?: DateType): Promise<void>;
  onResolvedDateChange(value: string | null): Promise<void>;
  onStartTimeChange(value: string | null): Promise<void>;
  onProjectChange(projectId: string): Promise<void>;
  onStatusUpdate(partial: StatusPartial): Promise<void>;
  onStatusDelete(): Promise<void>;
  onRemoveFromToday(): Promise<void>;
  pushUndo(entry: UndoEntry, options?: { suppressToast?: boolean }): void;
}

/** The columns a date edit writes: at most one of the two dates is ever set. */
export function dateChanges(task: Pick<Task, 'due_date' | 'planned_date'>, value: string | null, type?: DateType): TaskChanges {
  const column = type === 'due' ? 'due_date' : type === 'planned' ? 'planned_date' : task.due_date ? 'due_date' : 'planned_date';
  if (!value) return { [column]: null };
  return column === 'due_date' ? { due_date: value, planned_date: null } : { planned_date: value, due_date: null };
}

const pushUndo = (entry: UndoEntry, options?: { suppressToast?: boolean }) => undoStore.push(entry, options);

async function write(taskId: string, changes: TaskChanges, refresh: () => void, suppressToast: boolean): Promise<void> {
  const { undoEntry } = await updateTask(taskId, changes);
  if (undoEntry) pushUndo(undoEntry, { suppressToast });
  refresh();
}

/**
 * `onRowRefresh`, where the list offers it, follows the writes that change this row's own columns
 * and nothing else; a resolved date may move a routine's next item and a daily key may rebalance
 * the others, so those reload the list.
 */
export function taskRowHandlers(task: RowTask, onRefresh: () => void, onRowRefresh?: (taskId: string) => void): TaskRowHandlers {
  const ref = { id: task.id, title: task.title };
  const refreshRow = onRowRefresh ? () => onRowRefresh(task.id) : onRefresh;
  // A failed status change has shown its toast and reloaded; the cell has nothing more to do.
  const status = (request: StatusRequest) =>
    applyRowOperation({ operation: resolveRowOperation(task, request), task: ref, onRefresh }).catch(() => {});
  const quiet = (changes: TaskChanges, refresh = refreshRow) => write(task.id, changes, refresh, true);
  return {
    onToggleComplete: (partial) => status({ kind: 'status', partial }),
    onStatusUpdate: (partial) => status({ kind: 'status', partial }),
    onStatusDelete: () => status({ kind: 'delete' }),
    onTitleSave: (title) => write(task.id, { title }, refreshRow, false),
    onEnergyChange: (energy) => quiet({ energy_level: energy }),
    onDurationChange: (minutes) => quiet({ time_estimate: minutes }),
    onResolvedDateChange: (value) => quiet({ resolved_date: value }, onRefresh),
    onStartTimeChange: (value) => quiet({ start_time: value }),
    onDateChange: (value, type) => quiet(dateChanges(task, value, type)),
    async onProjectChange(projectId) {
      const moved = await reparentProject(task.id, task.title, projectId, { pushUndo });
      if (moved) showUndoToast(moved.message, moved.undo);
      onRefresh();
    },
    async onRemoveFromToday() {
      await quiet({ daily_position: null, removed_from_daily_on: todayLocalDate() }, onRefresh);
      announce(`${task.title} removed from today`, 'polite');
    },
    pushUndo,
  };
}

export function useTaskRowHandlers(task: RowTask, onRefresh: () => void, onRowRefresh?: (taskId: string) => void): TaskRowHandlers {
  const { id, title, state, routine_task_state, archived, due_date, planned_date, is_routine } = task;
  return useMemo(
    () => taskRowHandlers({ id, title, state, routine_task_state, archived, due_date, planned_date, is_routine }, onRefresh, onRowRefresh),
    [id, title, state, routine_task_state, archived, due_date, planned_date, is_routine, onRefresh, onRowRefresh],
  );
}
