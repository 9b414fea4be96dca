// The planning session on both engines: a discarded session puts the day back as it was at
// opening and drops exactly the undo entries made since, also when the stack was full.
import { beforeEach, describe, expect, it } from 'vitest';
import { LOCAL_USER_ID, query, type UndoEntry } from '../../data';
import { applyDailyPlan, updatePlanningProject } from '../../domain/daily-planning';
import { scenarioEngines } from '../../domain/testing/engines';
import { useFixtureDatabase } from '../../domain/testing/pinned-scenario';
import { reorderTaskBetween } from '../../domain/task-tree';
import { UNDO_LIMIT, undoStore } from '../../domain/undo-store';
import { useDailyPlanningStore } from './planning-store';
import { runPlacementPollTick } from './placement-poll';

const dayRows = () =>
  query<{ id: string; daily_position: string | null; is_below_fold: number }>('daily_planning.select_tasks', [LOCAL_USER_ID]);
const onToday = async () => (await dayRows()).filter((row) => row.daily_position !== null);
const homeCount = async () =>
  (await query<{ id: string; planning_task_count: number }>('daily_planning.select_projects', [LOCAL_USER_ID])).find(
    (row) => row.id === 'p-home',
  )?.planning_task_count;

function entry(id: string): UndoEntry {
  return { id, type: 'single', label: id, reverseOps: [], forwardOps: [], timestamp: 0, entityType: 'task', entityId: id, toastClass: 'edit' };
}

describe.each(scenarioEngines())('a planning session on the $name engine', (engine) => {
  useFixtureDatabase(engine, 'planning');
  beforeEach(() => {
    undoStore.clear();
    useDailyPlanningStore.getState().closeSheet();
  });

  it('cancel after a plan, a reorder and a count change restores the day and the undo stack', async () => {
    undoStore.push(entry('before'));
    const before = await dayRows();
    const store = useDailyPlanningStore.getState();
    await store.openSheet();
    expect(useDailyPlanningStore.getState()).toMatchObject({ open: true, sessionActive: true, undoStackLengthAtOpen: 1 });

    await updatePlanningProject('p-home', { planning_task_count: 7 });
    const plan = await applyDailyPlan([{ projectId: 'p-home', enabled: true, taskCount: 3 }]);
    undoStore.push(plan.undoEntry, { suppressToast: true });
    const [first, second] = await onToday();
    const moved = await reorderTaskBetween(String(second?.id), 'daily_position', null, String(first?.id));
    undoStore.push(moved.undoEntry);

    await useDailyPlanningStore.getState().cancelSheet();
    expect(await dayRows()).toEqual(expect.arrayContaining(before));
    expect((await onToday()).map((row) => row.id).sort()).toEqual(['h-old', 'n1']);
    expect(await homeCount()).toBe(3);
    expect(undoStore.undoStack.map((e) => e.id)).toEqual(['before']);
    expect(undoStore.redoStack).toEqual([]);
    expect(useDailyPlanningStore.getState()).toMatchObject({ open: false, sessionActive: false, sessionSnapshot: null });
  });

  it('drops the session entries by identity when the stack was already full', async () => {
    const full = Array.from({ length: UNDO_LIMIT }, (_, index) => entry(`old-${index}`));
    for (const old of [...full].reverse()) undoStore.push(old);
    await useDailyPlanningStore.getState().openSheet();
    undoStore.push(entry('session-1'));
    undoStore.push(entry('session-2'));
    await useDailyPlanningStore.getState().cancelSheet();
    const kept = undoStore.undoStack.map((e) => e.id);
    expect(kept).toEqual(full.slice(0, UNDO_LIMIT - 2).map((e) => e.id));
  });

  it('a second open while the session runs keeps the first snapshot', async () => {
    await useDailyPlanningStore.getState().openSheet();
    const first = useDailyPlanningStore.getState().sessionSnapshot;
    await reorderTaskBetween('n1', 'daily_position', null, 'h-old');
    await useDailyPlanningStore.getState().openSheet();
    expect(useDailyPlanningStore.getState().sessionSnapshot).toBe(first);
    await useDailyPlanningStore.getState().cancelSheet();
    expect((await dayRows()).find((row) => row.id === 'n1')?.daily_position).toBe('a5');
  });

  it('the poll stays away while the sheet is open and runs again once it is closed', async () => {
    const busy = { current: false };
    await useDailyPlanningStore.getState().openSheet();
    const passes = { count: 0 };
    const counting = { get current() { return busy.current; }, set current(value: boolean) { if (value) passes.count += 1; busy.current = value; } };
    await runPlacementPollTick(counting);
    expect(passes.count).toBe(0);
    useDailyPlanningStore.getState().closeSheet();
    await runPlacementPollTick(counting);
    expect(passes.count).toBe(1);
    expect(busy.current).toBe(false);
  });
});
