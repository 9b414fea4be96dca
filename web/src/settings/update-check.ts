import type { UpdateCycle } from '../update/update-cycle-parts';
import { applyUpdateResult } from '../update/update-store';

/** Runs one manual check and hands its result to the failure handling with an adapter of its own. */
export async function runManualUpdateCheck(cycle: UpdateCycle | null): Promise<void> {
  // Without an updater the feed cannot be read: nothing to write into the store.
  if (!cycle) return;
  try {
    const result = await cycle.runUpdateCheck();
    applyUpdateResult(result);
    await cycle.handleUpdateResult(result, cycle.createUpdateFailureAdapter());
  } catch (error) {
    console.error('manual update check failed:', error);
  }
}
