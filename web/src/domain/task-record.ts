/**
 * The task record as the modules see it: one row of `tasks`, and the small pure rules read off
 * a row. Kept apart from the task operations so every module below them can use it.
 */

export const TASK_NOT_FOUND = 'Task not found';

export type TaskState = 'active' | 'completed' | 'cancelled' | 'skipped' | 'forgot';
export type RoutineTaskState = 'pending' | 'done' | 'skipped' | 'forgot' | 'missed';
export type TaskType = 'one_off' | 'recurring';
export type EnergyLevel = 'low' | 'medium' | 'high';
export type NextActionSetBy = 'user' | 'system';

// A type alias rather than an interface, so rows read with `query` can be typed as tasks.
export type Task = {
  id: string;
  user_id: string;
  project_id: string;
  parent_task_id: string | null;
  title: string;
  description: string | null;
  state: TaskState | null;
  task_type: TaskType;
  recurrence_rule: string | null;
  energy_level: EnergyLevel | null;
  time_estimate: number | null;
  is_next_action: number;
  next_action_set_by: NextActionSetBy;
  needs_breakdown: number;
  tree_position: string;
  flat_position: string | null;
  daily_position: string | null;
  is_progress: number;
  due_date: string | null;
  planned_date: string | null;
  completion_logged_at: string | null;
  created_at: string;
  updated_at: string;
  deleted_at: string | null;
  waiting_for: string | null;
  last_generated_date: string | null;
  chain_id: string | null;
  routine_task_state: RoutineTaskState | null;
  is_below_fold: number;
  archived: number;
  description_format: string;
  description_updated_at: string | null;
  resolved_date: string | null;
  start_time: string | null;
  removed_from_daily_on: string | null;
};

/** A row read through the visible-set reads, which add whether its project is a routine. */
export type VisibleTask = Task & { is_routine: number };

/**
 * A row as a task list reads it: the columns its rows show and work with. The notes and the
 * bookkeeping columns stay out of list reads; a screen that needs them reads the task itself.
 */
export type ListTask = Omit<
  VisibleTask,
  | 'user_id'
  | 'description'
  | 'description_format'
  | 'description_updated_at'
  | 'next_action_set_by'
  | 'completion_logged_at'
  | 'created_at'
  | 'last_generated_date'
  | 'removed_from_daily_on'
>;

export const RESOLVED_ROUTINE_TASK_STATES: readonly RoutineTaskState[] = ['done', 'skipped', 'forgot', 'missed'];

type LifecycleColumns = Pick<Task, 'state' | 'routine_task_state'>;

export function isTaskResolved(row: LifecycleColumns): boolean {
  if (row.routine_task_state === null || row.routine_task_state === undefined) {
    return row.state === 'completed' || row.state === 'cancelled';
  }
  return RESOLVED_ROUTINE_TASK_STATES.includes(row.routine_task_state);
}

export type WorkflowStateName = 'done' | 'cancelled' | 'next' | 'empty';

export interface WorkflowState {
  state: WorkflowStateName;
  conditions: {
    blocked: boolean;
    waiting: { for: string } | null;
    breakdown: boolean;
  };
}

export function getWorkflowState(
  row: LifecycleColumns & Pick<Task, 'is_next_action' | 'waiting_for' | 'needs_breakdown'>,
): WorkflowState {
  let state: WorkflowStateName;
  if (isTaskResolved(row)) state = row.state === 'cancelled' ? 'cancelled' : 'done';
  else if (row.state === 'cancelled') state = 'cancelled';
  else if (row.is_next_action === 1) state = 'next';
  else state = 'empty';
  return {
    state,
    conditions: {
      // Screens take "blocked" from the blocker count.
      blocked: false,
      waiting: row.waiting_for === null || row.waiting_for === undefined ? null : { for: row.waiting_for },
      breakdown: row.needs_breakdown === 1,
    },
  };
}

export function projectTypeForTask(row: Pick<Task, 'routine_task_state'>): 'routine' | 'standard' {
  return row.routine_task_state !== null && row.routine_task_state !== undefined ? 'routine' : 'standard';
}
