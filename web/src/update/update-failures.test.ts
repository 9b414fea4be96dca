import { afterEach, describe, expect, it, vi } from 'vitest';
import type { BugReportPayload } from '../diagnostics/report-payload';
import type { UpdateCheckResult } from './update-results';
import {
  consumePendingDiagnosticReport,
  handleUpdateResult,
  SIGNATURE_TOAST,
  type PendingDiagnosticReportStore,
  type UpdateFailureAdapter,
} from './update-failures';

function memoryStore(): PendingDiagnosticReportStore & { text: string | null } {
  const store = {
    supported: true,
    text: null as string | null,
    read: () => Promise.resolve(store.text),
    write: (text: string) => {
      store.text = text;
      return Promise.resolve();
    },
    delete: () => {
      store.text = null;
      return Promise.resolve();
    },
  };
  return store;
}

const BASELINE = {
  app_version: '0.3.1',
  commit_sha: 'unknown',
  build_variant: 'beta',
  platform: 'linux' as const,
  os_version: 'unknown',
  local_time: '2026-03-03T09:05:07.123Z',
  submission_id: 'sub-1',
};

/** An adapter that writes every step it is asked for into one list, in order. */
function recordingAdapter() {
  const steps: string[] = [];
  const reports: BugReportPayload[] = [];
  const events: Array<[string, Record<string, unknown> | undefined]> = [];
  const store = memoryStore();
  const adapter: UpdateFailureAdapter = {
    showErrorToast: (message) => steps.push(`toast: ${message}`),
    captureError: (report) => {
      steps.push(`capture ${report.type}/${report.featureContext}: ${report.detail?.message ?? ''}`);
      return Promise.resolve();
    },
    submitBugReport: (payload) => {
      steps.push('report');
      reports.push(payload);
      return Promise.resolve();
    },
    deleteMarker: () => {
      steps.push('delete marker');
      return Promise.resolve();
    },
    markerWasWritten: true,
    diagnosticReportAdapter: store,
    assembleBaseline: () => Promise.resolve({ ...BASELINE }),
    readCurrentSessionSync: () => [],
    recordUpdateEvent: (name, fields) => {
      steps.push(`event ${name}`);
      events.push([name, fields]);
    },
  };
  return { adapter, steps, reports, events, store };
}

const SIGNATURE: UpdateCheckResult = {
  kind: 'signature-invalid',
  errorCode: 'SIG_MISMATCH',
  manifestUrlHost: 'updates.example.test',
  attemptedVersion: '0.4.0',
  currentVersion: '0.3.1',
};
const SIGNATURE_MESSAGE =
  'update signature verification failed (error_code: SIG_MISMATCH, host: updates.example.test, attempted: 0.4.0, current: 0.3.1)';

afterEach(() => {
  vi.useRealTimers();
});

