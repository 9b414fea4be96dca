import { describe, expect, it } from 'vitest';
import type { VisibleTask } from '../../domain/task-record';
import { withoutTask, type DailyData } from './use-daily-data';

const today = (...ids: string[]): DailyData => ({
  items: ids.map((id) => ({ id }) as VisibleTask),
  inboxId: 'inbox',
  membershipCount: ids.length,
  projectInfo: new Map(),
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
