/**
 * The task tree inside a project: reads of the tree, subtrees and ancestors, moves under another
 * parent, and reorders in the three orders.
 */
import { z } from 'zod';
import { LOCAL_USER_ID, mutate, query, type MutateResult, type Operation, type SqlParam } from '../data';
import { recordAction } from '../services/action-trail';
import { keyAfter, keyBetween, placeBetween } from './order-keys';
import { readPositionList, rebalancePositions, type PositionColumn } from './task-positions';
import { checkNewParent, CROSS_PROJECT_MOVE, CROSS_ROUTINE_REPARENT, MOVE_CIRCULAR, OWN_PARENT, REPARENT_CIRCULAR } from './task-parents';
import { TASK_NOT_FOUND, type ListTask, type Task, type VisibleTask } from './task-record';

export { mintDailyInsertionPosition, rebalancePositions } from './task-positions';
export type { DailyListEntry, PositionColumn } from './task-positions';

export interface TaskTreeNode extends VisibleTask {
  children: TaskTreeNode[];
  depth: number;
}

/** A node of a tree nested from a list's rows, which carry the columns the list reads. */
export type ListTreeNode<T extends ListTask = ListTask> = T & { children: ListTreeNode<T>[]; depth: number };

export { TASK_NOT_FOUND } from './task-record';
export { CROSS_PROJECT_MOVE, CROSS_ROUTINE_REPARENT, MOVE_CIRCULAR, OWN_PARENT, REPARENT_CIRCULAR } from './task-parents';

/**
 * Nests rows under their parents when the parent is among them. Every row appears exactly once,
 * also when stored parents form a loop: rows no root reaches become roots of their own.
 */
function nest<T extends ListTask>(rows: readonly T[], isRoot: (row: T, ids: ReadonlySet<string>) => boolean): ListTreeNode<T>[] {
  const ids = new Set(rows.map((row) => row.id));
  const childrenOf = new Map<string, T[]>();
  const roots: T[] = [];
  for (const row of rows) {
    if (isRoot(row, ids)) {
      roots.push(row);
      continue;
    }
    const parent = row.parent_task_id as string;
    const siblings = childrenOf.get(parent) ?? [];
    siblings.push(row);
    childrenOf.set(parent, siblings);
  }
  const placed = new Set<string>();
  const build = (row: T, depth: number): ListTreeNode<T> => {
    placed.add(row.id);
    const children = (childrenOf.get(row.id) ?? []).filter((child) => !placed.has(child.id));
    for (const child of children) placed.add(child.id);
    return { ...row, depth, children: children.map((child) => build(child, depth + 1)) };
  };
  const tree = roots.map((row) => build(row, 0));
  for (const row of rows) if (!placed.has(row.id)) tree.push(build(row, 0));
  return tree;
}

const nestUnderParents = <T extends ListTask>(rows: readonly T[]) =>
  nest(rows, (row, ids) => row.parent_task_id === null || !ids.has(row.parent_task_id));

export async function getTaskTree(projectId: string): Promise<TaskTreeNode[]> {
  return nestUnderParents(await query<VisibleTask>('task_tree.select_tasks', [projectId]));
}

/** Byte order, as the database sorts text; a missing key first. */
function byKey(a: string | null, b: string | null): number {
  if (a === b) return 0;
  if (a === null) return -1;
  if (b === null) return 1;
  return a < b ? -1 : 1;
}

/**
 * The tree `getTaskTree` reads, made from a project's visible rows (`getTasksForProject`) that a
 * screen has read already: the unarchived ones in tree order.
 */
export function taskTreeOf<T extends ListTask>(rows: readonly T[]): ListTreeNode<T>[] {
  const live = rows.filter((row) => row.archived === 0);
  live.sort((a, b) => byKey(a.tree_position, b.tree_position) || byKey(a.id, b.id));
  return nestUnderParents(live);
}

/** The undeleted descendants of a task; its direct children are the roots. */
export async function getSubtree(taskId: string): Promise<TaskTreeNode[]> {
  const rows = await query<VisibleTask>('task_tree.select_subtree', [taskId]);
  return nest(rows, (row) => row.parent_task_id === taskId);
}