describe('an update result', () => {
  it('of a bad signature toasts, captures, reports, deletes the marker and records, in that order', async () => {
    const { adapter, steps, reports, events } = recordingAdapter();
    await handleUpdateResult(SIGNATURE, adapter);
    expect(steps).toEqual([
      `toast: ${SIGNATURE_TOAST}`,
      `capture update/auto_update: ${SIGNATURE_MESSAGE}`,
      'report',
      'delete marker',
      'event update_signature_verification_failed',
    ]);
    expect(reports[0]).toEqual({
      ...BASELINE,
      category: 'bug',
      description: `Automatic report: ${SIGNATURE_MESSAGE}.`,
      action_trail: [],
      view_snapshot: { view: 'auto_update' },
      diagnostic_log: [],
      log_truncated: false,
      log_entries_omitted: 0,
    });
    expect(events[0]?.[1]).toEqual({
      error_code: 'SIG_MISMATCH',
      manifest_url_host: 'updates.example.test',
      attempted_version: '0.4.0',
      current_version: '0.3.1',
    });
  });

  it('of a bad signature stops before its event when the marker cannot be deleted', async () => {
    const { adapter, steps } = recordingAdapter();
    adapter.deleteMarker = () => Promise.reject(new Error('marker locked'));
    await expect(handleUpdateResult(SIGNATURE, adapter)).rejects.toThrow('marker locked');
    expect(steps.some((step) => step.startsWith('event'))).toBe(false);
  });

  it.each<[string, UpdateCheckResult, string[], Record<string, unknown> | undefined]>([
    ['an unreachable feed', { kind: 'feed-unreachable', errorClass: 'timeout' }, ['event update_check_failed_network'], { error_class: 'timeout' }],
    [
      'a downgrade',
      { kind: 'downgrade-attempt', attemptedVersion: '0.3.0', currentVersion: '0.3.1' },
      ['event update_downgrade_blocked'],
      { attempted_version: '0.3.0', current_version: '0.3.1' },
    ],
    [
      'a missing artifact',
      { kind: 'artifact-unavailable', artifactUrlHost: 'cdn.example.test', httpStatus: 404 },
      ['delete marker', 'event update_check_failed_artifact'],
      { artifact_url_host: 'cdn.example.test', http_status: 404 },
    ],
    ['no update', { kind: 'no-update' }, [], undefined],
    ['an aborted install', { kind: 'install-aborted', reason: 'backup-failed' }, [], undefined],
    ['a pending update', { kind: 'pending-apply', version: '0.4.0', urgent: true }, [], undefined],
  ])('of %s takes only its own steps', async (_, result, expected, fields) => {
    const { adapter, steps, events } = recordingAdapter();
    await handleUpdateResult(result, adapter);
    expect(steps).toEqual(expected);
    expect(events[0]?.[1]).toEqual(fields);
  });
});

describe('a broken manifest', () => {
  it('seen twice in a run is reported once at the next start, with the later time', async () => {
    const { adapter, store, events } = recordingAdapter();
    const broken: UpdateCheckResult = { kind: 'malformed-manifest', parseErrorCode: 'SCHEMA_INVALID', manifestUrlHost: 'feed.example.test' };
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-03T09:00:00.000Z'));
    await handleUpdateResult(broken, adapter);
    vi.setSystemTime(new Date('2026-03-03T15:00:00.000Z'));
    await handleUpdateResult(broken, adapter);
    expect(events.map(([name]) => name)).toEqual(['update_check_failed_manifest', 'update_check_failed_manifest']);
    expect(store.text).toBe(
      '{"kind":"malformed_manifest","detected_at":"2026-03-03T15:00:00.000Z","manifest_url_host":"feed.example.test","parse_error_code":"SCHEMA_INVALID"}',
    );

    const sent: BugReportPayload[] = [];
    const submitBugReport = (payload: BugReportPayload) => {
      // The file is gone before the report leaves, so a failed send is not repeated from it.
      expect(store.text).toBeNull();
      sent.push(payload);
      return Promise.resolve();
    };
    await consumePendingDiagnosticReport({ diagnosticReportAdapter: store, submitBugReport });
    await consumePendingDiagnosticReport({ diagnosticReportAdapter: store, submitBugReport });
    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject({
      category: 'bug',
      description:
        'Automatic report: the update feed returned a manifest that failed schema validation (parse_error_code: SCHEMA_INVALID, host: feed.example.test), detected 2026-03-03T15:00:00.000Z.',
      view_snapshot: { view: 'auto_update' },
      action_trail: [],
    });
  });

  it.each([
    ['an empty object', '{}'],
    ['text that is not JSON', 'manifest!'],
    ['a list', '["SCHEMA_INVALID"]'],
  ])('file holding %s is deleted and nothing is sent', async (_, text) => {
    const store = memoryStore();
    store.text = text;
    const submitBugReport = vi.fn(() => Promise.resolve());
    await consumePendingDiagnosticReport({ diagnosticReportAdapter: store, submitBugReport });
    expect(store.text).toBeNull();
    expect(submitBugReport).not.toHaveBeenCalled();
  });
});
