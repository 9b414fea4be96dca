import type { Database, Operation, OperationPair } from '../../data';
import { getNow } from '../../services/clock';
import { localDateText } from '../calendar';
import { buildTaskRowRestoreOp, captureTaskRows } from '../task-capture';
import { isTaskResolved, type Task } from '../task-record';

/** Marks the rows missed; their captured rows come back on undo. */
export async function recordMissed(db: Database, rows: readonly Pick<Task, 'id'>[]): Promise<OperationPair> {
  const captured = await captureTaskRows(rows.map((row) => row.id));
  const today = localDateText(getNow());
  const forwardOps: Operation[] = [];
  const reverseOps: Operation[] = [];
  for (const row of rows) {
    const was = captured.get(row.id);
    if (!was) continue;
    const op: Operation = isTaskResolved(was)
      ? { operationId: 'recurrence.update_tasks_missed_resolved', params: [was.id] }
      : { operationId: 'recurrence.update_tasks_missed_unresolved', params: [today, was.id] };
    await db.execute(op.operationId, op.params);
    forwardOps.push(op);
    reverseOps.push(buildTaskRowRestoreOp(was));
  }
  return { forwardOps, reverseOps };
}
