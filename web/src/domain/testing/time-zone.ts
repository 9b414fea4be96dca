import { afterAll, beforeAll } from 'vitest';

/**
 * Two zones whose daylight-saving changes fall on different kinds of day: Berlin moves its clocks
 * at 02:00 and 03:00, Santiago at midnight, so one local midnight there does not exist.
 */
export const PINNED_TIME_ZONES = ['Europe/Berlin', 'America/Santiago'] as const;

/** Runs the enclosing suite with the process's local zone set to `zone`; dates must be made inside it. */
export function useTimeZone(zone: string): void {
  let previous: string | undefined;
  beforeAll(() => {
    previous = process.env['TZ'];
    process.env['TZ'] = zone;
  });
  afterAll(() => {
    if (previous === undefined) delete process.env['TZ'];
    else process.env['TZ'] = previous;
  });
}

/** A local moment from "YYYY-MM-DD" and an optional "HH:MM" (noon when absent). */
export function localMoment(day: string, time = '12:00'): Date {
  const [year, month, date] = day.split('-').map(Number);
  const [hours, minutes] = time.split(':').map(Number);
  return new Date(year ?? 0, (month ?? 1) - 1, date ?? 1, hours ?? 12, minutes ?? 0);
}
