// Routine chains on the real host through the command runner: each write applied, undone and redone
// with every column of the touched rows compared. The clock is pinned to Wednesday 2024-03-06 09:00.
import { describe, expect, it, vi } from 'vitest';
import { query } from '../../data';
import { hostEngine, hostEngineReady } from '../testing/engines';
import { columnsOf, taskRowOf, useFixtureDatabase } from '../testing/pinned-scenario';
import { checkUndoRedo, idSet, taskRows } from '../testing/scenario';
import { updateTask } from '../task-editing';
import { undoStore } from '../undo-store';
import { applyRecurrenceRuleToTasks } from '../recurrence/complete';
import {
  advanceRoutineChain,
  bulkResolveRoutine,
  isRoutineStalled,
  reopenRoutineItem,
  scheduleRoutineWrap,
  wrapRoutineCycle,
} from './index';
import { getRoutineChain } from './chain';

const engine = hostEngine();



describe.skipIf(!hostEngineReady)('routines on the host', () => {
  const ids = idSet('m1', 'm2', 'm3', 'e1', 'e2', 'h1', 'h2');
  const read = taskRows(() => ids.list());

  useFixtureDatabase(engine, 'routines');

  it('resolving the pointer moves it to the next item due and takes the successor off a later day', async () => {
    const { result, after } = await checkUndoRedo(read, () => advanceRoutineChain('m1'));
    expect(result.undoEntry.label).toBe('Resolved Stretch');
    expect(columnsOf(taskRowOf(after, 'm1'), 'routine_task_state', 'resolved_date', 'daily_position', 'is_next_action')).toEqual({
      routine_task_state: 'done',
      resolved_date: '2024-03-06',
      daily_position: null,
      is_next_action: 0,
    });
    expect(columnsOf(taskRowOf(after, 'm2'), 'is_next_action', 'planned_date', 'due_date', 'daily_position')).toEqual({
      is_next_action: 1,
      planned_date: '2024-03-12',
      due_date: null,
      daily_position: null,
    });
    expect(result.placedSuccessor).toBeNull();
    expect(result.wrapNeeded).toBeUndefined();
  });

  it('marks an item whose day has passed missed and places the successor due today', async () => {
    await updateTask('m1', { due_date: '2024-03-04', daily_position: null });
    const { result, after } = await checkUndoRedo(read, () => advanceRoutineChain('m1', 'skipped'));
    expect(taskRowOf(after, 'm1')?.['routine_task_state']).toBe('skipped');
    expect(columnsOf(taskRowOf(after, 'm2'), 'routine_task_state', 'resolved_date', 'is_next_action')).toEqual({
      routine_task_state: 'missed',
      resolved_date: '2024-03-06',
      is_next_action: 0,
    });
    const m3 = taskRowOf(after, 'm3');
    expect(columnsOf(m3, 'is_next_action', 'planned_date', 'is_below_fold')).toEqual({ is_next_action: 1, planned_date: '2024-03-06', is_below_fold: 0 });
    expect(String(m3?.['daily_position']) > 'a2').toBe(true);
    expect(result.placedSuccessor).toEqual({ id: 'm3', title: 'Journal' });
  });

  it('a successor that starts later today stays off the list', async () => {
    await updateTask('m1', { due_date: '2024-03-04' });
    await updateTask('m3', { start_time: '10:30:00' });
    const { result, after } = await checkUndoRedo(read, () => advanceRoutineChain('m1'));
    expect(columnsOf(taskRowOf(after, 'm3'), 'is_next_action', 'daily_position')).toEqual({ is_next_action: 1, daily_position: null });
    expect(result.placedSuccessor).toBeNull();
  });

  it('resolving an item that is not the pointer moves nothing', async () => {
    const { after } = await checkUndoRedo(read, () => advanceRoutineChain('m3', 'forgot'));
    expect(taskRowOf(after, 'm1')?.['is_next_action']).toBe(1);
    expect(taskRowOf(after, 'm2')?.['routine_task_state']).toBe('pending');
    expect(taskRowOf(after, 'm3')?.['routine_task_state']).toBe('forgot');
  });

  it('reopening an item ahead of the pointer takes the pointer back', async () => {
    await advanceRoutineChain('m1');
    const { after } = await checkUndoRedo(read, () => reopenRoutineItem('m1'));
    expect(columnsOf(taskRowOf(after, 'm1'), 'routine_task_state', 'is_next_action', 'resolved_date', 'completion_logged_at')).toEqual({
      routine_task_state: 'pending',
      is_next_action: 1,
      resolved_date: null,
      completion_logged_at: null,
    });
    expect(taskRowOf(after, 'm2')?.['is_next_action']).toBe(0);
  });

  it('bulk resolution resolves every pending item and asks for the wrap', async () => {
    const { result, after } = await checkUndoRedo(read, () => bulkResolveRoutine('p-routine', 'completed'));
    expect(result.undoEntry?.label).toBe('Marked 3 items as done');
    expect(result.resolvedCount).toBe(3);
    expect(result.wrapNeeded).toEqual({ projectId: 'p-routine' });
    for (const id of ['m1', 'm2', 'm3']) {
      expect(columnsOf(taskRowOf(after, id), 'routine_task_state', 'is_next_action', 'daily_position')).toEqual({
        routine_task_state: 'done',
        is_next_action: 0,
        daily_position: null,
      });
    }
    expect(await bulkResolveRoutine('p-routine', 'skipped')).toEqual({ undoEntry: null, resolvedCount: 0 });
  });

  it('the wrap logs each outcome, resets the items and dates the leader; undo takes the log away', async () => {
    await advanceRoutineChain('m3', 'forgot');
    await bulkResolveRoutine('p-routine', 'completed');
    expect((await wrapRoutineCycle('p-stalled')).undoEntry).toBeNull();
    const { result, after } = await checkUndoRedo(read, () => wrapRoutineCycle('p-routine'));
    const entry = result.undoEntry;
    expect(entry?.label).toBe('Stretch cycle wrapped');
    const logged = entry?.forwardOps.filter((op) => op.operationId === 'routine_run_entries.insert_into_routine_run_entries');
    expect(logged?.map((op) => [op.params[4], op.params[5], op.params[6]])).toEqual([
      ['m1', 'done', '2024-03-06'],
      ['m2', 'done', '2024-03-06'],
      ['m3', 'forgot', '2024-03-06'],
    ]);
    expect(columnsOf(taskRowOf(after, 'm1'), 'routine_task_state', 'due_date', 'is_next_action')).toEqual({
      routine_task_state: 'pending',
      due_date: '2024-03-07',
      is_next_action: 1,
    });
    for (const id of ['m2', 'm3']) {
      expect(columnsOf(taskRowOf(after, id), 'routine_task_state', 'due_date', 'planned_date', 'resolved_date', 'is_next_action')).toEqual({
        routine_task_state: 'pending',
        due_date: null,
        planned_date: null,
        resolved_date: null,
        is_next_action: 0,
      });
    }
  });

  it('a wrap that finds no next date still leaves the leader holding the pointer', async () => {
    await updateTask('m1', { recurrence_rule: null });
    await bulkResolveRoutine('p-routine', 'completed');
    const { undoEntry } = await wrapRoutineCycle('p-routine');
    expect(undoEntry?.forwardOps.some((op) => op.operationId === 'recurrence.update_tasks_wrap_date')).toBe(false);
    const rows = await query<{ id: string; is_next_action: number; routine_task_state: string }>('task_row_restore.select_tasks_by_ids', [
      'local-user',
      'm1',
      'm2',
      'm3',
    ]);
    expect(Object.fromEntries(rows.map((row) => [row.id, [row.routine_task_state, row.is_next_action]]))).toEqual({
      m1: ['pending', 1],
      m2: ['pending', 0],
      m3: ['pending', 0],
    });
  });

  it('the deferred wrap pushes its entry and refreshes', async () => {
    await bulkResolveRoutine('p-routine', 'completed');
    const refresh = vi.fn();
    await scheduleRoutineWrap('p-routine', { delayMs: 0, pushUndo: (entry) => undoStore.push(entry, { suppressToast: true }), triggerRefresh: refresh });
    expect(undoStore.undoStack[0]?.label).toBe('Stretch cycle wrapped');
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it('a rule given to the item without one unstalls the routine', async () => {
    expect(isRoutineStalled(await getRoutineChain('p-stalled'))).toBe(true);
    const rule = '{"type":"weekly","days_of_week":[5],"start_date":"2024-01-01"}';
    const { result, after } = await checkUndoRedo(read, () => applyRecurrenceRuleToTasks(['e2', 'e1'], rule, 'Set routine rule'));
    expect([...result.data].sort()).toEqual(['e1', 'e2']);
    expect(taskRowOf(after, 'e2')?.['recurrence_rule']).toBe('{"type":"weekly","days_of_week":[5],"start_date":"2024-01-01","version":1}');
    expect(columnsOf(taskRowOf(after, 'e1'), 'is_next_action', 'planned_date')).toEqual({ is_next_action: 1, planned_date: '2024-03-08' });
    expect(isRoutineStalled(await getRoutineChain('p-stalled'))).toBe(false);
  });
});
