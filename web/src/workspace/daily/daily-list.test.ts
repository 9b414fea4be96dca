import { describe, expect, it } from 'vitest';
import { ALL_DONE_MESSAGES, dailySlice, dropNeighbours, isShownOnDaily, nextAllDoneMessage } from './daily-list';

const row = (below: number) => ({ is_below_fold: below });

describe("today's rows", () => {
  it('eight items with the fold after five show five and hide three until expanded', () => {
    const rows = [0, 0, 0, 0, 0, 1, 1, 1].map(row);
    expect(dailySlice(rows, false)).toMatchObject({ hiddenCount: 3, canCollapse: false });
    expect(dailySlice(rows, false).visible).toHaveLength(5);
    expect(dailySlice(rows, true)).toMatchObject({ hiddenCount: 0, canCollapse: true });
    expect(dailySlice(rows, true).visible).toHaveLength(8);
  });

  it('a stale flag in the middle starts the hidden part there', () => {
    expect(dailySlice([0, 1, 0].map(row), false).visible).toHaveLength(1);
    expect(dailySlice([0, 0].map(row), true).canCollapse).toBe(false);
  });

  it.each([
    [{ state: 'active', routine_task_state: null }, true],
    [{ state: 'completed', routine_task_state: null }, false],
    [{ state: null, routine_task_state: 'pending' }, true],
    [{ state: 'active', routine_task_state: 'done' }, false],
    [{ state: null, routine_task_state: 'missed' }, false],
  ] as const)('%o is shown: %s', (task, shown) => {
    expect(isShownOnDaily(task)).toBe(shown);
  });

  it('the all-done messages come round again after the tenth', () => {
    const drawn = Array.from({ length: 11 }, () => nextAllDoneMessage());
    expect(drawn.slice(0, 10)).toEqual([...ALL_DONE_MESSAGES]);
    expect(drawn[10]).toBe(ALL_DONE_MESSAGES[0]);
  });
});

describe('a drop in the daily list', () => {
  const all = ['a', 'b', 'c', 'd', 'e'].map((id) => ({ id }));

  it.each([
    ['at the bottom of a collapsed list lands before the first hidden row', ['a', 'b', 'c'], 'a', { beforeId: 'c', afterId: null }, { beforeId: 'c', afterId: 'd' }],
    ['between visible rows stays there', ['a', 'b', 'c'], 'c', { beforeId: 'a', afterId: 'b' }, { beforeId: 'a', afterId: 'b' }],
    ['at the bottom of an expanded list lands at the end', ['a', 'b', 'c', 'd', 'e'], 'a', { beforeId: 'e', afterId: null }, { beforeId: 'e', afterId: null }],
  ] as const)('%s', (_name, visible, moved, drop, expected) => {
    expect(dropNeighbours(all, visible, moved, drop)).toEqual(expected);
  });
});
