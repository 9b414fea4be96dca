/**
 * The minimum supported version the feed declares: read before the database opens and, when the
 * running build is below it, repaired by updating at once and restarting.
 */
import { APP_VERSION } from '../services/build-facts';
import { recordUpdateEvent } from '../diagnostics/update-telemetry';
import { readUpdateFloor, type UpdateCheckOptions } from './update-cycle';
import type { UpdateCheckResult } from './update-results';
import { isVersionGreater } from './versions';

export const REPAIR_TIME_LIMIT_MS = 120_000;
/** A feed that never answers must not hold the start on the waiting screen. */
export const FLOOR_READ_TIME_LIMIT_MS = 15_000;
export const REPAIR_TARGET_KEY = 'version-floor-repair-target';

export type FloorVerdict = 'pass' | 'below-floor';
export type RepairOutcome = 'success' | 'failure';

let rememberedWebsiteUrl: string | undefined;

export function floorVerdict(running: string, minimum: string | null): FloorVerdict {
  if (minimum === null) return 'pass';
  return isVersionGreater(minimum, running) === true ? 'below-floor' : 'pass';
}

function withinLimit<T>(work: Promise<T>, ms: number, onTimeout: T): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<T>((resolve) => {
    timer = setTimeout(() => resolve(onTimeout), ms);
  });
  return Promise.race([work, limit]).finally(() => clearTimeout(timer));
}

/** The storage that outlives a restart; a page without it simply has no loop guard. */
function readRepairTarget(): string | null {
  try {
    return window.localStorage.getItem(REPAIR_TARGET_KEY);
  } catch {
    return null;
  }
}

function writeRepairTarget(version: string | null): void {
  try {
    if (version === null) window.localStorage.removeItem(REPAIR_TARGET_KEY);
    else window.localStorage.setItem(REPAIR_TARGET_KEY, version);
  } catch {
    // Without storage the guard is lost, never the repair.
  }
}

export async function checkVersionFloor(
  readFloor: () => Promise<{ minimumSupportedVersion: string | null; websiteUrl?: string }> = readUpdateFloor,
  running = APP_VERSION,
): Promise<FloorVerdict> {
  const floor = await withinLimit(
    readFloor().catch(() => ({ minimumSupportedVersion: null })),
    FLOOR_READ_TIME_LIMIT_MS,
    { minimumSupportedVersion: null },
  );
  rememberedWebsiteUrl = 'websiteUrl' in floor ? floor.websiteUrl : undefined;
  const verdict = floorVerdict(running, floor.minimumSupportedVersion);
  // Past the floor, an earlier repair did what it had to.
  if (verdict === 'pass') writeRepairTarget(null);
  return verdict;
}

export function lastFloorWebsiteUrl(): string | undefined {
  return rememberedWebsiteUrl;
}

/**
 * Installs the offered version and restarts, within two minutes. The same version coming back
 * after a restart it was installed for did not lift the floor, so it blocks instead of looping.
 */
export async function repairBelowFloor({
  runUpdateCycle,
  relaunch,
}: {
  runUpdateCycle: (options?: UpdateCheckOptions) => Promise<UpdateCheckResult>;
  relaunch: () => Promise<void>;
}): Promise<RepairOutcome> {
  const timedOut = Symbol('timed out');
  const result = await withinLimit<UpdateCheckResult | typeof timedOut>(
    runUpdateCycle({ skipMarker: true }).catch((): UpdateCheckResult => ({ kind: 'no-update' })),
    REPAIR_TIME_LIMIT_MS,
    timedOut,
  );
  if (result !== timedOut && result.kind === 'pending-apply' && readRepairTarget() !== result.version) {
    writeRepairTarget(result.version);
    try {
      await relaunch();
      return 'success';
    } catch (error) {
      console.warn('restart after the floor update failed:', error);
    }
  }
  recordUpdateEvent('update_version_floor_blocked');
  return 'failure';
}
