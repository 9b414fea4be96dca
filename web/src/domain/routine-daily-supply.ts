/**
 * For every routine that takes part in daily planning: the item that is due next, dated from its
 * rule when it has no date yet.
 */
import { LOCAL_USER_ID, type Database } from '../data';
import { getNow, todayLocalDate } from '../services/clock';
import { computeRoutineSpawnDate, safeParseRule } from './recurrence';
import { isRoutineStalled } from './routines/chain';
import type { PlacementEntry } from './routines/placement';
import { isTaskResolved, type Task } from './task-record';

type Candidate = Task & { is_routine: number };

function byProject(rows: readonly Candidate[]): Candidate[][] {
  const groups = new Map<string, Candidate[]>();
  for (const row of rows) {
    const group = groups.get(row.project_id) ?? [];
    group.push(row);
    groups.set(row.project_id, group);
  }
  return [...groups.values()];
}

export async function supplyRoutineDailyEntries(db: Pick<Database, 'select' | 'execute'>): Promise<PlacementEntry[]> {
  const today = todayLocalDate();
  const now = getNow();
  const candidates = await db.select<Candidate>('routine_daily_supplier.select_tasks', [LOCAL_USER_ID]);
  const entries: PlacementEntry[] = [];
  for (const chain of byProject(candidates)) {
    if (isRoutineStalled(chain)) continue;
    const pointer = chain.find((task) => task.is_next_action === 1 && !isTaskResolved(task));
    if (!pointer) continue;
    let day = pointer.due_date ?? pointer.planned_date;
    if (!day) {
      const rule = safeParseRule(pointer.recurrence_rule);
      if (!rule) continue;
      day = computeRoutineSpawnDate(rule, now, now, true);
      if (!day) continue;
      await db.execute('routine_daily_supplier.update_tasks_date_column', [day, pointer.id], { date_column: 'due_date' });
    }
    entries.push({
      taskId: pointer.id,
      day,
      startTime: pointer.start_time,
      alreadyPlaced: pointer.daily_position !== null,
      removedToday: pointer.removed_from_daily_on === today,
    });
  }
  return entries;
}
