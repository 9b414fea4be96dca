/** How long the user was away since the previous start, and the welcome that gap earns. */
import { query, systemMutate } from '../data';
import { getNow } from '../services/clock';
import type { TimeGapResult, TimeGapTier } from '../shell/navigation/time-gap-store';

const HOUR_MS = 3600000;
const DAY_MS = 24 * HOUR_MS;

export const TIME_GAP_THRESHOLDS = {
  active: 53 * HOUR_MS,
  short: 5 * DAY_MS,
  medium: 14 * DAY_MS,
  long: 60 * DAY_MS,
} as const;

/** The first bound is exclusive, the others inclusive; a gap that is not a number is "extended". */
export function classifyTimeGap(gapMs: number): TimeGapTier {
  if (gapMs < TIME_GAP_THRESHOLDS.active) return 'active';
  if (gapMs <= TIME_GAP_THRESHOLDS.short) return 'short';
  if (gapMs <= TIME_GAP_THRESHOLDS.medium) return 'medium';
  if (gapMs <= TIME_GAP_THRESHOLDS.long) return 'long';
  return 'extended';
}

const NEUTRAL: TimeGapResult = { lastOpenedAt: null, gapMs: 0, tier: 'active', isFirstLaunch: true };

function gapSince(lastOpenedAt: string, now: Date): TimeGapResult {
  const gapMs = now.getTime() - new Date(lastOpenedAt).getTime();
  return { lastOpenedAt, gapMs, tier: classifyTimeGap(gapMs), isFirstLaunch: false };
}

let measured: TimeGapResult | null = null;
// The gap found by the first read of this run, with the time it was read, until it is stored.
let found: { result: TimeGapResult; now: Date } | null = null;
let inFlight = false;

/**
 * Measured once per run of the interface: a later call returns the first result, and a call
 * while the first is still running gets the neutral result. When storing the new start time
 * fails, the call rejects and the next call stores it again for the gap already found, so a
 * retried start does not measure a gap of seconds.
 */
export async function measureTimeGap(): Promise<TimeGapResult> {
  if (measured) return measured;
  if (inFlight) return { ...NEUTRAL };
  inFlight = true;
  try {
    if (!found) {
      const rows = await query<{ last_opened_at: string | null }>('time_gap.select_user_preferences');
      const now = getNow();
      const last = rows[0]?.last_opened_at;
      found = { result: last ? gapSince(last, now) : { ...NEUTRAL }, now };
    }
    await systemMutate('time_gap.update_user_preferences', [found.now.toISOString()]);
    measured = found.result;
    return measured;
  } finally {
    inFlight = false;
  }
}

/** Tests start a new run of the interface. */
export function resetTimeGapMeasurement(): void {
  measured = null;
  found = null;
  inFlight = false;
}
