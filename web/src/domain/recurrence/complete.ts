/** Completing a recurring task makes its next generation; applying one rule to routine items. */
import { z } from 'zod';
import { recordAction } from '../../services/action-trail';
import { getNow } from '../../services/clock';
import { batch, captureNow, LOCAL_USER_ID, mutate, query, uuidv7, type Operation, type UndoEntry } from '../../data';
import { localDateText } from '../calendar';
import { recomputeBelowFold } from '../daily-planning/below-fold';
import { keyAfter } from '../order-keys';
import { applyUnstallTransition } from '../routines/unstall';
import { advanceRoutineChain, type AdvanceResult, type RoutineOutcome } from '../routines/resolve';
import { getRoutineChain } from '../routines/chain';
import { captureCascadeBlockerOps, cascadeBlockerOps } from '../blocker-cascade';
import { buildTaskRowRestoreOp, captureTaskRows } from '../task-capture';
import { unblockedNextActions, type CompletionReads } from '../task-lifecycle';
import { isTaskResolved, TASK_NOT_FOUND, type Task } from '../task-record';
import { getNextCompletionDate, getNextRecurrenceDate } from './next-dates';
import { safeParseRule, validateAndStampRecurrenceRule, type RecurrenceRule } from './rules';

export const NO_RECURRENCE_RULE = 'No recurrence rule on task';

const idSchema = z.object({ id: z.string() });

function nextDateOf(rule: RecurrenceRule | null, now: Date): string | null {
  if (!rule) return null;
  return rule.type === 'completion' ? getNextCompletionDate(rule, now) : getNextRecurrenceDate(rule, now, false);
}

/** The successor's insert, its copied tags and its search entry, and the deletes that undo them. */
async function successorWrites(
  task: Task,
  successorId: string,
  nextDate: string,
  chainId: string,
  createdAt: string,
): Promise<{ forwardOps: Operation[]; reverseOps: Operation[] }> {
  const siblings = await query<{ max_position: string | null }>('recurrence.select_tasks_2', [task.project_id, task.parent_task_id]);
  const treeKey = keyAfter(siblings[0]?.max_position ?? null);
  const dateColumn = task.due_date !== null ? 'due_date' : 'planned_date';
  const spawn: Operation = {
    operationId: 'recurrence.insert_into_tasks_spawn',
    params: [
      successorId,
      LOCAL_USER_ID,
      task.project_id,
      task.parent_task_id,
      task.title,
      task.description,
      task.recurrence_rule,
      task.energy_level,
      task.time_estimate,
      task.is_next_action,
      treeKey,
      nextDate,
      chainId,
      createdAt,
    ],
    identifiers: { date_column: dateColumn },
  };
  const tags = await query<{ tag_id: string }>('recurrence.select_task_tags', [task.id]);
  const tagInserts: Operation[] = tags.map((tag) => ({ operationId: 'recurrence.insert_into_task_tags', params: [successorId, tag.tag_id, createdAt] }));
  const searchEntry: Operation = {
    operationId: 'recurrence.insert_into_search_tasks',
    params: [successorId, task.title ?? '', task.description ?? '', successorId],
  };
  // Undo leaves the rows that later changes made below the successor to those changes' own entries.
  const undelete: Operation = { operationId: 'recurrence.update_tasks_undelete_spawn', params: [successorId] };
  return {
    forwardOps: [spawn, undelete, ...tagInserts, searchEntry],
    reverseOps: [
      { operationId: 'recurrence.delete_from_blocker_removal_captures', params: [successorId] },
      { operationId: 'recurrence.delete_from_task_blockers', params: [successorId] },
      { operationId: 'recurrence.update_tasks_withdraw_subtree', params: [successorId] },
      { operationId: 'recurrence.delete_from_task_tags_2', params: [successorId] },
      { operationId: 'recurrence.update_tasks_withdraw_parent', params: [successorId, successorId] },
      { operationId: 'recurrence.delete_from_tasks_childless', params: [successorId, successorId] },
      { operationId: 'recurrence.delete_from_search_tasks', params: [successorId] },
    ],
  };
}

/**
 * Completes a recurring task and, when its rule has a next date, inserts the next generation
 * under the same parent. A routine item goes on to its routine's chain instead. A rule that no
 * longer reads completes the task without a successor.
 */
