/** The reads of the task record: the grids, the daily list, the detail page and the counts they show. */
import { LOCAL_USER_ID, query, type SelectOperationName, type SqlParam } from '../data';
import type { ListTask, Task, VisibleTask } from './task-record';

export async function getTask(id: string): Promise<VisibleTask | null> {
  const rows = await query<VisibleTask>('tasks.select_tasks_visible_4', [id]);
  return rows[0] ?? null;
}

export function getTasksForProject(projectId: string): Promise<VisibleTask[]> {
  return query<VisibleTask>('tasks.select_tasks_visible', [projectId, LOCAL_USER_ID]);
}

/** A project's rows as its list shows them, in backlog order. */
export function getProjectListRows(projectId: string): Promise<ListTask[]> {
  return query<ListTask>('tasks.select_project_list_rows', [projectId, LOCAL_USER_ID]);
}

/** One row as a project's list shows it, to refresh that row alone after a write to it. */
export async function getProjectListRow(id: string): Promise<ListTask | null> {
  const rows = await query<ListTask>('tasks.select_project_list_row', [id]);
  return rows[0] ?? null;
}

export function getNextActionsForProject(projectId: string, limit = 5): Promise<VisibleTask[]> {
  return query<VisibleTask>('tasks.select_tasks_visible_2', [projectId, LOCAL_USER_ID, limit]);
}

async function countOf(operation: SelectOperationName, params: SqlParam[]): Promise<number> {
  const rows = await query<{ count: number }>(operation, params);
  return Number(rows[0]?.count ?? 0);
}

export function countNextActionsForProject(projectId: string): Promise<number> {
  return countOf('tasks.select_tasks_visible_count', [projectId, LOCAL_USER_ID]);
}

export function getTasksForDailyView(): Promise<VisibleTask[]> {
  return query<VisibleTask>('tasks.select_tasks_visible_3', [LOCAL_USER_ID]);
}

export function getDailyMembershipCount(): Promise<number> {
  return countOf('tasks.select_tasks_visible_count_2', [LOCAL_USER_ID]);
}

export async function getLastDailyPosition(): Promise<string | null> {
  const rows = await query<{ max_position: string | null }>('tasks.select_tasks_10');
  return rows[0]?.max_position ?? null;
}

export function getDirectChildTasks(parentId: string): Promise<VisibleTask[]> {
  return query<VisibleTask>('tasks.select_tasks_visible_5', [parentId]);
}

export async function getDistinctTimeEstimates(): Promise<number[]> {
  const rows = await query<{ time_estimate: number }>('tasks.select_tasks_distinct_time_estimate');
  return rows.map((row) => Number(row.time_estimate));
}

export function countTaskDescendants(id: string): Promise<number> {
  return countOf('tasks.select_tasks_descendant_count', [id]);
}

export async function prepareCascadeOp(id: string): Promise<{ parentId: string; descendantCount: number }> {
  return { parentId: id, descendantCount: await countTaskDescendants(id) };
}

/** The whole row by id, deleted or not. */
export async function readTaskRow(id: string): Promise<Task | null> {
  const rows = await query<Task>('tasks.select_tasks_7', [id, LOCAL_USER_ID]);
  return rows[0] ?? null;
}
