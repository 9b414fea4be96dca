/**
 * The blockers a completed task takes away from the tasks it blocked, kept as captures, and gives
 * back when it is reopened.
 */
import { type Database, executeEach, type Operation, query, uuidv7 } from '../data';
import { nowIso } from '../services/clock';
import type { BlockerCaptureRow, BlockerRow } from './task-capture';

export interface CascadeBlockerEntry {
  row: BlockerRow;
  captureId: string;
}

export interface CascadeBlockerOps {
  blockerEntries: CascadeBlockerEntry[];
  performCascade: (db: Database) => Promise<void>;
  reverseOps: Operation[];
  forwardOps: Operation[];
}

export function readTaskBlockers(taskId: string): Promise<BlockerRow[]> {
  return query<BlockerRow>('tasks.select_task_blockers', [taskId]);
}

export async function captureCascadeBlockerOps(taskId: string): Promise<CascadeBlockerOps> {
  return cascadeBlockerOps(taskId, await readTaskBlockers(taskId));
}

/** The removal of the blockers `taskId` holds, with their captures for the reopen. */
export function cascadeBlockerOps(taskId: string, rows: readonly BlockerRow[]): CascadeBlockerOps {
  const removedAt = nowIso();
  const blockerEntries = rows.map((row) => ({ row, captureId: uuidv7() }));
  const forwardOps: Operation[] = [];
  const reverseOps: Operation[] = [];
  for (const { row, captureId } of blockerEntries) {
    const touch: Operation = { operationId: 'tasks.update_tasks', params: [row.task_id] };
    forwardOps.push(
      { operationId: 'tasks.delete_from_task_blockers', params: [row.id] },
      touch,
      {
        operationId: 'tasks.insert_into_blocker_removal_captures',
        params: [
          captureId,
          taskId,
          row.id,
          row.task_id,
          row.user_id,
          row.blocker_type,
          row.blocker_task_id,
          row.blocker_text,
          row.created_at,
          removedAt,
        ],
      },
    );
    reverseOps.push(
      {
        operationId: 'tasks.insert_into_task_blockers',
        params: [row.id, row.task_id, row.user_id, row.blocker_type, row.blocker_task_id, row.blocker_text, row.created_at],
      },
      touch,
      { operationId: 'tasks.delete_from_blocker_removal_captures', params: [captureId] },
    );
  }
  return { blockerEntries, performCascade: (db) => executeEach(db, forwardOps), reverseOps, forwardOps };
}

const sameValue = (a: unknown, b: unknown) => (a ?? null) === (b ?? null);

export async function restoreCascadeBlockerOps(taskId: string): Promise<{
  performRestore: (db: Database) => Promise<void>;
  reverseOps: Operation[];
  forwardOps: Operation[];
}> {
  const captures = await query<BlockerCaptureRow>('tasks.select_blocker_removal_captures', [taskId]);
  const blocked = [...new Set(captures.map((capture) => capture.task_id))];
  const current =
    blocked.length > 0
      ? await query<Pick<BlockerRow, 'task_id' | 'blocker_type' | 'blocker_task_id' | 'blocker_text'>>(
          'tasks.select_task_blockers_by_ids',
          blocked,
        )
      : [];
  const restoredAt = nowIso();
  const forwardOps: Operation[] = [];
  const reverseOps: Operation[] = [];
  for (const capture of captures) {
    const duplicate = current.some(
      (blocker) =>
        blocker.task_id === capture.task_id &&
        blocker.blocker_type === capture.blocker_type &&
        sameValue(blocker.blocker_task_id, capture.blocker_task_id) &&
        sameValue(blocker.blocker_text, capture.blocker_text),
    );
    const touch: Operation = { operationId: 'tasks.update_tasks', params: [capture.task_id] };
    if (!duplicate) {
      forwardOps.push(
        {
          operationId: 'tasks.insert_into_task_blockers',
          params: [
            capture.original_blocker_id,
            capture.task_id,
            capture.user_id,
            capture.blocker_type,
            capture.blocker_task_id,
            capture.blocker_text,
            capture.created_at,
          ],
        },
        touch,
      );
      reverseOps.push({ operationId: 'tasks.delete_from_task_blockers', params: [capture.original_blocker_id] }, touch);
    }
    forwardOps.push({ operationId: 'tasks.update_blocker_removal_captures', params: [restoredAt, capture.id] });
    reverseOps.push({ operationId: 'tasks.update_blocker_removal_captures_2', params: [capture.id] });
  }
  return { performRestore: (db) => executeEach(db, forwardOps), reverseOps, forwardOps };
}

export function buildBlockerClearOp(taskId: string): Operation {
  return { operationId: 'tasks.delete_from_task_blockers_2', params: [taskId, taskId] };
}

export function buildBlockerClearOpBulk(ids: readonly string[]): Operation {
  return { operationId: 'tasks.delete_from_task_blockers_by_ids', params: [...ids, ...ids] };
}
