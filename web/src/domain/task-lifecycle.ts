/**
 * Completing, reopening and cancelling a task outside a routine; a recurring task's completion and a
 * routine item's lifecycle build on these. Every undo entry restores whole rows as they were
 * captured before the write.
 */
import { z } from 'zod';
import { captureNow, type Database, executeEach, getDatabase, LOCAL_USER_ID, mutate, type MutateResult, type Operation, type OperationPair, query, type UndoEntry } from '../data';
import { recordAction } from '../services/action-trail';
import { captureAnalyticsEvent } from '../services/analytics';
import { todayLocalDate } from '../services/clock';
import {
  buildBlockerClearOpBulk,
  cascadeBlockerOps,
  readTaskBlockers,
  restoreCascadeBlockerOps,
  type CascadeBlockerEntry,
} from './blocker-cascade';
import { readStretchThresholds, recomputeBelowFold } from './daily-planning/below-fold';
import type { StretchThresholds } from './daily-planning/stretch';
import { blockerCount, isWaiting, planNextActionUpdate, storedWaitingFor } from './next-action';
import {
  buildBlockerCaptureRecreateOp,
  buildBlockerRowRecreateOp,
  buildTaskRowRecreateOp,
  buildTaskRowRestoreOp,
  buildTaskTagRowRecreateOp,
  captureBlockerCaptureRows,
  captureBlockerRows,
  captureTaskRows,
  captureTaskTagRows,
  type BlockerRow,
} from './task-capture';
import { isTaskResolved, TASK_NOT_FOUND, type Task } from './task-record';
import type { CascadeRelationType } from './undo-store';

export const CANCEL_ROUTINE_ITEM = "Invalid state 'cancelled' for routine project (cancelled is standard-only)";

const idSchema = z.object({ id: z.string() });

async function requireCaptured(id: string): Promise<Task> {
  const row = (await captureTaskRows([id])).get(id);
  if (!row) throw new Error(TASK_NOT_FOUND);
  return row;
}

async function belowFold(row: Task, db: Database, thresholds?: StretchThresholds): Promise<OperationPair> {
  if (row.daily_position === null) return { forwardOps: [], reverseOps: [] };
  return recomputeBelowFold(db, thresholds);
}

/** The next-action updates of the tasks a completion unblocks, each counting the blockers that remain. */
export async function unblockedNextActions(entries: readonly CascadeBlockerEntry[]): Promise<OperationPair> {
  const provided = new Map<string, number>();
  for (const { row } of entries) provided.set(row.task_id, (provided.get(row.task_id) ?? 0) + 1);
  const pair: OperationPair = { forwardOps: [], reverseOps: [] };
  for (const [taskId, count] of provided) {
    const update = await planNextActionUpdate(taskId, {
      hasBlocker: (await blockerCount(taskId)) - count > 0,
      waiting: isWaiting(await storedWaitingFor(taskId)),
    });
    pair.forwardOps.push(...update.forwardOps);
    pair.reverseOps.push(...update.reverseOps);
  }
  return pair;
}

export function completionWrite(row: Task, now: string): Operation {
  return isTaskResolved(row)
    ? { operationId: 'tasks.update_tasks_3', params: [now, row.id] }
    : { operationId: 'tasks.update_tasks_2', params: [now, todayLocalDate(), row.id] };
}

/** Where a plain completion was made, as its analytics event tells it. */
export type CompletionSource = 'from_daily_list' | 'direct';

/** What a plain completion reads before it writes, none of it depending on the others. */
export interface CompletionReads {
  blockers: BlockerRow[];
  now: string;
  thresholds: StretchThresholds;
}

export async function readCompletionInputs(taskId: string): Promise<CompletionReads> {
  const db = getDatabase();
  const [blockers, now, thresholds] = await Promise.all([readTaskBlockers(taskId), captureNow(db), readStretchThresholds(db)]);
  return { blockers, now, thresholds };
}

