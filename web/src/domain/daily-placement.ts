/** Puts the routines' due items on today's list once their day and start time have come. */
import { getDatabase, type Database } from '../data';
import { nowLocalTime, todayLocalDate } from '../diagnostics/clock';
import { useNavigationStore } from '../shell/navigation/navigation-store';
import { announce } from '../shell/notices/announce';
import { supplyRoutineDailyEntries } from './routine-daily-supply';
import { filterPlaceableTaskIds } from './routines/placement';
import { mintDailyInsertionPosition } from './task-positions';
import { getTasksForDailyView } from './tasks';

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

async function placeOnToday(db: Pick<Database, 'select' | 'execute'>, taskId: string): Promise<void> {
  const [task] = await db.select<{ project_id: string; title: string }>('daily_placement_pass.select_tasks', [taskId]);
  if (!task) return;
  const today = await getTasksForDailyView();
  const { position, isBelowFold } = mintDailyInsertionPosition(today, task.project_id);
  await db.execute('daily_placement_pass.update_tasks', [position, isBelowFold, taskId]);
  if (useNavigationStore.getState().currentView === 'daily') announce(`${task.title} added to today`);
}

export async function runDailyPlacementPass(): Promise<{ wroteAnything: boolean }> {
  const tracked = noticingWrites(getDatabase());
  const today = todayLocalDate();
  const time = nowLocalTime();
  const entries = await supplyRoutineDailyEntries(tracked.handle);
  const placeable = new Set(filterPlaceableTaskIds(entries, today, time));
  for (const entry of entries) {
    if (!placeable.has(entry.taskId)) continue;
    try {
      await placeOnToday(tracked.handle, entry.taskId);
    } catch {
      // One item that cannot be placed does not hold back the others.
    }
  }
  return { wroteAnything: tracked.wrote() };
}
