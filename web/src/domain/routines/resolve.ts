/** Resolving, reopening and bulk-resolving routine items, and marking the ones whose day passed. */
import { z } from 'zod';
import { recordAction } from '../../services/action-trail';
import { getNow } from '../../services/clock';
import { batch, captureNow, LOCAL_USER_ID, mutate, query, type MutateResult, type Operation, type UndoEntry } from '../../data';
import { localDateText } from '../calendar';
import { restoreCascadeBlockerOps } from '../blocker-cascade';
import { buildTaskRowRestoreOp, captureTaskRows } from '../task-capture';
import { isTaskResolved, TASK_NOT_FOUND, type RoutineTaskState, type Task } from '../task-record';
import { mintDailyInsertionPosition } from '../task-tree';
import { getTasksForDailyView } from '../task-reads';
import { getRoutineChain, isCycleComplete, planChainAdvance, type ChainAdvancePlan } from './chain';
import { recordMissed } from './missed';

export const NOT_A_ROUTINE_ITEM = 'reopenRoutineItem: task is not a routine item';

export type RoutineOutcome = 'completed' | 'skipped' | 'forgot';
type ResolvedState = Exclude<RoutineTaskState, 'pending' | 'missed'>;

const idSchema = z.object({ id: z.string() });

function stateFor(outcome: RoutineOutcome): ResolvedState {
  return outcome === 'completed' ? 'done' : outcome;
}

async function capturedRow(id: string): Promise<Task | undefined> {
  return (await captureTaskRows([id])).get(id);
}

/** The successor's write and its reverse, by its daily-position decision. */
async function successorOps(
  successor: NonNullable<ChainAdvancePlan['successor']>,
): Promise<{ forward: Operation; reverse: Operation }> {
  const { row, day, decision } = successor;
  const dateColumn = row.due_date !== null ? 'due_date' : 'planned_date';
  const columns = ['is_next_action', dateColumn];
  const values: (string | number | null)[] = [1, day];
  const oldValues: (string | number | null)[] = [row.is_next_action, row.due_date ?? row.planned_date ?? null];
  if (decision.kind === 'inherit' || decision.kind === 'none') {
    columns.push('daily_position');
    values.push(decision.kind === 'inherit' ? decision.position : null);
    oldValues.push(row.daily_position);
  } else if (decision.kind === 'allocate') {
    const minted = mintDailyInsertionPosition(await getTasksForDailyView(), row.project_id);
    columns.push('daily_position', 'is_below_fold');
    values.push(minted.position, minted.isBelowFold);
    oldValues.push(row.daily_position, row.is_below_fold);
  }
  const identifiers = { set_clause: columns.join(',') };
  return {
    forward: { operationId: 'recurrence.update_tasks_advance', params: [...values, row.id], identifiers },
    reverse: { operationId: 'recurrence.update_tasks_advance', params: [...oldValues, row.id], identifiers },
  };
}

export interface AdvanceResult extends MutateResult<undefined> {
  placedSuccessor: { id: string; title: string } | null;
  wrapNeeded?: { projectId: string };
}

/** Resolves a routine item; when it held the pointer, the pointer moves on and passed items are missed. */
export async function advanceRoutineChain(id: string, outcome: RoutineOutcome = 'completed'): Promise<AdvanceResult> {
  const row = await capturedRow(id);
  if (!row) throw new Error(TASK_NOT_FOUND);
  const state = stateFor(outcome);
  recordAction(state === 'done' ? 'completed_task' : `${state}_task`);
  const chain = await getRoutineChain(row.project_id);
  const now = getNow();
  const heldPointer = row.is_next_action === 1;
  const plan = heldPointer ? planChainAdvance(chain, id, now) : null;
  const resolvedIds = new Set([id, ...(plan?.missed ?? []).map((item) => item.id)]);
  const cycleComplete = isCycleComplete(chain, resolvedIds);
  const successor = plan?.successor ?? null;

  const { undoEntry } = await mutate({
    schema: idSchema,
    data: { id },
    label: `Resolved ${row.title}`,
    entityType: 'task',
    entityId: id,
    toastClass: 'remove',
    async perform(_input, db) {
      const time = await captureNow(db);
      const columns: string[] = ['routine_task_state', 'completion_logged_at'];
      const values: (string | number | null)[] = [state, time];
      if (!isTaskResolved(row)) {
        columns.push('resolved_date');
        values.push(localDateText(now));
      }
      columns.push('daily_position');
      values.push(null);
      if (heldPointer) {
        columns.push('is_next_action');
        values.push(0);
      }
      const resolve: Operation = {
        operationId: 'recurrence.update_tasks_trigger_resolve',
        params: [...values, id],
        identifiers: { set_clause: columns.join(',') },
      };
      await db.execute(resolve.operationId, resolve.params, resolve.identifiers);
      const forwardOps: Operation[] = [resolve];
      const reverseOps: Operation[] = [buildTaskRowRestoreOp(row)];
      if (plan) {
        const missed = await recordMissed(db, plan.missed);
        forwardOps.push(...missed.forwardOps);
        reverseOps.push(...missed.reverseOps);
      }
      if (successor) {
        const ops = await successorOps(successor);
        await db.execute(ops.forward.operationId, ops.forward.params, ops.forward.identifiers);
        forwardOps.push(ops.forward);
        reverseOps.push(ops.reverse);
      }
      return { result: undefined, forwardOps, reverseOps };
    },
  });

  const placed = successor && (successor.decision.kind === 'inherit' || successor.decision.kind === 'allocate');
  return {
    data: undefined,
    undoEntry,
    placedSuccessor: placed ? { id: successor.row.id, title: successor.row.title } : null,
    ...(cycleComplete ? { wrapNeeded: { projectId: row.project_id } } : {}),
  };
}

