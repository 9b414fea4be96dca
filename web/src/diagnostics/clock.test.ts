import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearActionTrail, getActionTrail, recordAction, ACTION_TRAIL_LABELS } from '../services/action-trail';
import { addDays, getNow, nowLocalTime, todayLocalDate } from '../services/clock';
import { buildViewSnapshot } from './view-snapshot';

// A zone east of Greenwich with daylight saving: just after local midnight the UTC date is
// still the previous day.
const zone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = 'Europe/Berlin';
});
afterAll(() => {
  process.env.TZ = zone;
});

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
});
afterEach(() => {
  vi.useRealTimers();
  clearActionTrail();
});

describe('the clock', () => {
  it('gives the local date and time, not the UTC ones', () => {
    vi.setSystemTime(new Date('2026-03-04T23:05:09.000Z'));
    expect(todayLocalDate()).toBe('2026-03-05');
    expect(nowLocalTime()).toBe('00:05:09');
    vi.setSystemTime(new Date('2026-07-01T12:00:00.000Z'));
    expect(nowLocalTime()).toBe('14:00:00');
  });

  it('hands out a fresh date-time on every call', () => {
    const first = getNow();
    first.setFullYear(1999);
    expect(getNow().getFullYear()).not.toBe(1999);
  });

  it.each([
    ['2025-01-30', 30, '2025-03-01'],
    ['2024-01-30', 30, '2024-02-29'],
    ['2025-03-01', -1, '2025-02-28'],
    ['2025-12-31', 1, '2026-01-01'],
    ['2025-01-01', -1, '2024-12-31'],
  ])('moves %s by %i days to %s', (date, days, expected) => {
    const moved = addDays(date, days);
    expect(`${moved.getFullYear()}-${String(moved.getMonth() + 1).padStart(2, '0')}-${String(moved.getDate()).padStart(2, '0')}`).toBe(expected);
    expect(moved.getHours()).toBe(0);
  });

  it('keeps the wall-clock time across a daylight-saving change and leaves its argument alone', () => {
    const before = new Date(2026, 2, 28, 9, 30);
    const moved = addDays(before, 2);
    expect([moved.getDate(), moved.getHours(), moved.getMinutes()]).toEqual([30, 9, 30]);
    expect(moved.getTime() - before.getTime()).toBe(47 * 3600000);
    expect(before.getDate()).toBe(28);
    expect(addDays(before.getTime(), -1).getDate()).toBe(27);
  });
});

describe('the action trail', () => {
  it('keeps the last 20 actions, oldest first, stamped by the clock', () => {
    vi.setSystemTime(new Date('2026-01-02T03:04:05.678Z'));
    for (let i = 0; i < 25; i++) recordAction(ACTION_TRAIL_LABELS[i % ACTION_TRAIL_LABELS.length] ?? 'created_task');
    const trail = getActionTrail();
    expect(trail).toHaveLength(20);
    expect(trail[0]?.label).toBe(ACTION_TRAIL_LABELS[5]);
    expect(trail[19]?.label).toBe(ACTION_TRAIL_LABELS[24]);
    expect(trail[0]?.at).toBe('2026-01-02T03:04:05.678Z');
  });

  it.each(['opened_daily', 'Created_task', '', 'clicked "Buy milk"'])('refuses %j and leaves the trail as it was', (label) => {
    recordAction('created_task');
    expect(() => recordAction(label as never)).toThrow(`action-trail: out-of-vocabulary action label "${label}"`);
    expect(getActionTrail().map((entry) => entry.label)).toEqual(['created_task']);
  });

  it('hands out a list that later recordings and clears do not change', () => {
    recordAction('opened_settings');
    const taken = getActionTrail();
    recordAction('navigated_back');
    clearActionTrail();
    expect(taken.map((entry) => entry.label)).toEqual(['opened_settings']);
    expect(getActionTrail()).toEqual([]);
  });
});

describe('view snapshots', () => {
  it.each([
    [
      'daily_view',
      { taskCount: 3, hasOverdue: null, timeGapTier: 'short', title: 'Groceries' },
      { view: 'daily_view', taskCount: 3, timeGapTier: 'short' },
    ],
    ['task_grid', { selectMode: false, columnCount: 4, sortKey: 'due', activeFilter: ['x'] }, { view: 'task_grid', sortKey: 'due', columnCount: 4, selectMode: false }],
    ['planning', { taskCount: 3 }, { view: 'planning' }],
    ['settings', undefined, { view: 'settings' }],
  ])('%s keeps only its own scalar fields, in table order', (view, fields, expected) => {
    const snapshot = buildViewSnapshot(view, fields);
    expect(snapshot).toEqual(expected);
    expect(Object.keys(snapshot)).toEqual(Object.keys(expected));
  });
});
