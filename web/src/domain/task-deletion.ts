/**
 * Deleting a task with its live subtree, or alone. A routine leader's first child takes its place,
 * and a deleted pointer is handed on to the successor.
 */
import { batch, captureNow, executeEach, LOCAL_USER_ID, type Operation, type OperationPair, query, type UndoEntry } from '../data';
import { recordAction } from '../services/action-trail';
import { getNow } from '../services/clock';
import { getRoutineChain, planChainAdvance, type DailyPositionDecision } from './routines/chain';
import { ensureRoutineChainNextActionInvariant } from './routines/invariant';
import { recordMissed } from './routines/missed';
import { applyUnstallTransition } from './routines/unstall';
import { removeTaskIndex } from './search';
import { mintDailyInsertionPosition } from './task-positions';
import { getTasksForDailyView } from './task-reads';
import { isTaskResolved, TASK_NOT_FOUND, type Task } from './task-record';

export interface DeleteResult {
  undoEntry: UndoEntry;
  placedSuccessor: { id: string; title: string } | null;
  wrapNeeded?: { projectId: string };
}

type ChildRow = Pick<Task, 'id' | 'parent_task_id' | 'recurrence_rule' | 'tree_position'>;

async function projectTypeOf(projectId: string): Promise<string> {
  const [row] = await query<{ project_type: string | null }>('tasks.select_projects', [projectId]);
  return row?.project_type ?? 'standard';
}

const DAILY_CLAUSES = {
  inherit: ', daily_position = ?',
  none: ', daily_position = NULL',
  allocate: ', daily_position = ?, is_below_fold = ?',
  keep: '',
} as const;

/** The write that hands the pointer to the routine's successor, and the one that takes it back. */
function successorWrite(
  successor: Task,
  day: string,
  decision: DailyPositionDecision,
  allocated: { position: string; isBelowFold: number } | null,
): { forward: Operation; reverse: Operation } {
  const column = successor.due_date ? 'due_date' : 'planned_date';
  const kind = decision.kind;
  const newDaily =
    kind === 'inherit' ? [decision.position] : kind === 'allocate' && allocated ? [allocated.position, allocated.isBelowFold] : [];
  const oldDaily =
    kind === 'keep' ? [] : kind === 'allocate' ? [successor.daily_position, successor.is_below_fold] : [successor.daily_position];
  const reverseClause = kind === 'keep' ? '' : kind === 'allocate' ? DAILY_CLAUSES.allocate : DAILY_CLAUSES.inherit;
  return {
    forward: {
      operationId: 'tasks.update_tasks_18',
      params: [day, ...newDaily, successor.id],
      identifiers: { date_column: column, daily_clause: DAILY_CLAUSES[kind] },
    },
    reverse: {
      operationId: 'tasks.update_tasks_19',
      params: [successor.is_next_action, successor[column], ...oldDaily, successor.id],
      identifiers: { date_column: column, daily_clause: reverseClause },
    },
  };
}

/** The chain as it stands once a promoted child has taken the deleted leader's place. */
function chainAfterPromotion(chain: readonly Task[], leaderId: string, promoted: ChildRow, others: readonly ChildRow[], rule: string | null): Task[] {
  const moved = new Set(others.map((child) => child.id));
  return chain
    .filter((item) => item.id !== leaderId)
    .map((item) => {
      if (item.id === promoted.id) return { ...item, parent_task_id: null, recurrence_rule: rule };
      if (moved.has(item.id)) return { ...item, parent_task_id: promoted.id };
      return item;
    });
}

export async function deleteTask(id: string, withDescendants: boolean = true): Promise<DeleteResult> {
  const [row] = await query<Task>('tasks.select_tasks_7', [id, LOCAL_USER_ID]);
  if (!row) throw new Error(TASK_NOT_FOUND);
  const routineProject = (await projectTypeOf(row.project_id)) === 'routine';
  const children =
    routineProject && row.parent_task_id === null ? await query<ChildRow>('tasks.select_tasks_9', [id]) : [];
  const [promoted, ...others] = children;
  const descendantIds =
    !promoted && withDescendants !== false
      ? (await query<{ id: string }>('tasks.select_tasks_descendant_ids', [id])).map((d) => d.id)
      : [];
  const doomed = [id, ...descendantIds];
  const isRoutineItem = row.routine_task_state !== null;
  const now = getNow();
  const chain = routineProject ? await getRoutineChain(row.project_id) : [];
  const plan = isRoutineItem && row.is_next_action === 1 ? planChainAdvance(chain, id, now) : null;
  const successor = plan?.successor ?? null;
  const allocated =
    successor?.decision.kind === 'allocate' ? mintDailyInsertionPosition(await getTasksForDailyView(), successor.row.project_id) : null;

  const { undoEntry } = await batch({
    label: `Removed ${row.title}`,
    entityType: 'task',
    entityId: id,
    toastClass: 'remove',
    async perform(db) {
      const deletedAt = await captureNow(db);
      const steps: OperationPair[] = [];
      await db.execute('tasks.update_tasks_by_ids_deleted_at', [deletedAt, ...doomed]);
      steps.push({
        forwardOps: doomed.map((doomedId): Operation => ({ operationId: 'tasks.update_tasks_14', params: [deletedAt, doomedId] })),
        reverseOps: doomed.map((doomedId): Operation => ({ operationId: 'tasks.update_tasks_8', params: [doomedId] })),
      });
      if (promoted) {
        const promotion: Operation[] = [
          { operationId: 'tasks.update_tasks_15', params: [row.recurrence_rule, promoted.id] },
          ...others.map((child): Operation => ({ operationId: 'tasks.update_tasks_16', params: [promoted.id, child.id] })),
        ];
        await executeEach(db, promotion);
        steps.push({
          forwardOps: promotion,
          reverseOps: children.map((child) => ({
            operationId: 'tasks.update_tasks_17',
            params: [child.parent_task_id, child.recurrence_rule, child.id],
          })),
        });
        const after = chainAfterPromotion(chain, id, promoted, others, row.recurrence_rule);
        steps.push(await applyUnstallTransition(db, chain, after, now));
      }
      if (plan) {
        steps.push(await recordMissed(db, plan.missed));
        if (successor) {
          const write = successorWrite(successor.row, successor.day, successor.decision, allocated);
          await executeEach(db, [write.forward]);
          steps.push({ forwardOps: [write.forward], reverseOps: [write.reverse] });
        }
      }
      return {
        result: undefined,
        forwardOps: steps.flatMap((step) => step.forwardOps),
        // Later steps are taken back first.
        reverseOps: [...steps].reverse().flatMap((step) => step.reverseOps),
      };
    },
  });

  // Background upkeep: the search index is rebuilt whole at the next start.
  for (const doomedId of doomed) await removeTaskIndex(doomedId).catch(() => {});
  if (row.chain_id) await ensureRoutineChainNextActionInvariant(row.chain_id);
  const result: DeleteResult = {
    undoEntry,
    placedSuccessor:
      successor && (successor.decision.kind === 'inherit' || successor.decision.kind === 'allocate')
        ? { id: successor.row.id, title: successor.row.title }
        : null,
  };
  if (isRoutineItem) {
    const missed = new Set((plan?.missed ?? []).map((item) => item.id));
    const gone = new Set(doomed);
    const remaining = chain.filter((item) => !gone.has(item.id));
    if (remaining.length > 0 && remaining.every((item) => isTaskResolved(item) || missed.has(item.id))) {
      result.wrapNeeded = { projectId: row.project_id };
    }
  }
  recordAction('deleted_task');
  return result;
}
