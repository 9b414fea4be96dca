import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DiagnosticLogEntry } from '../services/diagnostic-log';
import { buildReportBaseline, platformFromUserAgent } from './report-baseline';
import { buildCrashPayload, sanitizeReportPayload, truncateLogForTransport } from './report-filters';
import type { BugReportPayload } from './report-payload';
import { createFakeHost, settle, type FakeHost } from '../services/testing/fake-host';
import { loadServices } from './testing/services';


interface FilterCase {
  name: string;
  field: string;
  input: unknown;
  interface: unknown;
}

const casesFile = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../tests/report_filter_cases.json');
const filterCases = (JSON.parse(readFileSync(casesFile, 'utf8')) as { cases: FilterCase[] }).cases;
// The host reports the version of its compiled-in configuration; reports must carry the same one.
const appConfigFile = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../config/app.json');
const configuredVersion = (JSON.parse(readFileSync(appConfigFile, 'utf8')) as { version: string }).version;

function entry(n: number): DiagnosticLogEntry {
  return {
    id: `e${n}`,
    session_id: `s${n}`,
    timestamp: `2026-01-01T00:00:${String(n % 60).padStart(2, '0')}.000Z`,
    error_type: 'database',
    feature_context: 'task_grid',
    message: `entry ${n}`,
  };
}

function payload(overrides: Partial<BugReportPayload> = {}): BugReportPayload {
  return {
    ...buildReportBaseline(),
    category: 'bug',
    description: 'It froze when I clicked save',
    action_trail: [],
    view_snapshot: { view: 'daily_view' },
    diagnostic_log: [],
    log_truncated: false,
    log_entries_omitted: 0,
    ...overrides,
  };
}

describe('report filters', () => {
  it.each(filterCases.map((c) => [c.name, c] as const))('%s (shared with the native sanitiser)', (_name, row) => {
    const filtered = sanitizeReportPayload({ [row.field]: row.input } as Partial<BugReportPayload>);
    expect((filtered as Record<string, unknown>)[row.field]).toEqual(row.interface);
  });

  it('keeps the task fields in their listed order and leaves a report without scoped data as it is', () => {
    const filtered = sanitizeReportPayload({
      task_data: { due_date: '2026-02-01', title: 'x', task_id: 't', recurrence_rule: { interval: 1 }, state: 'active' },
    });
    expect(Object.keys(filtered.task_data ?? {})).toEqual(['task_id', 'state', 'due_date', 'recurrence_rule']);
    const plain = payload();
    expect(sanitizeReportPayload(plain)).toBe(plain);
  });

  it('cuts the log to the newest 1500 entries for transport, with a marker', () => {
    const exactly = payload({ diagnostic_log: Array.from({ length: 1500 }, (_, i) => entry(i + 1)) });
    expect(truncateLogForTransport(exactly)).toBe(exactly);

    const over = truncateLogForTransport(payload({ diagnostic_log: Array.from({ length: 1501 }, (_, i) => entry(i + 1)) }));
    const log = over.diagnostic_log ?? [];
    expect(log).toHaveLength(1501);
    expect(log[0]?.id).toBe('e2');
    expect(log[1499]?.id).toBe('e1501');
    expect(log[1500]).toEqual({
      id: 'log-truncation-marker',
      timestamp: entry(1501).timestamp,
      session_id: 's1501',
      error_type: 'unknown',
      feature_context: 'unknown',
      message: '[log truncated for transport — 1 more entries omitted]',
    });
    expect(Object.keys(log[1500] ?? {})).toEqual(['id', 'timestamp', 'session_id', 'error_type', 'feature_context', 'message']);
    expect(over.log_truncated).toBe(true);
    expect(over.log_entries_omitted).toBe(1);
  });

  it('builds a crash report from the crash members only, filtering scoped data', () => {
    const crash = buildCrashPayload({
      ...payload(),
      extension_context: { surface: 'x' },
      task_data: { task_id: 't', title: 'Secret' },
      email: 'me@example.com',
    });
    expect(crash).not.toHaveProperty('description');
    expect(crash).not.toHaveProperty('extension_context');
    expect(crash).not.toHaveProperty('email');
    expect(crash.task_data).toEqual({ task_id: 't' });
    expect(crash.category).toBe('bug');
  });
});

describe('report baseline', () => {
  afterEach(() => vi.useRealTimers());

  it('holds the seven baseline members in order', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-04T05:06:07.089Z'));
    const baseline = buildReportBaseline();
    expect(Object.keys(baseline)).toEqual([
      'app_version',
      'commit_sha',
      'build_variant',
      'platform',
      'os_version',
      'local_time',
      'submission_id',
    ]);
    expect(baseline).toMatchObject({ app_version: configuredVersion, commit_sha: 'unknown', build_variant: 'beta', os_version: 'unknown' });
    expect(baseline.local_time).toBe('2026-03-04T05:06:07.089Z');
    expect(baseline.submission_id).toMatch(new RegExp(`^sub-${Date.parse('2026-03-04T05:06:07.089Z')}-[0-9a-z]{6,}$`));
    expect(buildReportBaseline().submission_id).not.toBe(baseline.submission_id);
  });

  it.each([
    [undefined, 'linux'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36', 'windows'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15', 'macos'],
    ['Mozilla/5.0 (iPad; CPU OS 17_0) AppleWebKit/605.1.15', 'ios'],
    ['Mozilla/5.0 (Linux; Android 14; Pixel 8)', 'android'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'linux'],
  ])('the user agent %s reads as %s', (agent, platform) => {
    expect(platformFromUserAgent(agent)).toBe(platform);
  });

  it('takes platform and version from the OS information service, with fallbacks', async () => {
    const host = createFakeHost();
    host.answer('plugin:os|platform', () => 'windows');
    host.answer('plugin:os|version', () => '10.0.22631');
    host.answer('plugin:os|arch', () => 'x86_64');
    await loadServices(host);
    const report = await import('./report-baseline');
    expect(await report.getReportBaseline()).toMatchObject({ platform: 'windows', os_version: '10.0.22631' });

    await loadServices(createFakeHost());
    const unreachable = await import('./report-baseline');
    expect(await unreachable.getReportBaseline()).toMatchObject({ platform: 'linux', os_version: 'unknown' });
  });
});

