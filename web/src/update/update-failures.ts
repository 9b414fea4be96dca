/**
 * What each update result means for the user and for the makers: the toast, the captured error,
 * the automatic report, the marker that must go and the telemetry event. A manifest the feed
 * served broken is reported one start later, from a small file in the application data folder.
 */
import { getBackupPlatform, isBackupSupported } from '../backup/platform';
import { nowIso } from '../services/clock';
import { readCurrentSessionSync, type DiagnosticLogEntry } from '../services/diagnostic-log';
import { captureError, type CapturedError } from '../diagnostics/error-capture';
import { buildReportBaseline, getReportBaseline } from '../diagnostics/report-baseline';
import type { BugReportPayload, ReportBaseline } from '../diagnostics/report-payload';
import { submitBugReport } from '../diagnostics/report-send';
import { recordUpdateEvent, type UpdateEventFields, type UpdateEventName } from '../diagnostics/update-telemetry';
import { invoke, isDesktopShell } from '../bridge/invoke';
import { showErrorToast } from '../shell/notices/toast-store';
import type { UpdateCheckResult } from './update-results';

export const PENDING_DIAGNOSTIC_REPORT_FILE = 'pending-diagnostic-report.json';
export const SIGNATURE_TOAST = "We couldn't verify this update, so we didn't install it. We've sent a report automatically.";

export interface PendingDiagnosticReportStore {
  supported: boolean;
  read(): Promise<string | null>;
  write(text: string): Promise<void>;
  delete(): Promise<void>;
}

export interface UpdateFailureAdapter {
  showErrorToast(message: string): void;
  captureError(report: CapturedError): Promise<void>;
  submitBugReport(payload: BugReportPayload): Promise<void>;
  deleteMarker(): Promise<void>;
  markerWasWritten: boolean;
  diagnosticReportAdapter: PendingDiagnosticReportStore;
  assembleBaseline(): Promise<ReportBaseline>;
  readCurrentSessionSync(): DiagnosticLogEntry[];
  recordUpdateEvent(name: UpdateEventName, fields?: UpdateEventFields): void;
}

/** The shell's number for the application data folder. */
const APP_DATA = 14;
const fileOptions = { baseDir: APP_DATA };

export function pendingDiagnosticReportStore(): PendingDiagnosticReportStore {
  if (!isDesktopShell()) {
    return { supported: false, read: () => Promise.resolve(null), write: () => Promise.resolve(), delete: () => Promise.resolve() };
  }
  const path = PENDING_DIAGNOSTIC_REPORT_FILE;
  const exists = () => invoke<boolean>('plugin:fs|exists', { path, options: fileOptions });
  return {
    supported: true,
    async read() {
      if (!(await exists())) return null;
      return invoke<string>('plugin:fs|read_text_file', { path, options: fileOptions });
    },
    async write(text) {
      await invoke('plugin:fs|write_text_file', { path, data: text, options: fileOptions });
    },
    async delete() {
      if (await exists()) await invoke('plugin:fs|remove', { path, options: fileOptions });
    },
  };
}

export function createUpdateFailureAdapter(): UpdateFailureAdapter {
  return {
    showErrorToast: (message) => showErrorToast(message),
    captureError,
    submitBugReport,
    deleteMarker: async () => {
      if (isBackupSupported()) await getBackupPlatform().deleteMarker();
    },
    markerWasWritten: true,
    diagnosticReportAdapter: pendingDiagnosticReportStore(),
    assembleBaseline: getReportBaseline,
    readCurrentSessionSync,
    recordUpdateEvent,
  };
}

function automaticReport(baseline: ReportBaseline, description: string, log: DiagnosticLogEntry[]): BugReportPayload {
  return {
    ...baseline,
    category: 'bug',
    description,
    action_trail: [],
    view_snapshot: { view: 'auto_update' },
    diagnostic_log: log,
    log_truncated: false,
    log_entries_omitted: 0,
  };
}

export async function submitAutomaticUpdateReport(adapter: UpdateFailureAdapter, description: string): Promise<void> {
  const baseline = await adapter.assembleBaseline();
  await adapter.submitBugReport(automaticReport(baseline, description, adapter.readCurrentSessionSync()));
}

/** Each step waits for the one before; a step that raises ends the handling and reaches the caller. */
export async function handleUpdateResult(result: UpdateCheckResult, adapter: UpdateFailureAdapter): Promise<void> {
  switch (result.kind) {
    case 'signature-invalid': {
      adapter.showErrorToast(SIGNATURE_TOAST);
      const message =
        `update signature verification failed (error_code: ${result.errorCode}, host: ${result.manifestUrlHost}, ` +
        `attempted: ${result.attemptedVersion || 'unknown'}, current: ${result.currentVersion})`;
      await adapter.captureError({ type: 'update', featureContext: 'auto_update', detail: { message } });
      await submitAutomaticUpdateReport(adapter, `Automatic report: ${message}.`);
      if (adapter.markerWasWritten) await adapter.deleteMarker();
      adapter.recordUpdateEvent('update_signature_verification_failed', {
        error_code: result.errorCode,
        manifest_url_host: result.manifestUrlHost,
        attempted_version: result.attemptedVersion,
        current_version: result.currentVersion,
      });
      return;
    }
    case 'feed-unreachable':
      adapter.recordUpdateEvent('update_check_failed_network', { error_class: result.errorClass });
      return;
    case 'malformed-manifest':
      // A later detection in the same run replaces the file, so the next start sends one report.
      await adapter.diagnosticReportAdapter.write(
        JSON.stringify({
          kind: 'malformed_manifest',
          detected_at: nowIso(),
          manifest_url_host: result.manifestUrlHost,
          parse_error_code: result.parseErrorCode,
        }),
      );
      adapter.recordUpdateEvent('update_check_failed_manifest', {
        parse_error_code: result.parseErrorCode,
        manifest_url_host: result.manifestUrlHost,
      });
      return;
    case 'downgrade-attempt':
      adapter.recordUpdateEvent('update_downgrade_blocked', {
        attempted_version: result.attemptedVersion,
        current_version: result.currentVersion,
      });
      return;
    case 'artifact-unavailable':
      await adapter.deleteMarker();
      adapter.recordUpdateEvent('update_check_failed_artifact', {
        artifact_url_host: result.artifactUrlHost,
        http_status: result.httpStatus,
      });
      return;
    case 'no-update':
    case 'install-aborted':
    case 'pending-apply':
      return;
  }
}

/** Sends the report a broken manifest left for this start; the file goes first, so it is sent once. */
export async function consumePendingDiagnosticReport({
  diagnosticReportAdapter,
  submitBugReport: submit,
}: {
  diagnosticReportAdapter: PendingDiagnosticReportStore;
  submitBugReport(payload: BugReportPayload): Promise<void>;
}): Promise<void> {
  const text = await diagnosticReportAdapter.read();
  if (!text) return;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    await diagnosticReportAdapter.delete();
    return;
  }
  const report = typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : null;
  if (typeof report?.['parse_error_code'] !== 'string') {
    await diagnosticReportAdapter.delete();
    return;
  }
  await diagnosticReportAdapter.delete();
  const description =
    'Automatic report: the update feed returned a manifest that failed schema validation ' +
    `(parse_error_code: ${report['parse_error_code']}, host: ${String(report['manifest_url_host'])}), ` +
    `detected ${String(report['detected_at'])}.`;
  await submit(automaticReport(buildReportBaseline(), description, readCurrentSessionSync()));
}
