/** A parent's completion, reopening or cancelling carried to its live subtasks, offered after its own change. */
import { captureNow, executeEach, getDatabase, type Operation, type OperationPair, query } from '../data';
import { todayLocalDate } from '../services/clock';
import { captureCascadeBlockerOps, restoreCascadeBlockerOps } from './blocker-cascade';
import { buildTaskRowRestoreOp, captureTaskRows } from './task-capture';
import { completionWrite } from './task-lifecycle';
import { isTaskResolved, type Task } from './task-record';

async function capturedDescendants(parentId: string): Promise<Task[]> {
  const ids = (await query<{ id: string }>('tasks.select_tasks_descendant_ids', [parentId])).map((row) => row.id);
  const rows = await captureTaskRows(ids);
  // Routine items have no standard lifecycle to cascade into.
  return ids.map((id) => rows.get(id)).filter((row): row is Task => row !== undefined && row.routine_task_state === null);
}

export async function applyCascadeCompleteToDescendants(parentId: string): Promise<OperationPair> {
  const db = getDatabase();
  const descendants = await capturedDescendants(parentId);
  const now = await captureNow(db);
  const pair: OperationPair = { forwardOps: [], reverseOps: [] };
  for (const row of descendants) {
    const cascade = await captureCascadeBlockerOps(row.id);
    const write = completionWrite(row, now);
    await executeEach(db, [write]);
    await cascade.performCascade(db);
    pair.forwardOps.push(write, ...cascade.forwardOps);
    pair.reverseOps.push(...cascade.reverseOps, buildTaskRowRestoreOp(row));
  }
  return pair;
}

export async function applyCascadeUncompleteToDescendants(parentId: string): Promise<OperationPair> {
  const db = getDatabase();
  const descendants = await capturedDescendants(parentId);
  const pair: OperationPair = { forwardOps: [], reverseOps: [] };
  for (const row of descendants) {
    const giveBack = await restoreCascadeBlockerOps(row.id);
    const write: Operation = { operationId: 'tasks.update_tasks_4', params: [row.id] };
    await giveBack.performRestore(db);
    await executeEach(db, [write]);
    pair.forwardOps.push(...giveBack.forwardOps, write);
    pair.reverseOps.push(...giveBack.reverseOps, buildTaskRowRestoreOp(row));
  }
  return pair;
}

export async function applyCascadeCancelToDescendants(parentId: string): Promise<OperationPair> {
  const db = getDatabase();
  const descendants = await capturedDescendants(parentId);
  const pair: OperationPair = { forwardOps: [], reverseOps: [] };
  for (const row of descendants) {
    const write: Operation = isTaskResolved(row)
      ? { operationId: 'tasks.update_tasks_6', params: [row.id] }
      : { operationId: 'tasks.update_tasks_5', params: [todayLocalDate(), row.id] };
    await executeEach(db, [write]);
    pair.forwardOps.push(write);
    pair.reverseOps.push(buildTaskRowRestoreOp(row));
  }
  return pair;
}
