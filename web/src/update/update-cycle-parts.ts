import type { UpdateFailureAdapter } from './update-failures';
import type { UpdateCheckResult } from './update-results';

/** The update check, and what is done with its result, both for the timer and the manual check. */
export interface UpdateCycle {
  runUpdateCheck(options?: { skipMarker?: boolean }): Promise<UpdateCheckResult>;
  createUpdateFailureAdapter(): UpdateFailureAdapter;
  handleUpdateResult(result: UpdateCheckResult, adapter: UpdateFailureAdapter): Promise<void>;
}
