/**
 * Editing a task: one change of any editable columns, moves between projects with the subtree, and
 * the notes saved against the version the editor read. Every write returns its undo entry; the
 * caller pushes it.
 */
import { z } from 'zod';
import { LOCAL_USER_ID, mutate, query, type Operation, type SelectOperationName, type SqlParam, type UndoEntry } from '../data';
import { recordAction } from '../services/action-trail';
import { keysBetween } from './order-keys';
import { getNextCompletionDate, safeParseRule, validateAndStampRecurrenceRule } from './recurrence';
import { getRoutineChain } from './routines/chain';
import { updateTaskIndex } from './search';
import { BOTH_DATES, EDITABLE_COLUMNS, updateTaskSchema, type TaskChanges } from './task-input';
import { checkParentForTask } from './task-parents';
import { rebalancePositions } from './task-positions';
import { readTaskRow } from './task-reads';
import { TASK_NOT_FOUND, type Task } from './task-record';

export const CROSS_KIND_MOVE = 'Cannot move a task between a routine and a standard project';

async function projectType(projectId: string): Promise<string> {
  const rows = await query<{ project_type: string | null }>('tasks.select_projects', [projectId]);
  return rows[0]?.project_type ?? 'standard';
}

async function maxKey(operation: SelectOperationName, params: SqlParam[]): Promise<string | null> {
  const rows = await query<{ max_position: string | null }>(operation, params);
  return rows[0]?.max_position ?? null;
}

function checkLifecycle(changes: TaskChanges, type: string): void {
  const state = changes['state'];
  const routineState = changes['routine_task_state'];
  if ((state === 'skipped' || state === 'forgot') && type !== 'routine') {
    throw new Error(`Invalid state '${state}' for non-routine project (only valid on routine-typed projects)`);
  }
  if (state === 'cancelled' && type !== 'standard') {
    throw new Error(`Invalid state '${state}' for routine project (cancelled is standard-only)`);
  }
  // A routine item keeps its lifecycle in routine_task_state, a standard task in state.
  if (state !== undefined && state !== null && type === 'routine') {
    throw new Error(`Invalid state '${state}' for routine project (routine items use routine_task_state)`);
  }
  if (routineState !== undefined && routineState !== null && type !== 'routine') {
    throw new Error(
      `Invalid routine_task_state '${routineState}' for non-routine project (only valid on routine-typed projects)`,
    );
  }
}

interface MovePlan {
  taskKeys: { flat_position: string; tree_position: string };
  descendants: { id: string; project_id: string; flat_position: string | null; tree_position: string | null; keys: [string, string] }[];
}

async function planProjectMove(row: Task, destination: string): Promise<MovePlan> {
  const descendants = await query<{
    id: string;
    project_id: string;
    flat_position: string | null;
    tree_position: string | null;
  }>('tasks.select_tasks_reparent_descendants', [row.id]);
  const moved = [row.id, ...descendants.map((d) => d.id)];
  const flatMax = await maxKey('tasks.select_tasks_max_flat_position', [destination, ...moved]);
  const treeMax = await maxKey('tasks.select_tasks_max_tree_position', [destination, ...moved]);
  const flatKeys = keysBetween(moved.length, flatMax, null);
  const treeKeys = keysBetween(moved.length, treeMax, null);
  return {
    taskKeys: { flat_position: flatKeys[0] as string, tree_position: treeKeys[0] as string },
    descendants: descendants.map((d, index) => ({
      ...d,
      keys: [flatKeys[index + 1] as string, treeKeys[index + 1] as string],
    })),
  };
}

interface SuccessorRedate {
  pointerId: string;
  column: 'due_date' | 'planned_date';
  oldDate: string | null;
  newDate: string;
}

function localNoon(date: string): Date {
  const [year, month, day] = date.split('-').map(Number);
  return new Date(year ?? 1970, (month ?? 1) - 1, day ?? 1, 12);
}

async function planSuccessorRedate(row: Task, resolvedDate: string | null): Promise<SuccessorRedate | null> {
  if (resolvedDate === null) return null;
  const chain = await getRoutineChain(row.project_id);
  const pointerIndex = chain.findIndex((item) => item.is_next_action === 1);
  if (pointerIndex < 1 || chain[pointerIndex - 1]?.id !== row.id) return null;
  const pointer = chain[pointerIndex] as Task;
  const rule = safeParseRule(pointer.recurrence_rule);
  if (!rule || rule.type !== 'completion') return null;
  const newDate = getNextCompletionDate(rule, localNoon(resolvedDate));
  if (newDate === null) return null;
  const column = pointer.due_date ? 'due_date' : 'planned_date';
  return { pointerId: pointer.id, column, oldDate: pointer[column], newDate };
}

