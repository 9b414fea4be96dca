/** Puts the routines' due items on today's list once their day and start time have come. */
import { getDatabase, type Database } from '../data';
import { nowLocalTime, todayLocalDate } from '../services/clock';
import { supplyRoutineDailyEntries } from './routine-daily-supply';
import { filterPlaceableTaskIds } from './routines/placement';
import { mintDailyInsertionPosition } from './task-positions';
import { getTasksForDailyView } from './task-reads';

/** The open database, noting whether anything was written through it. */
function noticingWrites(db: Database): { handle: Pick<Database, 'select' | 'execute'>; wrote(): boolean } {
  let wrote = false;
  return {
    handle: {
      select: (operation, params, identifiers) => db.select(operation, params, identifiers),
      execute: (operation, params, identifiers) => {
        wrote = true;
        return db.execute(operation, params, identifiers);
      },
    },
    wrote: () => wrote,
  };
}

/** The title of the task put on today's list, or null when there is no such task. */
async function placeOnToday(db: Pick<Database, 'select' | 'execute'>, taskId: string): Promise<string | null> {
  const [task] = await db.select<{ project_id: string; title: string }>('daily_placement_pass.select_tasks', [taskId]);
  if (!task) return null;
  const today = await getTasksForDailyView();
  const { position, isBelowFold } = mintDailyInsertionPosition(today, task.project_id);
  await db.execute('daily_placement_pass.update_tasks', [position, isBelowFold, taskId]);
  return task.title;
}

/** What the pass wrote, and the titles it put on today's list for the caller to tell. */
export async function runDailyPlacementPass(): Promise<{ wroteAnything: boolean; placed: string[] }> {
  const placed: string[] = [];
  const tracked = noticingWrites(getDatabase());
  const today = todayLocalDate();
  const time = nowLocalTime();
  const entries = await supplyRoutineDailyEntries(tracked.handle);
  const placeable = new Set(filterPlaceableTaskIds(entries, today, time));
  for (const entry of entries) {
    if (!placeable.has(entry.taskId)) continue;
    try {
      const title = await placeOnToday(tracked.handle, entry.taskId);
      if (title !== null) placed.push(title);
    } catch {
      // One item that cannot be placed does not hold back the others.
    }
  }
  return { wroteAnything: tracked.wrote(), placed };
}