export async function completeRecurringTask(
  id: string,
  outcome: RoutineOutcome = 'completed',
  known?: { task: Task; reads: CompletionReads },
): Promise<{ data: undefined; undoEntry: UndoEntry } | AdvanceResult> {
  const task = known?.task ?? (await captureTaskRows([id])).get(id);
  if (!task) throw new Error(TASK_NOT_FOUND);
  const project = await query<{ project_type: string }>('recurrence.select_projects', [task.project_id]);
  if (project[0]?.project_type === 'routine') return advanceRoutineChain(id, outcome);
  if (!task.recurrence_rule) throw new Error(NO_RECURRENCE_RULE);
  recordAction('completed_task');

  const now = getNow();
  const nextDate = nextDateOf(safeParseRule(task.recurrence_rule), now);
  const cascade = known ? cascadeBlockerOps(id, known.reads.blockers) : await captureCascadeBlockerOps(id);
  const nextActions = await unblockedNextActions(cascade.blockerEntries);
  const successorId = nextDate ? uuidv7() : null;
  const chainId = task.chain_id ?? task.id;

  const result = await mutate({
    schema: idSchema,
    data: { id },
    label: `Completed ${task.title}`,
    entityType: 'task',
    entityId: id,
    toastClass: 'remove',
    async perform(_input, db) {
      const time = known?.reads.now ?? (await captureNow(db));
      const completion: Operation = isTaskResolved(task)
        ? { operationId: 'recurrence.update_tasks_complete_resolved', params: [time, chainId, id] }
        : { operationId: 'recurrence.update_tasks_complete_unresolved', params: [time, localDateText(now), chainId, id] };
      await db.execute(completion.operationId, completion.params);
      await cascade.performCascade(db);
      for (const op of nextActions.forwardOps) await db.execute(op.operationId, op.params, op.identifiers);
      const forwardOps: Operation[] = [completion, ...cascade.forwardOps, ...nextActions.forwardOps];
      const reverseOps: Operation[] = [...cascade.reverseOps, ...nextActions.reverseOps, buildTaskRowRestoreOp(task)];
      if (successorId && nextDate) {
        const successor = await successorWrites(task, successorId, nextDate, chainId, time);
        const searchEntry = successor.forwardOps.at(-1) as Operation;
        for (const op of successor.forwardOps.slice(0, -1)) await db.execute(op.operationId, op.params, op.identifiers);
        // Inside the completion's transaction, so a successor is never committed without its entry.
        // A file without search tables (the in-page one) still completes; a start rebuilds the index.
        await db.execute(searchEntry.operationId, searchEntry.params).catch(() => {});
        forwardOps.push(...successor.forwardOps);
        reverseOps.push(...successor.reverseOps);
      }
      if (task.daily_position !== null) {
        const fold = await recomputeBelowFold(db, known?.reads.thresholds);
        forwardOps.push(...fold.forwardOps);
        reverseOps.push(...fold.reverseOps);
      }
      return { result: undefined, forwardOps, reverseOps, ...(successorId ? { cascadeProbe: { successorId } } : {}) };
    },
  });
  return result;
}

/**
 * Gives routine items one rule (or none). Items whose stored rule already equals the new one are
 * left alone; when the change gives every item of a stalled routine a rule, its pointer returns.
 */
export async function applyRecurrenceRuleToTasks(
  ids: readonly string[],
  rule: RecurrenceRule | string | null,
  label: string,
): Promise<{ data: string[]; undoEntry: UndoEntry | null }> {
  if (ids.length === 0) return { data: [], undoEntry: null };
  const text = rule === null ? null : validateAndStampRecurrenceRule(typeof rule === 'string' ? rule : JSON.stringify(rule), true);
  const rows = await query<Pick<Task, 'id' | 'recurrence_rule' | 'task_type' | 'project_id'>>('recurrence.select_tasks_3', [...ids]);
  const targetedIds = rows.map((row) => row.id);
  const changing = rows.filter((row) => row.recurrence_rule !== text);
  if (changing.length === 0) return { data: targetedIds, undoEntry: null };
  const changingIds = new Set(changing.map((row) => row.id));
  const projectId = rows[0]?.project_id;
  const before = projectId ? await getRoutineChain(projectId) : [];
  const after = before.map((item) =>
    changingIds.has(item.id) ? { ...item, recurrence_rule: text, task_type: 'recurring' as const } : item,
  );

  const { undoEntry } = await batch({
    label,
    entityType: 'task',
    entityId: ids[0] as string,
    toastClass: 'edit',
    async perform(db) {
      const forwardOps: Operation[] = [];
      const reverseOps: Operation[] = [];
      try {
        for (const row of changing) {
          reverseOps.push({ operationId: 'recurrence.update_tasks_apply_rule_reverse', params: [row.recurrence_rule, row.task_type, row.id] });
          const op: Operation = { operationId: 'recurrence.update_tasks_apply_rule', params: [text, row.id] };
          await db.execute(op.operationId, op.params);
          forwardOps.push(op);
        }
        if (before.length > 0) {
          const unstall = await applyUnstallTransition(db, before, after, getNow());
          forwardOps.push(...unstall.forwardOps);
          reverseOps.push(...unstall.reverseOps);
        }
      } catch (error) {
        for (const op of reverseOps) await db.execute(op.operationId, op.params, op.identifiers);
        throw error;
      }
      return { result: targetedIds, forwardOps, reverseOps };
    },
  });
  return { data: targetedIds, undoEntry };
}