describe('sending a report', () => {
  let host: FakeHost;
  let send: typeof import('./report-send');

  beforeEach(async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    vi.setSystemTime(new Date('2026-01-02T03:04:05.678Z'));
    host = createFakeHost();
    await loadServices(host);
    send = await import('./report-send');
  });

  afterEach(() => vi.useRealTimers());

  const queuedKinds = () => (JSON.parse(host.files.outbox ?? '[]') as { kind: string }[]).map((e) => e.kind);

  /** The native send answers only when the test says so. */
  function holdSends() {
    const waiting: { resolve: () => void; reject: (error: unknown) => void }[] = [];
    host.answer('send_bug_report', () => new Promise<null>((resolve, reject) => waiting.push({ resolve: () => resolve(null), reject })));
    return waiting;
  }

  it('answers "sent" when the report goes out, sanitised and cut for transport', async () => {
    const outcome = await send.submitBugReportWithTimeout(
      payload({ task_data: { task_id: 't', title: 'Buy a ring' }, diagnostic_log: Array.from({ length: 1501 }, (_, i) => entry(i)) }),
    );
    expect(outcome).toBe('sent');
    const sent = host.callsOf('send_bug_report');
    expect(sent).toHaveLength(1);
    const args = sent[0]?.args.args as { event: string; payload: BugReportPayload };
    expect(args.event).toBe('bug_report_submitted');
    expect(args.payload.task_data).toEqual({ task_id: 't' });
    expect(args.payload.log_entries_omitted).toBe(1);
    expect(host.files.outbox).toBeNull();
  });

  it('queues a report whose send fails', async () => {
    host.answer('send_bug_report', () => {
      throw { kind: 'send_failed', reason: 'non-2xx status 503', permanent: false };
    });
    expect(await send.submitBugReportWithTimeout(payload())).toBe('queued');
    expect(queuedKinds()).toEqual(['bug_report_submitted']);
  });

  it('answers "queued" after ten seconds for a send that takes twelve, and queues it once', async () => {
    const waiting = holdSends();
    let outcome: string | undefined;
    void send.submitBugReportWithTimeout(payload()).then((o) => (outcome = o));
    await vi.advanceTimersByTimeAsync(9999);
    expect(outcome).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(outcome).toBe('queued');
    expect(queuedKinds()).toEqual(['bug_report_submitted']);
    await vi.advanceTimersByTimeAsync(2000);
    waiting[0]?.resolve();
    await settle();
    expect(queuedKinds()).toEqual(['bug_report_submitted']);
    expect(host.callsOf('send_bug_report').length).toBeGreaterThanOrEqual(1);
  });

  it('does not queue twice when the send fails after the time-out', async () => {
    const waiting = holdSends();
    const outcome = send.submitBugReportWithTimeout(payload());
    await vi.advanceTimersByTimeAsync(10000);
    expect(await outcome).toBe('queued');
    waiting[0]?.reject({ kind: 'send_failed', reason: 'timed out', permanent: false });
    await settle();
    expect(queuedKinds()).toEqual(['bug_report_submitted']);
  });

  it('answers "failed" only when the outbox cannot store the report', async () => {
    host.answer('send_bug_report', () => {
      throw { kind: 'send_failed', reason: 'offline', permanent: false };
    });
    host.answer('write_outbox', () => {
      throw { kind: 'io', reason: 'disk full' };
    });
    expect(await send.submitBugReportWithTimeout(payload())).toBe('failed');
  });

  it('answers "queued" outside the desktop shell, where nothing can be stored', async () => {
    await loadServices(host, { desktop: false });
    const browserOnly = await import('./report-send');
    host.answer('send_bug_report', () => {
      throw 'command send_bug_report not found';
    });
    expect(await browserOnly.submitBugReportWithTimeout(payload())).toBe('queued');
  });

  it('sends crash reports for beta only, without the description', async () => {
    await send.sendCrashReport({ variant: 'dev', payload: payload() });
    expect(host.callsOf('send_bug_report')).toHaveLength(0);
    await send.sendCrashReport({ variant: 'beta', payload: payload() });
    const args = host.callsOf('send_bug_report')[0]?.args.args as { event: string; payload: Record<string, unknown> };
    expect(args.event).toBe('app_crashed');
    expect(args.payload).not.toHaveProperty('description');
    expect(args.payload.category).toBe('bug');

    host.answer('send_bug_report', () => {
      throw { kind: 'send_failed', reason: 'offline', permanent: false };
    });
    await send.sendCrashReport({ variant: 'beta' });
    expect(queuedKinds()).toEqual(['app_crashed']);
  });

  it('queues a plain submission that cannot be sent', async () => {
    host.answer('send_bug_report', () => {
      throw { kind: 'send_failed', reason: 'offline', permanent: false };
    });
    await send.submitBugReport(payload());
    expect(queuedKinds()).toEqual(['bug_report_submitted']);
  });
});
