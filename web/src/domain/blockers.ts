/**
 * What holds a task up: blockers (another task or a reason in words) and waiting for someone,
 * and the next-action flag that follows them unless the user set it by hand.
 */
import { z } from 'zod';
import { LOCAL_USER_ID, mutate, query, uuidv7, type Database, type MutateResult, type Operation, type Schema, type UndoEntry } from '../data';
import { blockerCount, isWaiting, planNextActionUpdate, storedWaitingFor } from './next-action';
import { ensureRoutineChainNextActionInvariant } from './routines/invariant';
import { reindexTaskFromBlockerWrite } from './search';
import type { BlockerRow } from './task-capture';
import { updateTask } from './task-editing';

export type { BlockerRow } from './task-capture';

export const SELF_BLOCK = 'A task cannot block itself';
export const CIRCULAR_BLOCK = 'This would create a circular dependency — this task is already blocking that one';
export const BLOCKER_NOT_FOUND = 'Blocker not found';
export const DELETED_TASK_TITLE = '(deleted task)';

export type BlockerWithTitle = BlockerRow & { resolved_title?: string };

export async function hasBlockers(taskId: string): Promise<boolean> {
  const [row] = await query<{ count: number }>('tasks.select_task_blockers_2', [taskId]);
  return Number(row?.count ?? 0) > 0;
}

type BlockerCountRow = { task_id: string; count: number };

const countsByTask = (rows: readonly BlockerCountRow[]) => new Map(rows.map((row) => [row.task_id, Number(row.count)]));

/** Blocker counts of the tasks that have any. */
export async function getBlockerCountsByTaskIds(taskIds: readonly string[]): Promise<Map<string, number>> {
  if (taskIds.length === 0) return new Map();
  return countsByTask(await query<BlockerCountRow>('tasks.select_task_blockers_by_ids_2', [...taskIds]));
}

/** The blocker counts of a project's live tasks, archived ones included, read without their ids. */
export async function getBlockerCountsForProject(projectId: string): Promise<Map<string, number>> {
  return countsByTask(await query<BlockerCountRow>('tasks.select_project_blocker_counts', [projectId, LOCAL_USER_ID]));
}

export async function getBlockersForTask(taskId: string): Promise<BlockerWithTitle[]> {
  const rows = await query<BlockerRow & { resolved_title: string | null }>('tasks.select_task_blockers_3', [taskId]);
  return rows.map(({ resolved_title, ...row }) =>
    row.blocker_type === 'task' ? { ...row, resolved_title: resolved_title ?? DELETED_TASK_TITLE } : row,
  );
}

/** Every task the given task blocks, directly or through a chain of task blockers. */
export async function getCircularBlockerIds(taskId: string): Promise<Set<string>> {
  const rows = await query<{ id: string }>('tasks.select_task_blockers_chain', [taskId]);
  return new Set(rows.map((row) => row.id));
}

async function readBlocker(blockerId: string): Promise<BlockerRow | null> {
  const [row] = await query<BlockerRow>('tasks.select_task_blockers_5', [blockerId]);
  return row ?? null;
}

const touch = (taskId: string): Operation => ({ operationId: 'tasks.update_tasks', params: [taskId] });

/** The insert that puts a blocker row back exactly as it was, creation time and owner included. */
function reinsert(row: BlockerRow): Operation {
  return {
    operationId: 'tasks.insert_into_task_blockers',
    params: [row.id, row.task_id, row.user_id, row.blocker_type, row.blocker_task_id, row.blocker_text, row.created_at],
  };
}

/**
 * Inserts a new blocker and returns the operations of its entry. The redo re-inserts the row as
 * it was made, so its creation time stays the same across undo and redo.
 */
async function insertBlocker(db: Database, insert: Operation, blockedId: string, waitingFor: string | null) {
  const nextAction = await planNextActionUpdate(blockedId, { hasBlocker: true, waiting: isWaiting(waitingFor) });
  const id = String(insert.params[0]);
  await db.execute(insert.operationId, insert.params);
  const [made] = await db.select<BlockerRow>('tasks.select_task_blockers_5', [id]);
  await db.execute('tasks.update_tasks', [blockedId]);
  for (const op of nextAction.forwardOps) await db.execute(op.operationId, op.params);
  return {
    result: made as BlockerRow,
    reverseOps: [...nextAction.reverseOps, { operationId: 'tasks.delete_from_task_blockers', params: [id] } satisfies Operation, touch(blockedId)],
    forwardOps: [reinsert(made as BlockerRow), touch(blockedId), ...nextAction.forwardOps],
  };
}

async function addBlocker<I extends { id: string; taskId: string }>(
  schema: Schema<I>,
  data: I,
  label: string,
  insertOf: (input: I) => Operation,
): Promise<MutateResult<BlockerRow>> {
  const waitingFor = await storedWaitingFor(data.taskId);
  return mutate({
    schema,
    data,
    label,
    entityType: 'task',
    entityId: data.taskId,
    toastClass: 'add',
    perform: (input, db) => insertBlocker(db, insertOf(input), input.taskId, waitingFor),
  });
}

