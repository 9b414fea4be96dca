/** Hands the recovery screen and the restore flows to the start-up. */
import { restoreErrorMessage, runRestore, runStartFresh } from '../backup/restore-flow';
import { provideBootNeighbours, type RestoreOptions, type RestoreOutcome } from '../boot/neighbours';
import { damagedExportMessage } from './recovery-policy';
import { RecoveryScreen } from './RecoveryScreen';

/** The start-up offers no cancelling, so a cancelled outcome cannot come back from it. */
async function restoreWithoutCancel(sourcePath: string, options: RestoreOptions): Promise<RestoreOutcome> {
  const outcome = await runRestore(sourcePath, options);
  if ('cancelled' in outcome) throw new Error('a restore without a cancel check was cancelled');
  return outcome;
}

export function provideRecovery(): () => void {
  return provideBootNeighbours({
    RecoveryScreen,
    runRestore: restoreWithoutCancel,
    runStartFresh,
    restoreErrorMessage,
    damagedExportMessage,
  });
}
