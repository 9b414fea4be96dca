/** The below-fold flags of today's list, kept in step with the stretch cut-off. */
import { LOCAL_USER_ID, type Database, type Operation, type OperationPair } from '../../data';
import { isTaskResolved, type VisibleTask } from '../task-record';
import { computeStretchCutoff, DEFAULT_STRETCH_THRESHOLDS, type StretchThresholds } from './stretch';

export async function readStretchThresholds(db: Pick<Database, 'select'>): Promise<StretchThresholds> {
  const rows = await db.select<Partial<StretchThresholds>>('planning.select_user_preferences');
  const row = rows[0];
  if (!row) return DEFAULT_STRETCH_THRESHOLDS;
  return {
    stretch_count_threshold: row.stretch_count_threshold ?? DEFAULT_STRETCH_THRESHOLDS.stretch_count_threshold,
    stretch_time_threshold: row.stretch_time_threshold ?? DEFAULT_STRETCH_THRESHOLDS.stretch_time_threshold,
  };
}

/** Today's list without the items already resolved, in list order. */
export async function readOpenDailyList(db: Pick<Database, 'select'>): Promise<VisibleTask[]> {
  const rows = await db.select<VisibleTask>('routine_helpers.select_tasks', [LOCAL_USER_ID]);
  return rows.filter((row) => !isTaskResolved(row));
}

const BELOW_FOLD_WRITE = 'planning.update_tasks';

export function belowFoldOp(taskId: string, flag: number): Operation {
  return { operationId: BELOW_FOLD_WRITE, params: [flag, taskId] };
}

/** The below-fold flags that `ops` write, by task id: what a list shows once they have run. */
export function belowFoldFlagsWritten(ops: readonly Operation[]): Map<string, number> {
  const flags = new Map<string, number>();
  for (const op of ops) {
    const [flag, taskId] = op.params ?? [];
    if (op.operationId === BELOW_FOLD_WRITE && typeof taskId === 'string' && (flag === 0 || flag === 1)) flags.set(taskId, flag);
  }
  return flags;
}

/**
 * Writes the flags that change; the reverse operations write the old ones back. Thresholds read
 * beforehand spare the write a round.
 */
export async function recomputeBelowFold(db: Database, known?: StretchThresholds): Promise<OperationPair> {
  const thresholds = known ?? (await readStretchThresholds(db));
  const list = await readOpenDailyList(db);
  const cutoff = computeStretchCutoff(list, thresholds);
  const forwardOps: Operation[] = [];
  const reverseOps: Operation[] = [];
  for (const [index, row] of list.entries()) {
    const flag = index >= cutoff ? 1 : 0;
    if (row.is_below_fold === flag) continue;
    const op = belowFoldOp(row.id, flag);
    await db.execute(op.operationId, op.params);
    forwardOps.push(op);
    reverseOps.push(belowFoldOp(row.id, row.is_below_fold));
  }
  return { forwardOps, reverseOps };
}