/** Applies changes to one task; a null entry when nothing changes. */
export async function updateTask(id: string, changes: TaskChanges): Promise<{ data: undefined; undoEntry: UndoEntry | null }> {
  const row = await readTaskRow(id);
  if (!row) throw new Error(TASK_NOT_FOUND);
  const given: TaskChanges = { ...changes };
  for (const column of Object.keys(given)) {
    if (given[column] !== undefined && !(EDITABLE_COLUMNS as readonly string[]).includes(column)) {
      throw new Error(`Invalid column: ${column}`);
    }
  }
  const work: TaskChanges = { ...given };
  const currentType = await projectType(row.project_id);
  let destinationType = currentType;
  let move: MovePlan | null = null;
  const destination = typeof work['project_id'] === 'string' ? work['project_id'] : row.project_id;
  if (destination !== row.project_id) {
    destinationType = await projectType(destination);
    if (destinationType !== currentType) throw new Error(CROSS_KIND_MOVE);
    move = await planProjectMove(row, destination);
    work['flat_position'] = move.taskKeys.flat_position;
    work['tree_position'] = move.taskKeys.tree_position;
    // A parent always lies in the same project: without a new parent the task leaves its old one.
    if (work['parent_task_id'] === undefined && row.parent_task_id !== null) work['parent_task_id'] = null;
  }
  const newParent = work['parent_task_id'];
  if (typeof newParent === 'string' && newParent !== row.parent_task_id) {
    await checkParentForTask(row, newParent, destination);
  } else if (typeof newParent === 'string' && move) {
    await checkParentForTask(row, newParent, destination);
  }

  const effective = (column: 'planned_date' | 'due_date') => (work[column] !== undefined ? work[column] : row[column]);
  if (effective('planned_date') && effective('due_date')) throw new Error(BOTH_DATES);

  const rule = work['recurrence_rule'];
  if (typeof rule === 'string' && rule !== '') {
    work['recurrence_rule'] = validateAndStampRecurrenceRule(rule, destinationType === 'routine');
  }
  checkLifecycle(work, destinationType);

  const columns = Object.keys(work).filter((column) => work[column] !== undefined);
  if (columns.length === 0) return { data: undefined, undoEntry: null };

  const redate =
    columns.includes('resolved_date') && row.routine_task_state !== null
      ? await planSuccessorRedate(row, (work['resolved_date'] ?? null) as string | null)
      : null;

  const values = columns.map((column) => work[column] as SqlParam);
  const oldValues = columns.map((column) => (row as Record<string, unknown>)[column] as SqlParam);
  const setClause = columns.join(',');
  const { undoEntry } = await mutate({
    schema: updateTaskSchema,
    data: given,
    label: `Updated ${row.title}`,
    entityType: 'task',
    entityId: id,
    toastClass: 'edit',
    async perform(_input, db) {
      const forwardOps: Operation[] = [
        { operationId: 'tasks.update_tasks_9', params: [...values, id], identifiers: { set_clause: setClause } },
      ];
      const reverseOps: Operation[] = [
        { operationId: 'tasks.update_tasks_9', params: [...oldValues, id], identifiers: { set_clause: setClause } },
      ];
      if (redate) {
        forwardOps.push({
          operationId: 'tasks.update_tasks_10',
          params: [redate.newDate, redate.pointerId],
          identifiers: { date_column: redate.column },
        });
        reverseOps.push({
          operationId: 'tasks.update_tasks_10',
          params: [redate.oldDate, redate.pointerId],
          identifiers: { date_column: redate.column },
        });
      }
      for (const descendant of move?.descendants ?? []) {
        forwardOps.push({ operationId: 'tasks.update_tasks_11', params: [destination, ...descendant.keys, descendant.id] });
        reverseOps.push({
          operationId: 'tasks.update_tasks_11',
          params: [descendant.project_id, descendant.flat_position, descendant.tree_position, descendant.id],
        });
      }
      for (const op of forwardOps) await db.execute(op.operationId, op.params, op.identifiers);
      return { result: undefined, reverseOps, forwardOps };
    },
  });

  if (columns.some((column) => column === 'title' || column === 'description' || column === 'waiting_for')) {
    // Background upkeep: the search index is rebuilt whole at the next start.
    await updateTaskIndex(id).catch(() => {});
  }
  if (columns.includes('daily_position')) await rebalancePositions('daily_position', [LOCAL_USER_ID]);
  if (columns.includes('flat_position')) await rebalancePositions('flat_position', [row.project_id]);
  recordAction('edited_task');
  return { data: undefined, undoEntry };
}

const descriptionSchema = z.object({
  id: z.string(),
  description: z.string().nullable(),
  lastKnownUpdatedAt: z.string().nullable(),
});

/**
 * Saves the notes when the stored version stamp is still the one the editor read; a stale stamp
 * changes nothing and is reported by `rowsAffected` 0.
 */
export async function updateTaskDescription(
  id: string,
  description: string | null,
  lastKnownUpdatedAt: string | null,
): Promise<{ rowsAffected: number; newUpdatedAt: string | null; undoEntry: UndoEntry | null }> {
  const [stored] = await query<{ description: string | null; description_updated_at: string | null }>(
    'tasks.select_tasks_15',
    [id, LOCAL_USER_ID],
  );
  if (!stored) throw new Error(TASK_NOT_FOUND);
  const stamp = new Date().toISOString();
  const { data, undoEntry } = await mutate({
    schema: descriptionSchema,
    data: { id, description, lastKnownUpdatedAt },
    label: 'Updated description',
    entityType: 'task',
    entityId: id,
    toastClass: 'edit',
    async perform(input, db) {
      const { rowsAffected } = await db.execute('tasks.update_tasks_26', [
        input.description,
        stamp,
        input.id,
        input.lastKnownUpdatedAt,
        input.lastKnownUpdatedAt,
      ]);
      return {
        result: { rowsAffected, newUpdatedAt: rowsAffected > 0 ? stamp : null },
        reverseOps: [
          { operationId: 'tasks.update_tasks_12', params: [stored.description, stored.description_updated_at, input.id] },
        ],
        forwardOps: [{ operationId: 'tasks.update_tasks_12', params: [input.description, stamp, input.id] }],
      };
    },
  });
  // Background upkeep: the search index is rebuilt whole at the next start.
  if (data.rowsAffected > 0) await updateTaskIndex(id).catch(() => {});
  return { ...data, undoEntry: data.rowsAffected > 0 ? undoEntry : null };
}
