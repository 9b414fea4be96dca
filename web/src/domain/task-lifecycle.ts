/**
 * Completing, reopening, cancelling and deleting tasks, the cascades to their subtasks, and the
 * blockers a completed task takes away and gives back. Every undo entry restores whole rows as
 * they were captured before the write.
 */
import { z } from 'zod';
import {
  batch,
  captureNow,
  getDatabase,
  LOCAL_USER_ID,
  mutate,
  query,
  uuidv7,
  type Database,
  type MutateResult,
  type Operation,
  type OperationPair,
  type UndoEntry,
} from '../data';
import { recordAction } from '../services/action-trail';
import { captureAnalyticsEvent } from '../services/analytics';
import { getNow, nowIso, todayLocalDate } from '../services/clock';
import { blockerCount, isWaiting, planNextActionUpdate, storedWaitingFor } from './next-action';
import { readStretchThresholds, recomputeBelowFold } from './daily-planning/below-fold';
import type { StretchThresholds } from './daily-planning/stretch';
import { getRoutineChain, planChainAdvance, type DailyPositionDecision } from './routines/chain';
import { ensureRoutineChainNextActionInvariant } from './routines/invariant';
import { recordMissed } from './routines/missed';
import { applyUnstallTransition } from './routines/unstall';
import { removeTaskIndex } from './search';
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
  type BlockerCaptureRow,
  type BlockerRow,
} from './task-capture';
import { mintDailyInsertionPosition } from './task-positions';
import { isTaskResolved, TASK_NOT_FOUND, type Task } from './task-record';
import { getTasksForDailyView } from './tasks';
import type { CascadeRelationType } from './undo-store';

export { isTaskResolved } from './task-record';
export {
  buildBlockerRowRecreateOp,
  buildTaskRowRecreateOp,
  buildTaskRowRestoreOp,
  buildTaskTagRowRecreateOp,
  captureBlockerRows,
  captureTaskRows,
  captureTaskTagRows,
} from './task-capture';

export const CANCEL_ROUTINE_ITEM = "Invalid state 'cancelled' for routine project (cancelled is standard-only)";

const idSchema = z.object({ id: z.string() });

async function execute(db: Database, operations: readonly Operation[]): Promise<void> {
  for (const op of operations) await db.execute(op.operationId, op.params, op.identifiers);
}

async function requireCaptured(id: string): Promise<Task> {
  const row = (await captureTaskRows([id])).get(id);
  if (!row) throw new Error(TASK_NOT_FOUND);
  return row;
}

// ---- blockers taken away by a completion and given back by a reopen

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

function readTaskBlockers(taskId: string): Promise<BlockerRow[]> {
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
  return { blockerEntries, performCascade: (db) => execute(db, forwardOps), reverseOps, forwardOps };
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
  return { performRestore: (db) => execute(db, forwardOps), reverseOps, forwardOps };
}

export function buildBlockerClearOp(taskId: string): Operation {
  return { operationId: 'tasks.delete_from_task_blockers_2', params: [taskId, taskId] };
}

export function buildBlockerClearOpBulk(ids: readonly string[]): Operation {
  return { operationId: 'tasks.delete_from_task_blockers_by_ids', params: [...ids, ...ids] };
}

export { checkSuccessorReference } from './successor-reference';

// ---- complete, reopen, cancel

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

function completionWrite(row: Task, now: string): Operation {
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
      await execute(db, [write]);
      await cascade.performCascade(db);
      await execute(db, nextActions.forwardOps);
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
      await execute(db, [reopen, ...(removal?.forwardOps ?? [])]);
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
      await execute(db, [write]);
      const fold = await belowFold(row, db);
      return {
        result: undefined,
        reverseOps: [buildTaskRowRestoreOp(row), ...fold.reverseOps],
        forwardOps: [write, ...fold.forwardOps],
      };
    },
  });
}

// ---- cascades to subtasks, offered after the parent's change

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
    await execute(db, [write]);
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
    await execute(db, [write]);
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
    await execute(db, [write]);
    pair.forwardOps.push(write);
    pair.reverseOps.push(buildTaskRowRestoreOp(row));
  }
  return pair;
}

// ---- delete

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
        await execute(db, promotion);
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
          await execute(db, [write.forward]);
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
