import { describe, expect, it, vi } from 'vitest';
import { announced } from '../../../test/announcements';

vi.mock('../../domain/planning-snapshot', () => ({
  loadDailyPlanningData: vi.fn(() => Promise.reject(new Error('database not loaded: "sqlite:kestrow-beta.db"'))),
  saveDailyPlanning: vi.fn(),
}));
vi.mock('../../domain/daily-placement', () => ({
  runDailyPlacementPass: vi.fn(() => Promise.resolve({ wroteAnything: true, placed: ['Lift', 'Journal'] })),
}));

const { useDailyPlanningStore } = await import('./planning-store');
const { runPlacementPollTick } = await import('./placement-poll');
const { runDailyPlacementPass } = await import('../../domain/daily-placement');
const { useNavigationStore } = await import('../../shell/navigation/navigation-store');

describe('a snapshot that cannot be read', () => {
  it('keeps the sheet closed and lets the placement poll run again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await useDailyPlanningStore.getState().openSheet();
    expect(useDailyPlanningStore.getState()).toMatchObject({ open: false, sessionActive: false });
    await runPlacementPollTick({ current: false });
    expect(runDailyPlacementPass).toHaveBeenCalledTimes(1);
  });
});

describe('a placement poll tick', () => {
  it('announces what it put on today only while the daily view shows', async () => {
    useNavigationStore.setState({ currentView: 'settings' });
    await runPlacementPollTick({ current: false });
    useNavigationStore.setState({ currentView: 'daily' });
    await runPlacementPollTick({ current: false });
    await vi.waitFor(() => expect(announced()).toContain('Journal added to today'));
    expect(announced().filter((line) => line === 'Lift added to today')).toHaveLength(1);
  });
});
