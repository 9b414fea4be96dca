/** When a rule change gives every item of a stalled routine a rule again, the pointer comes back. */
import type { Database, Operation, OperationPair } from '../../data';
import { getNextCompletionDate, getNextRecurrenceDate, safeParseRule } from '../recurrence';
import { isTaskResolved, type Task } from '../task-record';
import { findUnscheduledItems, pointerOf } from './chain';

const NOTHING: OperationPair = { forwardOps: [], reverseOps: [] };

export async function applyUnstallTransition(
  db: Database,
  before: readonly Task[],
  after: readonly Task[],
  now: Date,
): Promise<OperationPair> {
  if (findUnscheduledItems(before).length === 0 || findUnscheduledItems(after).length > 0) return NOTHING;
  const pointer = pointerOf(after);
  if (pointer && !isTaskResolved(pointer)) return NOTHING;
  const target = after.find((item) => !isTaskResolved(item));
  const rule = target ? safeParseRule(target.recurrence_rule) : null;
  if (!target || !rule) return NOTHING;
  const day = rule.type === 'completion' ? getNextCompletionDate(rule, now) : getNextRecurrenceDate(rule, now, true);
  if (day === null) return NOTHING;
  const was = before.find((item) => item.id === target.id) ?? target;
  const dateColumn = was.due_date !== null ? 'due_date' : 'planned_date';
  const identifiers = { set_clause: `is_next_action,${dateColumn}` };
  const forward: Operation = { operationId: 'recurrence.update_tasks_advance', params: [1, day, target.id], identifiers };
  const reverse: Operation = {
    operationId: 'recurrence.update_tasks_advance',
    params: [was.is_next_action, was.due_date ?? was.planned_date ?? null, target.id],
    identifiers,
  };
  await db.execute(forward.operationId, forward.params, identifiers);
  return { forwardOps: [forward], reverseOps: [reverse] };
}
