import { captureAnalyticsEvent } from '../services/analytics';
import { checkVocabulary, logEntry, type CapturedError } from '../services/error-log';

export { captureErrorLogOnly, type CapturedError, type ErrorDetail } from '../services/error-log';

/**
 * Records an error in the diagnostic log and counts it as an analytics event. A type or
 * context outside its vocabulary throws from the call itself, before anything is recorded;
 * the result completes when the log entry has been saved.
 */
export function captureError(report: CapturedError): Promise<void> {
  checkVocabulary(report);
  const saved = logEntry(report);
  try {
    // Counting an error must never raise another one.
    captureAnalyticsEvent('error_encountered', { error_type: report.type, feature_context: report.featureContext }).catch(
      () => {},
    );
  } catch {
    // Counting is best effort; the log entry is what the caller waits for.
  }
  return saved;
}
