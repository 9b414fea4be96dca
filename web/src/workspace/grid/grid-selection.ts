/** The selection shortcuts of the grid's toolbar. */
import { safeParseRule } from '../../domain/recurrence/rules';
import type { Task } from '../../domain/task-record';

export function selectAllIds(tasks: readonly Pick<Task, 'id'>[]): Set<string> {
  return new Set(tasks.map((task) => task.id));
}

/** Tasks without a readable recurrence rule, the ones a schedule can still be given to. */
export function selectUnscheduledIds(tasks: readonly Pick<Task, 'id' | 'recurrence_rule'>[]): Set<string> {
  return new Set(tasks.filter((task) => safeParseRule(task.recurrence_rule) === null).map((task) => task.id));
}

export function toggleId(selected: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(selected);
  if (next.has(id)) next.delete(id);
  else next.add(id);
  return next;
}

/** The selection once a schedule went to some of its tasks. */
export function withoutIds(selected: ReadonlySet<string>, ids: readonly string[]): ReadonlySet<string> {
  if (!ids.some((id) => selected.has(id))) return selected;
  const next = new Set(selected);
  for (const id of ids) next.delete(id);
  return next;
}
