import { nowIso } from './clock';
import { appendDiagnosticLog, ERROR_TYPES, FEATURE_CONTEXTS, type ErrorType, type FeatureContext } from './diagnostic-log';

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

const errorTypes: ReadonlySet<string> = new Set(ERROR_TYPES);
const featureContexts: ReadonlySet<string> = new Set(FEATURE_CONTEXTS);

export function checkVocabulary(report: CapturedError): void {
  if (!errorTypes.has(report.type)) {
    throw new Error(`captureError: out-of-vocabulary error_type "${String(report.type)}"`);
  }
  if (!featureContexts.has(report.featureContext)) {
    throw new Error(`captureError: out-of-vocabulary feature_context "${String(report.featureContext)}"`);
  }
}

export function logEntry(report: CapturedError): Promise<void> {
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
 * The log half of `captureError`, without the analytics event: for errors about analytics
 * sending itself, whose event could be refused the same way and feed the outbox for ever.
 */
export function captureErrorLogOnly(report: CapturedError): Promise<void> {
  checkVocabulary(report);
  return logEntry(report);
}