export async function getSubtreeRows(taskId: string): Promise<Task[]> {
  return query<Task>('task_tree.select_subtree_2', [taskId]);
}

/** The ancestors from the root down to the direct parent, up to the first deleted one. */
export async function getAncestors(taskId: string): Promise<{ id: string; title: string }[]> {
  const rows = await query<{ id: string; title: string }>('task_tree.select_ancestors', [taskId]);
  return rows.map((row) => ({ id: row.id, title: row.title }));
}

async function requireTask(id: string): Promise<Task> {
  const [row] = await query<Task>('tasks.select_tasks_7', [id, LOCAL_USER_ID]);
  if (!row) throw new Error(TASK_NOT_FOUND);
  return row;
}

const moveSchema = z.object({ taskId: z.string(), newParentId: z.string().nullable() });

/** Moves a task under another parent (or to the top level), keeping its key. */
export async function moveTaskToParent(taskId: string, newParentId: string | null): Promise<MutateResult<undefined>> {
  const row = await requireTask(taskId);
  if (newParentId !== null) {
    await checkNewParent(row, newParentId, { own: MOVE_CIRCULAR, circular: MOVE_CIRCULAR, otherProject: CROSS_PROJECT_MOVE });
  }
  return mutate({
    schema: moveSchema,
    data: { taskId, newParentId },
    label: `Moved ${row.title}`,
    entityType: 'task',
    entityId: taskId,
    toastClass: 'edit',
    async perform(input, db) {
      const forward: Operation = { operationId: 'task_tree.update_tasks', params: [input.newParentId, input.taskId] };
      await db.execute(forward.operationId, forward.params);
      return {
        result: undefined,
        reverseOps: [{ operationId: 'task_tree.update_tasks', params: [row.parent_task_id, input.taskId] }],
        forwardOps: [forward],
      };
    },
  });
}

/** The key after every sibling under the parent, archived siblings included. */
async function keyAfterSiblings(projectId: string, parentId: string | null): Promise<string> {
  const rows = await query<{ max_position: string | null }>('tasks.select_tasks_3', [projectId, parentId]);
  return keyAfter(rows[0]?.max_position ?? null);
}

/** Moves a task under another parent (or to the top level) with a key after its new siblings. */
export async function reparentTask(taskId: string, newParentId: string | null): Promise<MutateResult<undefined>> {
  const row = await requireTask(taskId);
  if (newParentId === taskId) throw new Error(OWN_PARENT);
  if (newParentId !== null) {
    const routine = await isRoutineProject(row.project_id);
    await checkNewParent(row, newParentId, {
      own: OWN_PARENT,
      circular: REPARENT_CIRCULAR,
      otherProject: routine ? CROSS_ROUTINE_REPARENT : CROSS_PROJECT_MOVE,
    });
  }
  const key = await keyAfterSiblings(row.project_id, newParentId);
  const result = await mutate({
    schema: moveSchema,
    data: { taskId, newParentId },
    label: newParentId !== null ? 'Moved task under parent' : 'Moved task to top level',
    entityType: 'task',
    entityId: taskId,
    toastClass: 'edit',
    async perform(input, db) {
      const forward: Operation = { operationId: 'tasks.update_tasks_20', params: [input.newParentId, key, input.taskId] };
      await db.execute(forward.operationId, forward.params);
      return {
        result: undefined,
        reverseOps: [{ operationId: 'tasks.update_tasks_20', params: [row.parent_task_id, row.tree_position, input.taskId] }],
        forwardOps: [forward],
      };
    },
  });
  recordAction('moved_task');
  return result;
}

async function isRoutineProject(projectId: string): Promise<boolean> {
  const rows = await query<{ project_type: string | null }>('tasks.select_projects', [projectId]);
  return rows[0]?.project_type === 'routine';
}

const POSITION_COLUMNS: readonly PositionColumn[] = ['tree_position', 'flat_position', 'daily_position'];

