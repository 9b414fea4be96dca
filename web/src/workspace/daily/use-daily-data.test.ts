import { describe, expect, it } from 'vitest';
import type { VisibleTask } from '../../domain/task-record';
import { withoutTask, withTask, type DailyData } from './use-daily-data';

// Each id is its own daily key, so the ids give the list's order.
const row = (id: string, projectId = 'inbox') => ({ id, daily_position: id, project_id: projectId }) as VisibleTask;
const today = (...ids: string[]): DailyData => ({
  items: ids.map((id) => row(id)),
  inboxId: 'inbox',
  membershipCount: ids.length,
  projectInfo: new Map([['inbox', { name: 'Inbox', color: null, initials: 'I' }]]),
});

describe('a closed task leaving the Daily list before its reload', () => {
  it.each([
    ['a resolved row goes and still counts as today’s', { taskId: 'b', deleted: false }, ['a', 'c'], 3],
    ['a deleted row goes and leaves the count', { taskId: 'b', deleted: true }, ['a', 'c'], 2],
  ])('%s', (_name, closed, ids, count) => {
    const after = withoutTask(today('a', 'b', 'c'), closed);
    expect(after?.items.map((item) => item.id)).toEqual(ids);
    expect(after?.membershipCount).toBe(count);
  });

  it('keeps the list as it is for a task it does not show, and before its first load', () => {
    const data = today('a');
    expect(withoutTask(data, { taskId: 'x', deleted: true })).toBe(data);
    expect(withoutTask(null, { taskId: 'x', deleted: true })).toBeNull();
  });
});

describe('a written task shown on the Daily list before its reload', () => {
  it.each([
    ['goes in the place its daily key gives it and joins the count', today('a', 'c'), row('b'), true, ['a', 'b', 'c'], 3],
    ['after the last key, at the end', today('a', 'c'), row('d'), true, ['a', 'c', 'd'], 3],
    ['an undone completion comes back without counting twice', today('a', 'c'), row('b'), false, ['a', 'b', 'c'], 2],
    ['a row already shown is replaced, not doubled', today('a', 'b'), { ...row('b'), title: 'new' }, true, ['a', 'b'], 2],
  ] as const)('%s', (_name, data, task, joins, ids, count) => {
    const after = withTask(data, task, joins);
    expect(after?.items.map((item) => item.id)).toEqual(ids);
    expect(after?.membershipCount).toBe(count);
  });

  it('waits for the reload when the list cannot draw the task: another project, no daily key, no list yet', () => {
    const data = today('a');
    expect(withTask(data, row('b', 'p-other'), true)).toBe(data);
    expect(withTask(data, { ...row('b'), daily_position: null }, true)).toBe(data);
    expect(withTask(null, row('b'), true)).toBeNull();
  });
});