/** Puts a routine item back to pending; the pointer goes to the first open item from the start. */
export async function reopenRoutineItem(id: string): Promise<{ data: undefined; undoEntry: UndoEntry | null }> {
  const row = await capturedRow(id);
  if (!row) return { data: undefined, undoEntry: null };
  if (row.task_type !== 'recurring' && row.routine_task_state === null) throw new Error(NOT_A_ROUTINE_ITEM);
  const chain = await getRoutineChain(row.project_id);
  const holder = chain.find((item) => item.id === id || !isTaskResolved(item));
  const disagreeing = chain
    .filter((item) => item.id !== id)
    .filter((item) => (item === holder ? item.is_next_action !== 1 : item.is_next_action !== 0))
    .map((item) => item.id);
  const captured = await captureTaskRows(disagreeing);
  const giveBack = await restoreCascadeBlockerOps(id);
  const holderId = holder?.id;

  return mutate({
    schema: idSchema,
    data: { id },
    label: 'Reopened routine item',
    entityType: 'task',
    entityId: id,
    toastClass: 'add',
    async perform(_input, db) {
      await giveBack.performRestore(db);
      const reopen: Operation = {
        operationId: 'recurrence.update_tasks_reopen',
        params: [holderId === id ? 1 : 0, id, LOCAL_USER_ID],
      };
      await db.execute(reopen.operationId, reopen.params);
      const pointerOps: Operation[] = [];
      for (const otherId of disagreeing) {
        const op: Operation = { operationId: 'recurrence.update_tasks_pointer', params: [otherId === holderId ? 1 : 0, otherId, LOCAL_USER_ID] };
        await db.execute(op.operationId, op.params);
        pointerOps.push(op);
      }
      const restores = disagreeing.flatMap((otherId) => {
        const was = captured.get(otherId);
        return was ? [buildTaskRowRestoreOp(was)] : [];
      });
      return {
        result: undefined,
        forwardOps: [...giveBack.forwardOps, reopen, ...pointerOps],
        reverseOps: [...giveBack.reverseOps, buildTaskRowRestoreOp(row), ...restores],
      };
    },
  });
}

/** The routine's recurring items as captured rows, in tree order. */
export async function captureRoutineItems(projectId: string): Promise<Task[]> {
  const ids = (await query<{ id: string }>('recurrence.select_tasks', [projectId])).map((row) => row.id);
  const captured = await captureTaskRows(ids);
  return ids.flatMap((itemId) => {
    const row = captured.get(itemId);
    return row ? [row] : [];
  });
}

export interface BulkResolveResult {
  undoEntry: UndoEntry | null;
  resolvedCount: number;
  wrapNeeded?: { projectId: string };
}

export async function bulkResolveRoutine(projectId: string, outcome: RoutineOutcome): Promise<BulkResolveResult> {
  const state = stateFor(outcome);
  const pending = (await captureRoutineItems(projectId)).filter((item) => item.routine_task_state === 'pending');
  if (pending.length === 0) return { undoEntry: null, resolvedCount: 0 };
  const count = pending.length;
  const { undoEntry } = await batch({
    label: `Marked ${count} ${count === 1 ? 'item' : 'items'} as ${state}`,
    entityType: 'project',
    entityId: projectId,
    toastClass: 'remove',
    async perform(db) {
      const time = await captureNow(db);
      const today = localDateText(getNow());
      const forwardOps: Operation[] = [];
      for (const item of pending) {
        const op: Operation = { operationId: 'recurrence.update_tasks_bulk_resolve', params: [state, time, today, item.id] };
        await db.execute(op.operationId, op.params);
        forwardOps.push(op);
      }
      return { result: undefined, forwardOps, reverseOps: pending.map((item) => buildTaskRowRestoreOp(item)) };
    },
  });
  return { undoEntry, resolvedCount: count, wrapNeeded: { projectId } };
}