function checkPositionColumn(column: string): PositionColumn {
  if (!POSITION_COLUMNS.includes(column as PositionColumn)) throw new Error(`Invalid column: ${column}`);
  return column as PositionColumn;
}

function positionWrite(column: PositionColumn, key: string | null, id: string): Operation {
  return { operationId: 'tasks.update_tasks_21', params: [key, id], identifiers: { position_column: column } };
}

/** Swaps the two tasks' keys in one order. */
export async function reorderTask(
  taskId: string,
  targetTaskId: string,
  positionColumn: PositionColumn = 'tree_position',
): Promise<MutateResult<undefined>> {
  const column = checkPositionColumn(positionColumn);
  const row = await requireTask(taskId);
  const target = await requireTask(targetTaskId);
  const result = await mutate({
    schema: z.object({ taskId: z.string(), targetTaskId: z.string() }),
    data: { taskId, targetTaskId },
    label: `Reordered ${row.title}`,
    entityType: 'task',
    entityId: taskId,
    toastClass: 'edit',
    async perform(input, db) {
      const forwardOps = [positionWrite(column, target[column], input.taskId), positionWrite(column, row[column], input.targetTaskId)];
      for (const op of forwardOps) await db.execute(op.operationId, op.params, op.identifiers);
      return {
        result: undefined,
        reverseOps: [positionWrite(column, row[column], input.taskId), positionWrite(column, target[column], input.targetTaskId)],
        forwardOps,
      };
    },
  });
  recordAction('moved_task');
  return result;
}

/** The key writes of a move; neighbours that share a key, or lack one, re-key the whole list. */
async function keysForMove(
  row: Task,
  column: PositionColumn,
  before: Task | null,
  after: Task | null,
): Promise<{ id: string; position: string | null; was: string | null }[]> {
  const lower = before ? before[column] : null;
  const upper = after ? after[column] : null;
  if ((!before || lower !== null) && (!after || upper !== null) && (lower === null || lower !== upper)) {
    return [{ id: row.id, position: keyBetween(lower, upper), was: row[column] }];
  }
  const list = await readPositionList(column, listParams(row, column));
  const was = new Map(list.map((item) => [item.id, item.position]));
  was.set(row.id, row[column]);
  return placeBetween(list, row.id, before?.id ?? null, after?.id ?? null).map((w) => ({ ...w, was: was.get(w.id) ?? null }));
}

/** Places a task between two others in one order, then keeps that list's keys short. */
export async function reorderTaskBetween(
  taskId: string,
  positionColumn: PositionColumn,
  beforeTaskId: string | null,
  afterTaskId: string | null,
): Promise<MutateResult<undefined>> {
  const column = checkPositionColumn(positionColumn);
  const row = await requireTask(taskId);
  const before = beforeTaskId !== null ? await requireTask(beforeTaskId) : null;
  const after = afterTaskId !== null ? await requireTask(afterTaskId) : null;
  const writes = await keysForMove(row, column, before, after);
  const result = await mutate({
    schema: z.object({ taskId: z.string() }),
    data: { taskId },
    label: `Reordered ${row.title}`,
    entityType: 'task',
    entityId: taskId,
    toastClass: 'edit',
    async perform(_input, db) {
      const forwardOps = writes.map((w) => positionWrite(column, w.position, w.id));
      for (const op of forwardOps) await db.execute(op.operationId, op.params, op.identifiers);
      return { result: undefined, reverseOps: writes.map((w) => positionWrite(column, w.was, w.id)), forwardOps };
    },
  });
  await rebalanceListOf(row, column);
  recordAction('moved_task');
  return result;
}

function listParams(row: Pick<Task, 'project_id' | 'parent_task_id'>, column: PositionColumn): SqlParam[] {
  if (column === 'daily_position') return [LOCAL_USER_ID];
  if (column === 'tree_position') return [row.project_id, row.parent_task_id];
  return [row.project_id];
}

export async function rebalanceListOf(row: Pick<Task, 'project_id' | 'parent_task_id'>, column: PositionColumn): Promise<void> {
  await rebalancePositions(column, listParams(row, column));
}

