/** The end of a routine's cycle: outcomes logged, items back to pending, the leader dated anew. */
import { captureAnalyticsEvent } from '../../services/analytics';
import { getNow } from '../../services/clock';
import { batch, captureNow, LOCAL_USER_ID, uuidv7, type Database, type Operation, type UndoEntry } from '../../data';
import { computeRoutineSpawnDate, safeParseRule } from '../recurrence';
import { buildTaskRowRestoreOp } from '../task-capture';
import { isTaskResolved } from '../task-record';
import { ensureRoutineChainNextActionInvariant } from './invariant';
import { captureRoutineItems } from './resolve';

const REDUCED_MOTION = '(prefers-reduced-motion: reduce)';
const WRAP_DELAY_MS = 500;

async function replay(db: Database, ops: readonly Operation[]): Promise<void> {
  for (const op of ops) await db.execute(op.operationId, op.params, op.identifiers);
}

/**
 * Wraps a routine whose items are all resolved. Afterwards the chain's pointer invariant runs,
 * so a leader that got no new date still holds the pointer and the routine does not stall.
 */
export async function wrapRoutineCycle(projectId: string): Promise<{ data: undefined; undoEntry: UndoEntry | null }> {
  const items = await captureRoutineItems(projectId);
  if (items.length === 0 || !items.every((item) => isTaskResolved(item))) return { data: undefined, undoEntry: null };
  const leader = items.find((item) => item.parent_task_id === null) ?? (items[0] as (typeof items)[number]);
  const rule = safeParseRule(leader.recurrence_rule);
  const now = getNow();
  const spawnDate = rule ? computeRoutineSpawnDate(rule, now, now, false) : null;
  const dateColumn = leader.due_date !== null ? 'due_date' : 'planned_date';

  const result = await batch({
    label: `${leader.title} cycle wrapped`,
    entityType: 'project',
    entityId: projectId,
    toastClass: 'edit',
    async perform(db) {
      const forwardOps: Operation[] = [];
      const reverseOps: Operation[] = [];
      const run = async (op: Operation, reverse?: Operation) => {
        if (reverse) reverseOps.push(reverse);
        await db.execute(op.operationId, op.params, op.identifiers);
        forwardOps.push(op);
      };
      try {
        const time = await captureNow(db);
        const runId = uuidv7();
        reverseOps.push({ operationId: 'routine_run_entries.delete_from_routine_run_entries', params: [projectId, runId] });
        for (const item of items) {
          await run({
            operationId: 'routine_run_entries.insert_into_routine_run_entries',
            params: [uuidv7(), LOCAL_USER_ID, projectId, runId, item.id, item.routine_task_state, item.resolved_date, time],
          });
        }
        for (const item of items) {
          await run({ operationId: 'recurrence.update_tasks_wrap_reset', params: [item.id] }, buildTaskRowRestoreOp(item));
        }
        if (spawnDate !== null) {
          await run({ operationId: 'recurrence.update_tasks_wrap_date', params: [spawnDate, leader.id], identifiers: { date_column: dateColumn } });
        }
      } catch (error) {
        await replay(db, reverseOps);
        throw error;
      }
      return { result: undefined, forwardOps, reverseOps };
    },
  });
  await ensureRoutineChainNextActionInvariant(leader.chain_id ?? leader.id);
  return result;
}

export interface ScheduleWrapOptions {
  delayMs?: number;
  pushUndo: (entry: UndoEntry) => void;
  triggerRefresh: () => void;
}

function prefersReducedMotion(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' && window.matchMedia(REDUCED_MOTION).matches;
}

/** Wraps the routine after a short pause, so the last resolution can be seen first. */
export async function scheduleRoutineWrap(projectId: string, options: ScheduleWrapOptions): Promise<void> {
  const delay = options.delayMs ?? (prefersReducedMotion() ? 0 : WRAP_DELAY_MS);
  await new Promise((resolve) => setTimeout(resolve, delay));
  const { undoEntry } = await wrapRoutineCycle(projectId);
  if (undoEntry) {
    options.pushUndo(undoEntry);
    void captureAnalyticsEvent('routine_cycle_wrapped');
  }
  options.triggerRefresh();
}
