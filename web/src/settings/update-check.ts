import { bootNeighbours, type UpdateCheckResult } from '../boot/neighbours';

export type VersionStatus = 'idle' | 'checking' | 'pending-apply' | 'latest' | 'failed';

const NOT_FAILURES = new Set(['no-update', 'pending-apply']);

/** A result that is neither "no update" nor an installed update is a failure: never "latest". */
export function statusAfterCheck(result: UpdateCheckResult): VersionStatus {
  if (result.kind === 'pending-apply') return 'pending-apply';
  return NOT_FAILURES.has(result.kind) ? 'latest' : 'failed';
}

/** Without an updater in this build the feed cannot be read. */
const NO_UPDATER: UpdateCheckResult = { kind: 'feed-unreachable' };

/** Runs one manual check and hands its result to the failure handling. */
export async function runManualUpdateCheck(): Promise<VersionStatus> {
  const neighbours = bootNeighbours();
  try {
    const result = neighbours.runUpdateCheck ? await neighbours.runUpdateCheck() : NO_UPDATER;
    neighbours.handleUpdateCheckFailure(result, neighbours.createUpdateFailureAdapter());
    return statusAfterCheck(result);
  } catch (error) {
    console.error('manual update check failed:', error);
    return 'failed';
  }
}
