import { selfHealErrorKind } from '../backup/policy';
import { captureError } from '../diagnostics/error-capture';

let reported = false;

/**
 * One report per page load of a failed repair at start. Only the error's kind is sent, never
 * its message; the report is not awaited and its failure does not matter.
 */
export function reportSelfHealFailureOnce(error: unknown): void {
  if (reported) return;
  reported = true;
  try {
    captureError({ type: 'backup', featureContext: 'backup_recovery', detail: { message: selfHealErrorKind(error) } }).catch(
      () => {},
    );
  } catch {
    // The report is bookkeeping.
  }
}

