import { describe, expect, it } from 'vitest';
import type { Task } from '../task-record';
import { decideDailyPosition, findUnscheduledItems, isCycleComplete, isRoutineStalled, planChainAdvance } from './chain';

const EVERY_DAY = '{"type":"weekly","days_of_week":[0,1,2,3,4,5,6],"start_date":"2024-01-01","version":1}';
const TUESDAYS = '{"type":"weekly","days_of_week":[2],"start_date":"2024-01-01","version":1}';
const SAME_DAY = '{"type":"completion","interval":0,"interval_unit":"days","start_date":"2024-01-01","version":1}';

function item(id: string, fields: Partial<Task> = {}): Task {
  return {
    id,
    user_id: 'local-user',
    project_id: 'p-routine',
    parent_task_id: null,
    title: id,
    description: null,
    state: null,
    task_type: 'recurring',
    recurrence_rule: EVERY_DAY,
    energy_level: null,
    time_estimate: null,
    is_next_action: 0,
    next_action_set_by: 'system',
    needs_breakdown: 0,
    tree_position: 'a0',
    flat_position: null,
    daily_position: null,
    is_progress: 0,
    due_date: null,
    planned_date: null,
    completion_logged_at: null,
    created_at: '2024-01-01 00:00:00',
    updated_at: '2024-01-01 00:00:00',
    deleted_at: null,
    waiting_for: null,
    last_generated_date: null,
    chain_id: 'm1',
    routine_task_state: 'pending',
    is_below_fold: 0,
    archived: 0,
    description_format: 'markdown',
    description_updated_at: null,
    resolved_date: null,
    start_time: null,
    removed_from_daily_on: null,
    ...fields,
  };
}

const NOW = new Date(2024, 2, 6, 9, 0, 0);

describe('planChainAdvance', () => {
  it('misses open items whose day has passed and stops at the first due today or later', () => {
    const chain = [
      item('m1', { is_next_action: 1, due_date: '2024-03-04' }),
      item('m2', { recurrence_rule: TUESDAYS }),
      item('m3', { routine_task_state: 'done', recurrence_rule: SAME_DAY }),
      item('m4', { recurrence_rule: 'not a rule' }),
      item('m5', { recurrence_rule: SAME_DAY }),
      item('m6'),
    ];
    const plan = planChainAdvance(chain, 'm1', NOW);
    expect(plan.missed.map((row) => row.id)).toEqual(['m2']);
    expect(plan.successor?.row.id).toBe('m5');
    expect(plan.successor?.day).toBe('2024-03-06');
    expect(plan.successor?.decision).toEqual({ kind: 'allocate' });
  });

  it('is stalled when nothing later can take the pointer and items stay open', () => {
    const chain = [item('m1', { is_next_action: 1 }), item('m2', { recurrence_rule: null }), item('m0', { routine_task_state: 'done' })];
    expect(planChainAdvance(chain, 'm1', NOW)).toEqual({ successor: null, missed: [], stalled: true });
    expect(planChainAdvance(chain, 'elsewhere', NOW)).toEqual({ successor: null, missed: [], stalled: false });
  });
});

describe('decideDailyPosition', () => {
  const today = '2024-03-06';
  it.each<[string, string | null, Partial<Task>, string, string, unknown]>([
    ['resolved off the list, successor placeable: allocate', null, {}, today, '09:00:00', { kind: 'allocate' }],
    ['resolved off the list, successor already on it: keep', null, { daily_position: 'a3' }, today, '09:00:00', { kind: 'keep' }],
    ['resolved off the list, successor starts later: keep', null, { start_time: '10:00:00' }, today, '09:00:00', { kind: 'keep' }],
    ['resolved on the list, successor tomorrow: none', 'a1', {}, '2024-03-07', '09:00:00', { kind: 'none' }],
    ['resolved on the list, successor today: inherit', 'a1', {}, today, '09:00:00', { kind: 'inherit', position: 'a1' }],
    ['resolved on the list, successor starts later: keep', 'a1', { start_time: '10:00:00' }, today, '09:00:00', { kind: 'keep' }],
    ['a successor due earlier is placeable whatever its start time', 'a1', { start_time: '23:00:00' }, '2024-03-05', '09:00:00', { kind: 'inherit', position: 'a1' }],
  ])('%s', (_name, resolvedPosition, successor, newDay, time, expected) => {
    expect(decideDailyPosition({ daily_position: resolvedPosition }, item('s', successor), newDay, today, time)).toEqual(expected);
  });
});

describe('stalled routines', () => {
  it.each<[string, Task[], boolean]>([
    ['an open pointer', [item('a', { is_next_action: 1 }), item('b')], false],
    ['an item without a rule', [item('a', { is_next_action: 1 }), item('b', { recurrence_rule: null })], true],
    ['an item whose rule no longer reads', [item('a', { is_next_action: 1 }), item('b', { recurrence_rule: '{"version":2}' })], true],
    ['no pointer while items are open', [item('a'), item('b')], true],
    ['a resolved pointer while items are open', [item('a', { is_next_action: 1, routine_task_state: 'done' }), item('b')], true],
    ['no pointer and everything resolved', [item('a', { routine_task_state: 'done' })], false],
  ])('%s', (_name, chain, stalled) => {
    expect(isRoutineStalled(chain)).toBe(stalled);
  });

  it('lists the unscheduled items', () => {
    expect(findUnscheduledItems([item('a'), item('b', { recurrence_rule: null }), item('c', { recurrence_rule: 'x' })])).toEqual(['b', 'c']);
  });

  it('a cycle is complete when every item is resolved or about to be', () => {
    const chain = [item('a', { routine_task_state: 'done' }), item('b')];
    expect(isCycleComplete(chain, new Set(['b']))).toBe(true);
    expect(isCycleComplete(chain, new Set())).toBe(false);
    expect(isCycleComplete([], new Set())).toBe(false);
  });
});
