/**
 * Whole-row captures and the operations that put captured rows back. Only rows that a capture
 * function read may be turned into a restore, so a restore always writes every column.
 */
import { LOCAL_USER_ID, query, type ExecuteOperationName, type Operation, type Row, type SqlParam } from '../data';
import type { Task } from './task-record';

export type TaskTagRow = { task_id: string; tag_id: string; created_at: string };
export type BlockerRow = {
  id: string;
  task_id: string;
  user_id: string;
  blocker_type: 'task' | 'text';
  blocker_task_id: string | null;
  blocker_text: string | null;
  created_at: string;
  updated_at: string;
};
export type BlockerCaptureRow = {
  id: string;
  resolving_task_id: string;
  original_blocker_id: string;
  task_id: string;
  user_id: string;
  blocker_type: string;
  blocker_task_id: string | null;
  blocker_text: string | null;
  created_at: string;
  updated_at: string;
  removed_at: string;
  restored_at: string | null;
};

const captured = new WeakSet<object>();

function mark<T extends object>(row: T): T {
  captured.add(row);
  return row;
}

function guard(row: object, builder: string, captureFunction: string): void {
  if (captured.has(row)) return;
  throw new Error(
    `${builder}: this row was not produced by ${captureFunction}, so its provenance cannot be established and the column list it would emit cannot be trusted to be the whole row. A restore that is silently SHORT is the failure this guard exists to stop (§REVERSE-OP-STATUS-07); pass a captured row.`,
  );
}

/** Every column of the given tasks, deleted rows included; ids without a row are absent. */
export async function captureTaskRows(ids: readonly string[]): Promise<Map<string, Task>> {
  const rows = new Map<string, Task>();
  if (ids.length === 0) return rows;
  for (const row of await query<Task>('task_row_restore.select_tasks_by_ids', [LOCAL_USER_ID, ...ids])) {
    rows.set(row.id, mark(row));
  }
  return rows;
}

export async function captureTaskTagRows(ids: readonly string[]): Promise<Map<string, TaskTagRow[]>> {
  const buckets = new Map<string, TaskTagRow[]>(ids.map((id) => [id, []]));
  if (ids.length === 0) return buckets;
  for (const row of await query<TaskTagRow>('task_row_restore.select_task_tags_by_ids', [...ids])) {
    const bucket = buckets.get(row.task_id);
    if (!bucket) {
      throw new Error(
        `captureTaskTagRows: the query returned a task_tags row for task_id "${row.task_id}", which is not among the ids this capture was given. The SELECT is bound from the same array that seeded the buckets, so this cannot happen on a correct call — the two have gone out of step. Dropping the row instead would make the re-creation SHORT of what the reopen removed (§REVERSE-OP-STATUS-03): the association would be deleted with its task and never come back.`,
      );
    }
    bucket.push(mark(row));
  }
  return buckets;
}

/** Each blocker row goes to the list of its blocked task and, when different, of its blocking task. */
export async function captureBlockerRows(ids: readonly string[]): Promise<Map<string, BlockerRow[]>> {
  const buckets = new Map<string, BlockerRow[]>(ids.map((id) => [id, []]));
  if (ids.length === 0) return buckets;
  for (const row of await query<BlockerRow>('task_row_restore.select_task_blockers_by_ids', [...ids, ...ids])) {
    mark(row);
    buckets.get(row.task_id)?.push(row);
    if (row.blocker_task_id !== null && row.blocker_task_id !== row.task_id) buckets.get(row.blocker_task_id)?.push(row);
  }
  return buckets;
}

/** The blocker captures that name any of the tasks, as resolving, blocked or blocking task. */
export async function captureBlockerCaptureRows(ids: readonly string[]): Promise<BlockerCaptureRow[]> {
  if (ids.length === 0) return [];
  const rows = await query<BlockerCaptureRow>('task_row_restore.select_blocker_removal_captures_by_ids', [...ids, ...ids, ...ids]);
  return rows.map(mark);
}

function columnsOf(row: Row, skip: readonly string[]): string[] {
  return Object.keys(row).filter((column) => !skip.includes(column));
}

function valuesOf(row: Row, columns: readonly string[]): SqlParam[] {
  return columns.map((column) => (row[column] ?? null) as SqlParam);
}

/**
 * What the user edits on a task and no status change writes. The restore leaves them alone, so
 * undoing an older status change (from its toast) keeps a later rename or move.
 */
const EDITED_COLUMNS = [
  'user_id',
  'created_at',
  'project_id',
  'parent_task_id',
  'title',
  'description',
  'description_format',
  'description_updated_at',
  'energy_level',
  'time_estimate',
  'needs_breakdown',
  'waiting_for',
  'blocked_by_text',
  'start_time',
  'tree_position',
  'flat_position',
  'archived',
];

/** Writes the captured row's status columns back onto it. */
export function buildTaskRowRestoreOp(row: Task): Operation {
  guard(row, 'buildTaskRowRestoreOp', 'captureTaskRows/captureTaskTagRows');
  const columns = columnsOf(row, ['id', 'updated_at', ...EDITED_COLUMNS]);
  return {
    operationId: 'task_row_restore.restore_tasks',
    params: [...valuesOf(row, columns), row.id],
    identifiers: { set_clause: columns.join(',') },
  };
}

function insertOp(row: Row, builder: string, captureFunction: string, operationId: ExecuteOperationName, skip: readonly string[]): Operation {
  guard(row, builder, captureFunction);
  const columns = columnsOf(row, skip);
  return { operationId, params: valuesOf(row, columns), identifiers: { columns: columns.join(',') } };
}

/** Inserts the captured row again, id and all. */
export function buildTaskRowRecreateOp(row: Task): Operation {
  return insertOp(row, 'buildTaskRowRecreateOp', 'captureTaskRows/captureTaskTagRows', 'task_row_restore.recreate_tasks', ['updated_at']);
}

export function buildTaskTagRowRecreateOp(row: TaskTagRow): Operation {
  return insertOp(row, 'buildTaskTagRowRecreateOp', 'captureTaskRows/captureTaskTagRows', 'task_row_restore.recreate_task_tags', []);
}

export function buildBlockerRowRecreateOp(row: BlockerRow): Operation {
  return insertOp(row, 'buildBlockerRowRecreateOp', 'captureBlockerRows', 'task_row_restore.recreate_task_blockers', ['updated_at']);
}

export function buildBlockerCaptureRecreateOp(row: BlockerCaptureRow): Operation {
  return insertOp(
    row,
    'buildBlockerCaptureRecreateOp',
    'captureBlockerCaptureRows',
    'task_row_restore.recreate_blocker_removal_captures',
    [],
  );
}
