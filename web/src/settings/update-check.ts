import { bootNeighbours, type UpdateCheckResult } from '../boot/neighbours';
import { applyUpdateResult } from '../update/update-store';

export type VersionStatus = 'idle' | 'checking' | 'pending-apply' | 'latest' | 'failed';

const NOT_FAILURES = new Set(['no-update', 'pending-apply']);

/** A result that is neither "no update" nor an installed update is a failure: never "latest". */
export function statusAfterCheck(result: Pick<UpdateCheckResult, 'kind'>): VersionStatus {
  if (result.kind === 'pending-apply') return 'pending-apply';
  return NOT_FAILURES.has(result.kind) ? 'latest' : 'failed';
}

/** Runs one manual check and hands its result to the failure handling with an adapter of its own. */
export async function runManualUpdateCheck(): Promise<VersionStatus> {
  const cycle = bootNeighbours().updateCycle;
  // Without an updater the feed cannot be read.
  if (!cycle) return 'failed';
  try {
    const result = await cycle.runUpdateCheck();
    applyUpdateResult(result);
    await cycle.handleUpdateResult(result, cycle.createUpdateFailureAdapter());
    return statusAfterCheck(result);
  } catch (error) {
    console.error('manual update check failed:', error);
    return 'failed';
  }
}
