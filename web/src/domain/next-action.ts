/**
 * The automatic next-action flag: a task is a next action when nothing blocks it and it waits
 * for no one, unless the user set the flag by hand.
 */
import { query, type Operation } from '../data';

export interface NextActionUpdate {
  /** The flag the task should carry, or null when nothing changes. */
  wanted: number | null;
  forwardOps: Operation[];
  reverseOps: Operation[];
}

const NO_UPDATE: NextActionUpdate = { wanted: null, forwardOps: [], reverseOps: [] };

/** Computed before a write, from whether the task will have a blocker and whether it will be waiting. */
export async function planNextActionUpdate(
  taskId: string,
  facts: { hasBlocker: boolean; waiting: boolean },
): Promise<NextActionUpdate> {
  const [row] = await query<{ next_action_set_by: string; is_next_action: number }>('tasks.select_tasks_16', [taskId]);
  if (!row || row.next_action_set_by === 'user') return NO_UPDATE;
  const wanted = facts.hasBlocker || facts.waiting ? 0 : 1;
  if (wanted === Number(row.is_next_action)) return NO_UPDATE;
  return {
    wanted,
    forwardOps: [{ operationId: 'tasks.update_tasks_22', params: [wanted, taskId] }],
    reverseOps: [{ operationId: 'tasks.update_tasks_22', params: [Number(row.is_next_action), taskId] }],
  };
}

export function isWaiting(waitingFor: string | null | undefined): boolean {
  return waitingFor !== null && waitingFor !== undefined && waitingFor !== '';
}

export async function blockerCount(taskId: string): Promise<number> {
  const [row] = await query<{ count: number }>('tasks.select_task_blockers_6', [taskId]);
  return Number(row?.count ?? 0);
}

export async function storedWaitingFor(taskId: string): Promise<string | null> {
  const [row] = await query<{ waiting_for: string | null }>('tasks.select_tasks_14', [taskId]);
  return row?.waiting_for ?? null;
}
