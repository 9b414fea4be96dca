import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDatabase, query, systemMutate } from '../data';
import { runDailyPlacementPass } from './daily-placement';
import { loadDailyPlanningData, saveDailyPlanning } from './planning-snapshot';
import { supplyRoutineDailyEntries } from './routine-daily-supply';
import { getTasksForDailyView } from './task-reads';
import { scenarioEngines } from './testing/engines';
import { localMoment } from './testing/time-zone';

function pinClock(time: string): void {
  vi.setSystemTime(localMoment('2025-06-10', time));
}

async function todayList(): Promise<[string, string | null, number][]> {
  return (await getTasksForDailyView()).map((t) => [t.id, t.daily_position, t.is_below_fold]);
}

async function dueDate(id: string): Promise<string | null> {
  const [row] = await query<{ due_date: string | null }>('test_bridge.select_task_recurrence_state', [id]);
  return row?.due_date ?? null;
}

for (const engine of scenarioEngines()) {
  describe(`the routines' daily supply and placement on the ${engine.name} database`, () => {
    beforeAll(() => engine.start());
    afterAll(() => engine.stop());
    beforeEach(async () => {
      vi.useFakeTimers({ toFake: ['Date'] });
      pinClock('09:00');
      await engine.open('daily');
    });
    afterEach(() => {
      vi.useRealTimers();
    });

    it('supplies the pointer of every planning routine that is not stalled, dating an undated one', async () => {
      const entries = await supplyRoutineDailyEntries(getDatabase());
      expect(entries).toEqual([
        { taskId: 'g-lift', day: '2025-06-10', startTime: null, alreadyPlaced: false, removedToday: false },
        { taskId: 'm-stretch', day: '2025-06-10', startTime: null, alreadyPlaced: false, removedToday: false },
        { taskId: 'e-read', day: '2025-06-10', startTime: '09:30:00', alreadyPlaced: false, removedToday: false },
        { taskId: 'l-journal', day: '2025-06-09', startTime: '23:00:00', alreadyPlaced: false, removedToday: false },
        { taskId: 's-walk', day: '2025-06-10', startTime: null, alreadyPlaced: false, removedToday: true },
        { taskId: 'f-plan', day: '2025-06-15', startTime: null, alreadyPlaced: false, removedToday: false },
      ]);
      expect(await dueDate('m-stretch')).toBe('2025-06-10');
      expect(await dueDate('m-breathe')).toBeNull();
    });

    it('places what is due by now, after its routine on the list and on its side of the fold', async () => {
      expect(await runDailyPlacementPass()).toEqual({ wroteAnything: true, placed: ['Lift', 'Stretch', 'Journal'] });
      const list = await todayList();
      expect(list.map(([id]) => id)).toEqual(['w-email', 'g-warmup', 'g-lift', 'w-review', 'm-stretch', 'l-journal']);
      // Right after the routine's item already there, above or below the fold as it is.
      expect(list.find(([id]) => id === 'g-lift')?.[2]).toBe(1);
      expect(list.find(([id]) => id === 'm-stretch')?.[2]).toBe(0);

      // Half past nine brings the evening reading; nothing else moves.
      pinClock('09:29');
      expect(await runDailyPlacementPass()).toEqual({ wroteAnything: false, placed: [] });
      pinClock('09:30');
      expect(await runDailyPlacementPass()).toMatchObject({ wroteAnything: true });
      expect((await todayList()).map(([id]) => id)).toEqual([
        'w-email',
        'g-warmup',
        'g-lift',
        'w-review',
        'm-stretch',
        'l-journal',
        'e-read',
      ]);
    });

    it('goes on with the other items when one cannot be placed', async () => {
      const db = getDatabase();
      const execute = db.execute.bind(db);
      vi.spyOn(db, 'execute').mockImplementation((operation, params, identifiers) =>
        operation === 'daily_placement_pass.update_tasks' && params?.[2] === 'g-lift'
          ? Promise.reject('database is locked')
          : execute(operation, params, identifiers),
      );
      expect(await runDailyPlacementPass()).toMatchObject({ wroteAnything: true });
      const placed = (await todayList()).map(([id]) => id);
      expect(placed).not.toContain('g-lift');
      expect(placed).toEqual(expect.arrayContaining(['m-stretch', 'l-journal']));
    });

    it('dates an undated pointer on the first pass even when nothing is placed, and keeps a dismissed item off', async () => {
      for (const project of ['p-gym', 'p-evening', 'p-late', 'p-future']) {
        await systemMutate('planning.update_projects_2', [project]);
      }
      await systemMutate('tasks.update_tasks_9', ['2025-06-10', 'm-stretch'], { set_clause: 'removed_from_daily_on' });
      expect(await runDailyPlacementPass()).toMatchObject({ wroteAnything: true });
      expect(await dueDate('m-stretch')).toBe('2025-06-10');
      expect(await runDailyPlacementPass()).toEqual({ wroteAnything: false, placed: [] });
      expect((await todayList()).map(([id]) => id)).toEqual(['w-email', 'g-warmup', 'w-review']);
      // The next day it comes back.
      vi.setSystemTime(localMoment('2025-06-11', '08:00'));
      expect(await runDailyPlacementPass()).toMatchObject({ wroteAnything: true });
      expect((await todayList()).map(([id]) => id)).toContain('m-stretch');
    });

    it('takes a snapshot of the planning state and puts it back', async () => {
      const snapshot = await loadDailyPlanningData();
      expect(snapshot.preferences).toEqual({ stretch_count_threshold: 4, stretch_time_threshold: 180 });
      expect(snapshot.projects.find((p) => p.id === 'p-work')).toEqual({
        id: 'p-work',
        planning_enabled: 1,
        planning_task_count: 2,
        planning_time_allocation: null,
        planning_mode: 'count',
      });
      await runDailyPlacementPass();
      await systemMutate('planning.update_projects_2', ['p-work']);
      await systemMutate('daily_planning.update_user_preferences', [9, 600]);
      await systemMutate('daily_planning.update_tasks_2', ['w-email']);
      await saveDailyPlanning(snapshot);
      expect(await loadDailyPlanningData()).toEqual(snapshot);
    });
  });
}
