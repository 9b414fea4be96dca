/** Suite set-up shared by the recurrence, routine and planning scenarios (tests only). */
import { afterAll, afterEach, beforeAll, beforeEach, vi } from 'vitest';
import type { Row } from '../../data';
import type { ScenarioEngine } from './engines';
import type { Snapshot } from './scenario';

/** Wednesday 2024-03-06 09:00 local time. */
export const PINNED_NOW = new Date(2024, 2, 6, 9, 0, 0);

/** Each test of the suite starts on a fresh database with the fixture's rows and the clock pinned. */
export function useFixtureDatabase(engine: ScenarioEngine, fixture: string, now: Date = PINNED_NOW): void {
  beforeAll(() => engine.start());
  afterAll(() => engine.stop());
  beforeEach(async () => {
    vi.useFakeTimers({ now, toFake: ['Date'] });
    await engine.open(fixture);
  });
  afterEach(() => {
    vi.useRealTimers();
  });
}

export function taskRowOf(snapshot: Snapshot, id: string): Row | undefined {
  return snapshot['tasks']?.find((task) => task['id'] === id);
}

/** The named columns of a row, for comparing only what a case is about. */
export function columnsOf(row: Row | undefined, ...columns: string[]): Row {
  return Object.fromEntries(columns.map((column) => [column, row?.[column]]));
}