export async function addTaskBlocker(taskId: string, blockerTaskId: string): Promise<MutateResult<BlockerRow>> {
  if (taskId === blockerTaskId) throw new Error(SELF_BLOCK);
  if ((await getCircularBlockerIds(taskId)).has(blockerTaskId)) throw new Error(CIRCULAR_BLOCK);
  return addBlocker(
    z.object({ id: z.string(), taskId: z.string(), blockerTaskId: z.string() }),
    { id: uuidv7(), taskId, blockerTaskId },
    'Added task blocker',
    (input) => ({ operationId: 'tasks.insert_into_task_blockers_2', params: [input.id, input.taskId, input.blockerTaskId] }),
  );
}

const blockerText = z.string().max(500);

export async function addTextBlocker(taskId: string, text: string): Promise<MutateResult<BlockerRow>> {
  const result = await addBlocker(
    z.object({ id: z.string(), taskId: z.string(), text: blockerText }),
    { id: uuidv7(), taskId, text },
    'Added text blocker',
    (input) => ({ operationId: 'tasks.insert_into_task_blockers_3', params: [input.id, input.taskId, input.text] }),
  );
  // Background upkeep: the search index is rebuilt whole at the next start.
  await reindexTaskFromBlockerWrite(taskId).catch(() => {});
  return result;
}

export async function updateTextBlocker(blockerId: string, text: string): Promise<MutateResult<undefined>> {
  const row = await readBlocker(blockerId);
  if (!row) throw new Error(BLOCKER_NOT_FOUND);
  const result = await mutate({
    schema: z.object({ blockerId: z.string(), text: blockerText }),
    data: { blockerId, text },
    label: 'Updated blocker',
    entityType: 'task',
    entityId: row.task_id,
    toastClass: 'edit',
    async perform(input, db) {
      const forwardOps: Operation[] = [
        { operationId: 'tasks.update_task_blockers', params: [input.text, input.blockerId] },
        touch(row.task_id),
      ];
      for (const op of forwardOps) await db.execute(op.operationId, op.params);
      return {
        result: undefined,
        reverseOps: [{ operationId: 'tasks.update_task_blockers', params: [row.blocker_text, input.blockerId] }, touch(row.task_id)],
        forwardOps,
      };
    },
  });
  // Background upkeep: the search index is rebuilt whole at the next start.
  await reindexTaskFromBlockerWrite(row.task_id).catch(() => {});
  return result;
}

export async function removeBlocker(blockerId: string): Promise<MutateResult<undefined>> {
  const row = await readBlocker(blockerId);
  if (!row) throw new Error(BLOCKER_NOT_FOUND);
  const nextAction = await planNextActionUpdate(row.task_id, {
    hasBlocker: (await blockerCount(row.task_id)) - 1 > 0,
    waiting: isWaiting(await storedWaitingFor(row.task_id)),
  });
  const result = await mutate({
    schema: z.object({ blockerId: z.string() }),
    data: { blockerId },
    label: 'Removed blocker',
    entityType: 'task',
    entityId: row.task_id,
    toastClass: 'remove',
    async perform(input, db) {
      const forwardOps: Operation[] = [
        { operationId: 'tasks.delete_from_task_blockers', params: [input.blockerId] },
        touch(row.task_id),
        ...nextAction.forwardOps,
      ];
      for (const op of forwardOps) await db.execute(op.operationId, op.params);
      return { result: undefined, reverseOps: [...nextAction.reverseOps, reinsert(row), touch(row.task_id)], forwardOps };
    },
  });
  // Background upkeep: the search index is rebuilt whole at the next start.
  if (row.blocker_type === 'text') await reindexTaskFromBlockerWrite(row.task_id).catch(() => {});
  return result;
}

export async function removeTaskBlocker(taskId: string, blockerTaskId: string): Promise<MutateResult<undefined> | null> {
  const [row] = await query<{ id: string }>('tasks.select_task_blockers_4', [taskId, blockerTaskId]);
  return row ? removeBlocker(row.id) : null;
}

type UpdateResult = { data: undefined; undoEntry: UndoEntry | null };

/** Sets what the task waits for; the next-action flag follows in the same undo entry. */
export async function setWaitingFor(taskId: string, text: string | null): Promise<UpdateResult> {
  const update = await planNextActionUpdate(taskId, {
    hasBlocker: (await blockerCount(taskId)) > 0,
    waiting: isWaiting(text),
  });
  // The edit re-indexes the task's search text, which holds the waiting-for text.
  return updateTask(taskId, update.wanted === null ? { waiting_for: text } : { waiting_for: text, is_next_action: update.wanted });
}

export function clearWaitingFor(taskId: string): Promise<UpdateResult> {
  return setWaitingFor(taskId, null);
}

export function setBreakdown(taskId: string, flag: boolean | number): Promise<UpdateResult> {
  return updateTask(taskId, { needs_breakdown: flag ? 1 : 0 });
}

export async function setNextAction(
  taskId: string,
  flag: boolean | number,
  initiatedBy: 'user' | 'system' = 'user',
): Promise<UpdateResult> {
  const result = await updateTask(taskId, { is_next_action: flag ? 1 : 0, next_action_set_by: initiatedBy });
  const [row] = await query<{ chain_id: string | null }>('tasks.select_tasks_12', [taskId]);
  if (row?.chain_id) await ensureRoutineChainNextActionInvariant(row.chain_id);
  return result;
}
