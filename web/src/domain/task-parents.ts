/**
 * The rule every move keeps: a parent lies in the same project, and no task ends up below itself.
 * Deleted rows count in the loop check, since undo can bring them back.
 */
import { LOCAL_USER_ID, query } from '../data';
import { TASK_NOT_FOUND, type Task } from './task-record';

export const MOVE_CIRCULAR = 'Cannot move task: would create circular reference';
export const REPARENT_CIRCULAR = 'Cannot reparent — this would create a circular reference';
export const OWN_PARENT = 'A task cannot be its own parent';
export const CROSS_ROUTINE_REPARENT =
  'Cross-routine reparent rejected (§ROUTINE-PARENT-02): new parent must belong to the same routine project';
export const CROSS_PROJECT_MOVE = 'Cannot move task: new parent must belong to the same project';

export interface ParentMessages {
  own: string;
  circular: string;
  otherProject: string;
}

/** Ids of every ancestor, deleted ones included. */
async function ancestorIds(taskId: string): Promise<Set<string>> {
  const rows = await query<{ id: string }>('task_tree.select_ancestors_2', [taskId]);
  return new Set(rows.map((row) => row.id));
}

/** Checks that `parentId` may become the parent of `task` in `projectId`; returns the parent's row. */
export async function checkNewParent(
  task: Pick<Task, 'id' | 'project_id'>,
  parentId: string,
  messages: ParentMessages,
  projectId: string = task.project_id,
): Promise<Task> {
  if (parentId === task.id) throw new Error(messages.own);
  if ((await ancestorIds(parentId)).has(task.id)) throw new Error(messages.circular);
  const [parent] = await query<Task>('tasks.select_tasks_7', [parentId, LOCAL_USER_ID]);
  if (!parent) throw new Error(TASK_NOT_FOUND);
  if (parent.project_id !== projectId) throw new Error(messages.otherProject);
  return parent;
}

/** The same check with the texts of a plain edit. */
export function checkParentForTask(task: Pick<Task, 'id' | 'project_id'>, parentId: string, projectId: string): Promise<Task> {
  return checkNewParent(task, parentId, { own: OWN_PARENT, circular: MOVE_CIRCULAR, otherProject: CROSS_PROJECT_MOVE }, projectId);
}