/** Completes a task that is neither recurring nor a routine item (see task-completion for those). */
export async function completeOrdinaryTask(
  row: Task,
  source: CompletionSource,
  reads: CompletionReads,
  onWritten?: () => void,
): Promise<{ data: unknown; undoEntry: UndoEntry | null }> {
  const id = row.id;
  recordAction('completed_task');
  const cascade = cascadeBlockerOps(id, reads.blockers);
  const nextActions = await unblockedNextActions(cascade.blockerEntries);
  const result = await mutate({
    schema: idSchema,
    data: { id },
    label: `Completed ${row.title}`,
    entityType: 'task',
    entityId: id,
    toastClass: 'remove',
    async perform(_input, db) {
      const write = completionWrite(row, reads.now);
      await executeEach(db, [write]);
      onWritten?.();
      await cascade.performCascade(db);
      await executeEach(db, nextActions.forwardOps);
      const fold = await belowFold(row, db, reads.thresholds);
      return {
        result: undefined,
        reverseOps: [...cascade.reverseOps, ...nextActions.reverseOps, buildTaskRowRestoreOp(row), ...fold.reverseOps],
        forwardOps: [write, ...cascade.forwardOps, ...nextActions.forwardOps, ...fold.forwardOps],
      };
    },
  });
  void captureAnalyticsEvent('task_completed', { source });
  return result;
}

export interface ReopenResult {
  resolved: boolean;
  relationTypes: CascadeRelationType[];
  generationsResolved: number;
}

/** Every task below the given ones, deleted rows included, and the rows that name them as their chain. */
async function hardDeleteClosure(roots: readonly string[], keep: string): Promise<string[]> {
  const found = new Set<string>(roots);
  let frontier = [...roots];
  while (frontier.length > 0) {
    const children = await query<{ id: string }>('tasks.select_tasks_by_parent_ids', [LOCAL_USER_ID, ...frontier]);
    const chained = await query<{ id: string }>('task_row_restore.select_tasks_by_chain_ids', [LOCAL_USER_ID, ...frontier]);
    frontier = [];
    for (const { id } of [...children, ...chained]) {
      if (id === keep || found.has(id)) continue;
      found.add(id);
      frontier.push(id);
    }
  }
  return [...found];
}

/** Rows ordered so each comes after its parent and its chain's first task when those are among them. */
function insertionOrder(rows: readonly Task[]): Task[] {
  const byId = new Map(rows.map((row) => [row.id, row]));
  const ordered: Task[] = [];
  const placed = new Set<string>();
  const visiting = new Set<string>();
  const place = (row: Task) => {
    if (placed.has(row.id) || visiting.has(row.id)) return;
    visiting.add(row.id);
    for (const reference of [row.parent_task_id, row.chain_id]) {
      const referenced = reference !== null && reference !== row.id ? byId.get(reference) : undefined;
      if (referenced) place(referenced);
    }
    visiting.delete(row.id);
    placed.add(row.id);
    ordered.push(row);
  };
  for (const row of rows) place(row);
  return ordered;
}

interface HardDeletePlan {
  forwardOps: Operation[];
  reverseOps: Operation[];
  hasSubtask: boolean;
  hasBlocker: boolean;
}

/**
 * The move that takes a kept task out from below removed rows (one moved under its own successor,
 * say) into the place of the topmost of them, so that no row that stays names a removed parent.
 */
function moveOutOfRemoved(kept: Task, removed: ReadonlyMap<string, Task>): OperationPair {
  let topmost: Task | undefined;
  // Bounded by the rows, in case stored parents run in a circle.
  for (let above = removed.get(kept.parent_task_id ?? ''), left = removed.size; above && left > 0; left -= 1) {
    topmost = above;
    above = removed.get(above.parent_task_id ?? '');
  }
  if (!topmost) return { forwardOps: [], reverseOps: [] };
  return {
    forwardOps: [{ operationId: 'tasks.update_tasks_20', params: [topmost.parent_task_id, topmost.tree_position, kept.id] }],
    reverseOps: [{ operationId: 'tasks.update_tasks_20', params: [kept.parent_task_id, kept.tree_position, kept.id] }],
  };
}

/**
 * Removes tasks outright with everything below them and every row that refers to them, in
 * foreign-key order, with the re-creation of all of it for the undo. The kept task stays, moved out
 * first when it sits below them.
 */
