import { describe, expect, it, vi } from 'vitest';

vi.mock('../../domain/planning-snapshot', () => ({
  loadDailyPlanningData: vi.fn(() => Promise.reject(new Error('database not loaded: "sqlite:kestrow-beta.db"'))),
  saveDailyPlanning: vi.fn(),
}));
vi.mock('../../domain/daily-placement', () => ({
  runDailyPlacementPass: vi.fn(() => Promise.resolve({ wroteAnything: false })),
}));

const { useDailyPlanningStore } = await import('./planning-store');
const { runPlacementPollTick } = await import('./placement-poll');
const { runDailyPlacementPass } = await import('../../domain/daily-placement');

describe('a snapshot that cannot be read', () => {
  it('keeps the sheet closed and lets the placement poll run again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await useDailyPlanningStore.getState().openSheet();
    expect(useDailyPlanningStore.getState()).toMatchObject({ open: false, sessionActive: false });
    await runPlacementPollTick({ current: false });
    expect(runDailyPlacementPass).toHaveBeenCalledTimes(1);
  });
});
