import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeDatabaseIfOpen, initDatabase, type Database } from '../data';
import { classifyTimeGap, measureTimeGap, resetTimeGapMeasurement } from './time-gap';

const HOUR = 3600000;
const DAY = 24 * HOUR;

describe('time gap tiers', () => {
  it.each([
    [52 * HOUR + 59 * 60000, 'active'],
    [53 * HOUR, 'short'],
    [5 * DAY, 'short'],
    [5 * DAY + 1, 'medium'],
    [14 * DAY, 'medium'],
    [14 * DAY + 1, 'long'],
    [60 * DAY, 'long'],
    [61 * DAY, 'extended'],
    [Number.NaN, 'extended'],
  ])('a gap of %d ms is %s', (gap, tier) => {
    expect(classifyTimeGap(gap)).toBe(tier);
  });
});

/** A settings row with just the stored start time; writes can be made to fail. */
function fakeDatabase(lastOpenedAt: string | null) {
  const state = { lastOpenedAt, failWrites: 0, writes: [] as string[] };
  const db: Database = {
    select: <T,>() => Promise.resolve([{ last_opened_at: state.lastOpenedAt }] as T[]),
    async execute(_operation, params = []) {
      if (state.failWrites > 0) {
        state.failWrites -= 1;
        throw 'database is locked';
      }
      state.lastOpenedAt = String(params[0]);
      state.writes.push(String(params[0]));
      return { rowsAffected: 1 };
    },
    close: () => Promise.resolve(),
  };
  return { db, state };
}

describe('measuring the time gap', () => {
  const now = new Date('2026-03-20T10:00:00.000Z');

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(now);
    resetTimeGapMeasurement();
  });
  afterEach(async () => {
    vi.useRealTimers();
    await closeDatabaseIfOpen().catch(() => {});
  });

  it('finds a first launch without a stored time, and stores this start', async () => {
    const { db, state } = fakeDatabase(null);
    await initDatabase(db);
    expect(await measureTimeGap()).toEqual({ lastOpenedAt: null, gapMs: 0, tier: 'active', isFirstLaunch: true });
    expect(state.writes).toEqual([now.toISOString()]);
  });

  it('gives the neutral result to a call while the first runs, and the first result afterwards', async () => {
    const { db, state } = fakeDatabase(new Date(now.getTime() - 6 * DAY).toISOString());
    await initDatabase(db);
    const [first, second] = await Promise.all([measureTimeGap(), measureTimeGap()]);
    expect(first).toMatchObject({ gapMs: 6 * DAY, tier: 'medium', isFirstLaunch: false });
    expect(second).toEqual({ lastOpenedAt: null, gapMs: 0, tier: 'active', isFirstLaunch: true });
    expect(await measureTimeGap()).toBe(first);
    expect(state.writes).toHaveLength(1);
  });

  it('keeps the gap it found when storing the start fails, so a retried start measures the same gap', async () => {
    const { db, state } = fakeDatabase(new Date(now.getTime() - 20 * DAY).toISOString());
    state.failWrites = 1;
    await initDatabase(db);
    await expect(measureTimeGap()).rejects.toBe('database is locked');
    vi.setSystemTime(new Date(now.getTime() + 1000));
    expect(await measureTimeGap()).toMatchObject({ gapMs: 20 * DAY, tier: 'long' });
    expect(state.writes).toEqual([now.toISOString()]);
  });
});