async function planHardDelete(roots: readonly string[], kept: Task): Promise<HardDeletePlan> {
  const ids = await hardDeleteClosure(roots, kept.id);
  const rows = await captureTaskRows(ids);
  const moveOut = moveOutOfRemoved(kept, rows);
  const tags = await captureTaskTagRows(ids);
  const blockers = await captureBlockerRows(ids);
  const captures = await captureBlockerCaptureRows(ids);
  const distinctBlockers = new Map<string, BlockerRow>();
  for (const list of blockers.values()) for (const blocker of list) distinctBlockers.set(blocker.id, blocker);
  const rootSet = new Set(roots);
  const forwardOps: Operation[] = [
    ...moveOut.forwardOps,
    { operationId: 'task_row_restore.delete_blocker_removal_captures_by_ids', params: [...ids, ...ids, ...ids] },
    buildBlockerClearOpBulk(ids),
    { operationId: 'tasks.delete_from_task_tags_by_ids', params: ids },
    { operationId: 'tasks.delete_from_tasks_by_ids', params: ids },
  ];
  const ordered = insertionOrder([...rows.values()]);
  const reverseOps: Operation[] = [
    ...ordered.map(buildTaskRowRecreateOp),
    ...ordered.flatMap((row) => (tags.get(row.id) ?? []).map(buildTaskTagRowRecreateOp)),
    ...[...distinctBlockers.values()].map(buildBlockerRowRecreateOp),
    ...captures.map(buildBlockerCaptureRecreateOp),
    // The kept row's restore leaves where it stands alone, so it is moved back here.
    ...moveOut.reverseOps,
  ];
  return {
    forwardOps,
    reverseOps,
    hasSubtask: ids.some((id) => !rootSet.has(id) && rootSet.has(rows.get(id)?.parent_task_id ?? '')),
    hasBlocker: roots.some((id) => (blockers.get(id) ?? []).length > 0),
  };
}

/**
 * The chain's undeleted generations after this task. The chain's first task comes before all
 * others whatever its id, since ids made elsewhere or before a clock change need not sort in time.
 */
async function laterGenerations(row: Task): Promise<string[]> {
  const chainId = row.chain_id ?? row.id;
  const after = chainId === row.id ? '' : row.id;
  const rows = await query<{ id: string }>('tasks.select_tasks_8', [chainId, after]);
  return rows.map((s) => s.id).filter((id) => id !== chainId && id !== row.id);
}

/** Reopens a task that is not a routine item (see task-completion for those). */
export async function reopenOrdinaryTask(row: Task): Promise<{ data: ReopenResult; undoEntry: UndoEntry | null }> {
  const id = row.id;
  const hasRule = row.recurrence_rule !== null && row.recurrence_rule !== '';
  const successors = hasRule ? await laterGenerations(row) : [];
  const removal = successors.length > 0 ? await planHardDelete(successors, row) : null;
  const giveBack = await restoreCascadeBlockerOps(id);
  const relationTypes: CascadeRelationType[] = [];
  if (removal?.hasSubtask) relationTypes.push('subtask');
  if (removal?.hasBlocker) relationTypes.push('blocker');
  const reopen: Operation = {
    operationId: 'tasks.update_tasks_13',
    params: [hasRule ? 'recurring' : row.task_type, id, LOCAL_USER_ID],
  };
  return mutate({
    schema: idSchema,
    data: { id },
    label: 'Reopened task',
    entityType: 'task',
    entityId: id,
    toastClass: 'add',
    async perform(_input, db) {
      await giveBack.performRestore(db);
      await executeEach(db, [reopen, ...(removal?.forwardOps ?? [])]);
      return {
        result: { resolved: relationTypes.length > 0, relationTypes, generationsResolved: successors.length },
        reverseOps: [...(removal?.reverseOps ?? []), ...giveBack.reverseOps, buildTaskRowRestoreOp(row)],
        forwardOps: [...giveBack.forwardOps, reopen, ...(removal?.forwardOps ?? [])],
      };
    },
  });
}

export async function cancelTask(id: string): Promise<MutateResult<undefined>> {
  const row = await requireCaptured(id);
  // A routine item keeps its lifecycle in routine_task_state, and "cancelled" is not one of its states.
  if (row.routine_task_state !== null) throw new Error(CANCEL_ROUTINE_ITEM);
  return mutate({
    schema: idSchema,
    data: { id },
    label: `Cancelled ${row.title}`,
    entityType: 'task',
    entityId: id,
    toastClass: 'remove',
    async perform(_input, db) {
      const write: Operation = isTaskResolved(row)
        ? { operationId: 'tasks.update_tasks_6', params: [id] }
        : { operationId: 'tasks.update_tasks_5', params: [todayLocalDate(), id] };
      await executeEach(db, [write]);
      const fold = await belowFold(row, db);
      return {
        result: undefined,
        reverseOps: [buildTaskRowRestoreOp(row), ...fold.reverseOps],
        forwardOps: [write, ...fold.forwardOps],
      };
    },
  });
}
