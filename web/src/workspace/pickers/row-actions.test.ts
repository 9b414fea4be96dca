import { describe, expect, it } from 'vitest';
import { rowActionsLabel, statusEntries, type RowActionTask } from './row-actions';

const standard = (state: RowActionTask['state']): RowActionTask => ({ title: 'Buy milk', state, routine_task_state: null, archived: 0 });
const routine = (state: RowActionTask['routine_task_state']): RowActionTask => ({
  title: 'Stretch',
  state: null,
  routine_task_state: state,
  archived: 0,
  is_routine: 1,
});

describe('row actions', () => {
  it.each([
    ['an active task', standard('active'), ['Done', 'Cancelled'], 'Row actions: Buy milk. Current state: active.'],
    ['a task with no state', standard(null), ['Done', 'Cancelled'], 'Row actions: Buy milk. Current state: active.'],
    ['a completed task', standard('completed'), ['Active', 'Cancelled'], 'Row actions: Buy milk. Current state: completed.'],
    ['a pending routine item', routine('pending'), ['Done', 'Skipped', 'Forgot'], 'Row actions: Stretch. Current routine state: pending.'],
    ['a missed routine item', routine('missed'), ['Pending', 'Done', 'Skipped', 'Forgot'], 'Row actions: Stretch. Current routine state: missed.'],
  ])('offers %s the other statuses and names its state', (_case, task, labels, name) => {
    expect(statusEntries(task).map((entry) => entry.label)).toEqual(labels);
    expect(rowActionsLabel(task)).toBe(name);
  });

  it('asks for the routine state of routine items and the state of standard tasks', () => {
    expect(statusEntries(routine('done'))[0]?.request).toEqual({ kind: 'status', partial: { routine_task_state: 'pending' } });
    expect(statusEntries(standard('cancelled'))[1]?.request).toEqual({ kind: 'status', partial: { state: 'completed' } });
  });
});
