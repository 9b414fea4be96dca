import { describe, expect, it } from 'vitest';
import { compareTasksForSort, nextSortOnClick, reuseKeysInSortedOrder, sortAnnouncement, taskSortKey, type SortableTask } from './task-sort';

const task = (changes: Partial<SortableTask> & { title: string }): SortableTask & { id: string } => ({
  id: changes.title,
  due_date: null,
  planned_date: null,
  resolved_date: null,
  energy_level: null,
  is_next_action: 0,
  time_estimate: null,
  project_id: 'p',
  waiting_for: null,
  needs_breakdown: 0,
  recurrence_rule: null,
  ...changes,
});

const order = (rows: ReturnType<typeof task>[], columnId: string, direction: 'ascending' | 'descending') =>
  [...rows].sort((a, b) => compareTasksForSort(a, b, { columnId, direction }, null)).map((row) => row.title);

describe('sort keys', () => {
  it.each([
    ['name', task({ title: 'Ábc' }), 'ábc'],
    ['date', task({ title: 'x', planned_date: '2026-01-02' }), new Date(2026, 0, 2).getTime()],
    ['energy', task({ title: 'x', energy_level: 'high' }), 0],
    ['energy', task({ title: 'x', energy_level: 'low' }), 2],
    ['energy', task({ title: 'x' }), null],
    ['workflow_status', task({ title: 'x', is_next_action: 1 }), 0],
    ['time', task({ title: 'x' }), null],
    ['tags', task({ title: 'x' }), 0],
    ['conditions', task({ title: 'x', blocker_count: 2, waiting_for: 'Ann' }), 1],
    ['conditions', task({ title: 'x', waiting_for: 'Ann', needs_breakdown: 1 }), 2],
    ['conditions', task({ title: 'x', needs_breakdown: 1 }), 3],
    ['conditions', task({ title: 'x' }), 0],
    ['ordinal', task({ title: 'x' }), null],
  ])('%s of %j', (column, row, key) => {
    expect(taskSortKey(row, column)).toEqual(key);
  });
});

describe('comparison', () => {
  const rows = [task({ title: 'b', time_estimate: 30 }), task({ title: 'none' }), task({ title: 'a', time_estimate: 5 })];
  it('puts missing durations last ascending and first descending', () => {
    expect(order(rows, 'time', 'ascending')).toEqual(['a', 'b', 'none']);
    expect(order(rows, 'time', 'descending')).toEqual(['none', 'b', 'a']);
  });

  it('puts tasks without conditions before blocked ones ascending', () => {
    const conditioned = [task({ title: 'blocked', blocker_count: 1 }), task({ title: 'free' }), task({ title: 'split', needs_breakdown: 1 })];
    expect(order(conditioned, 'conditions', 'ascending')).toEqual(['free', 'blocked', 'split']);
  });

  it('compares numbers as numbers, keeps ties in place and consults the secondary only on a tie', () => {
    const tied = [task({ title: 'z', time_estimate: 100 }), task({ title: 'y', time_estimate: 9 }), task({ title: 'x', time_estimate: 9 })];
    expect(order(tied, 'time', 'ascending')).toEqual(['y', 'x', 'z']);
    const sorted = [...tied].sort((a, b) =>
      compareTasksForSort(a, b, { columnId: 'time', direction: 'ascending' }, { columnId: 'name', direction: 'ascending' }),
    );
    expect(sorted.map((row) => row.title)).toEqual(['x', 'y', 'z']);
  });
});

describe('header clicks', () => {
  const asc = (columnId: string) => ({ columnId, direction: 'ascending' as const });
  const desc = (columnId: string) => ({ columnId, direction: 'descending' as const });
  it.each([
    ['a first click sorts ascending', { primary: null, secondary: null }, 'name', false, { primary: asc('name'), secondary: null }],
    ['a second click descends', { primary: asc('name'), secondary: null }, 'name', false, { primary: desc('name'), secondary: null }],
    ['a third click ascends again', { primary: desc('name'), secondary: null }, 'name', false, { primary: asc('name'), secondary: null }],
    ['shift adds a secondary', { primary: asc('name'), secondary: null }, 'time', true, { primary: asc('name'), secondary: asc('time') }],
    ['shift again flips it', { primary: asc('name'), secondary: asc('time') }, 'time', true, { primary: asc('name'), secondary: desc('time') }],
    ['shift on the primary flips it and drops the secondary', { primary: asc('name'), secondary: asc('time') }, 'name', true, { primary: desc('name'), secondary: null }],
    ['a plain click drops the secondary', { primary: asc('name'), secondary: asc('time') }, 'date', false, { primary: asc('date'), secondary: null }],
  ])('%s', (_name, current, column, shift, expected) => {
    expect(nextSortOnClick(current, column, shift)).toEqual(expected);
  });

  it('announces the label alone, or both ids with a secondary', () => {
    const label = (id: string) => (id === 'time' ? 'Duration' : id);
    expect(sortAnnouncement({ primary: asc('time'), secondary: null }, label)).toBe('Sorted by Duration ascending');
    expect(sortAnnouncement({ primary: asc('time'), secondary: desc('name') }, label)).toBe(
      'Sorted by time ascending, then by name descending',
    );
  });
});

it('hands the displayed rows their own keys in the sorted order', () => {
  const rows = [
    { id: 'c', key: 'a3' },
    { id: 'a', key: 'a1' },
    { id: 'b', key: 'a7' },
  ];
  const sorted = [...rows].sort((x, y) => x.id.localeCompare(y.id));
  expect(reuseKeysInSortedOrder(rows, sorted, (row) => row.key)).toEqual([
    { id: 'a', oldKey: 'a1', newKey: 'a1' },
    { id: 'b', oldKey: 'a7', newKey: 'a3' },
    { id: 'c', oldKey: 'a3', newKey: 'a7' },
  ]);
});
