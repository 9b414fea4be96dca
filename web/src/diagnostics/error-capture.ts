import { nowIso } from './clock';
import { appendDiagnosticLog, ERROR_TYPES, FEATURE_CONTEXTS, type ErrorType, type FeatureContext } from './diagnostic-log';
import { provideShellServices } from '../shell/services';

export interface ErrorDetail {
  message?: string;
  stack?: string;
  state?: Record<string, unknown>;
}

export interface CapturedError {
  type: ErrorType;
  featureContext: FeatureContext;
  detail?: ErrorDetail;
}

/** Counts a captured error as an analytics event; analytics provides it, so it can queue through the outbox. */
export type ErrorCounter = (type: ErrorType, featureContext: FeatureContext) => void;

let countError: ErrorCounter = () => {};

/** Replaces the error counter; returns a function that puts the previous one back. */
export function provideErrorCounter(counter: ErrorCounter): () => void {
  const previous = countError;
  countError = counter;
  return () => {
    countError = previous;
  };
}

const errorTypes: ReadonlySet<string> = new Set(ERROR_TYPES);
const featureContexts: ReadonlySet<string> = new Set(FEATURE_CONTEXTS);

function checkVocabulary(report: CapturedError): void {
  if (!errorTypes.has(report.type)) {
    throw new Error(`captureError: out-of-vocabulary error_type "${String(report.type)}"`);
  }
  if (!featureContexts.has(report.featureContext)) {
    throw new Error(`captureError: out-of-vocabulary feature_context "${String(report.featureContext)}"`);
  }
}

function logEntry(report: CapturedError): Promise<void> {
  const detail = report.detail ?? {};
  return appendDiagnosticLog({
    timestamp: nowIso(),
    error_type: report.type,
    feature_context: report.featureContext,
    message: detail.message ?? '',
    ...(detail.stack !== undefined ? { stack: detail.stack } : {}),
    ...(detail.state !== undefined ? { state: detail.state } : {}),
  });
}

/**
 * Records an error in the diagnostic log and counts it as an analytics event. A type or
 * context outside its vocabulary throws from the call itself, before anything is recorded;
 * the result completes when the log entry has been saved.
 */
export function captureError(report: CapturedError): Promise<void> {
  checkVocabulary(report);
  const saved = logEntry(report);
  try {
    countError(report.type, report.featureContext);
  } catch {
    // Counting is best effort; the log entry is what the caller waits for.
  }
  return saved;
}

/**
 * The log half of `captureError`, without the analytics event: for errors about analytics
 * sending itself, whose event could be refused the same way and feed the outbox for ever.
 */
export function captureErrorLogOnly(report: CapturedError): Promise<void> {
  checkVocabulary(report);
  return logEntry(report);
}

// The shell's error boundary captures through its services seam.
provideShellServices({ captureError: (report) => captureError(report as CapturedError) });
