import { describe, expect, it } from 'vitest';
import { describeUnscheduledItems, statusOptionsFor, sumRoutineDurations } from './project-status';

const row = (time_estimate: number | null, deleted_at: string | null = null) => ({ time_estimate, deleted_at });

describe('project page rules', () => {
  it.each([
    ['active', ['active', 'shelved', 'completed', 'invisible']],
    ['shelved', ['shelved', 'active', 'invisible']],
    ['completed', ['completed', 'active']],
    ['invisible', ['invisible', 'active', 'shelved']],
    ['archived', ['active']],
  ])('the status pill offers from %s', (state, options) => {
    expect(statusOptionsFor(state)).toEqual(options);
  });

  it('words the unscheduled count for one and for many', () => {
    expect(describeUnscheduledItems(1, 5).count).toBe('1 of 5 items has no schedule.');
    expect(describeUnscheduledItems(2, 5)).toEqual({
      count: '2 of 5 items have no schedule.',
      consequence: "Items won't appear in Daily until every one does.",
    });
  });

  it.each([
    ['three estimates', [row(30), row(30), row(30)], 90],
    ['no rows', [], null],
    ['one without an estimate', [row(30), row(null)], null],
    ['a zero estimate', [row(30), row(0)], null],
    ['a deleted row without one', [row(45), row(null, '2026-01-01 00:00:00')], 45],
  ])('sums a routine with %s', (_name, rows, total) => {
    expect(sumRoutineDurations(rows)).toBe(total);
  });
});
