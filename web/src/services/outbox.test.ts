import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeHost, settle, type FakeHost } from './testing/fake-host';
import { loadServices, type Services } from '../diagnostics/testing/services';
import { retryDelayMs } from './outbox';
import { SendError, toSendError } from './send-error';

const START = '2026-01-02T03:04:05.678Z';
const DAY = 86400000;

let host: FakeHost;
let s: Services;

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(new Date(START));
  host = createFakeHost();
  s = await loadServices(host);
  await s.log.initDiagnosticLog({
    adapter: s.log.createDiagnosticLogAdapter(),
    sessionId: 'session-1',
    maxEntries: 2000,
    maxBytes: 2000000,
  });
});

afterEach(() => {
  vi.useRealTimers();
});

function report(id: string, queuedAt = START, submission = `sub-${id}`) {
  return { id, kind: 'bug_report_submitted', queuedAt, payload: { submission_id: submission, description: 'my notes' } };
}

function analyticsEntry(id: string, queuedAt = START, event = 'task_created') {
  return { id, kind: 'analytics_event', queuedAt, payload: { event, distinct_id: 'install', properties: {} } };
}

function stored(): Record<string, unknown>[] {
  return JSON.parse(host.files.outbox ?? '[]') as Record<string, unknown>[];
}

function storedIds(): unknown[] {
  return stored().map((entry) => entry.id);
}

function logEntries(): Record<string, unknown>[] {
  return JSON.parse(host.files.log ?? '[]') as Record<string, unknown>[];
}

function failWith(command: string, error: unknown): void {
  host.answer(command, () => {
    throw error;
  });
}

const transient503 = { kind: 'send_failed', reason: 'non-2xx status 503', permanent: false };

async function start(): Promise<void> {
  await s.outbox.hydrateOutbox();
  s.outbox.registerOnlineRetry();
  s.outbox.flushOutboxSoon();
  s.outbox.scheduleAnalyticsFlush();
  await settle();
}

describe('send errors', () => {
  it.each([
    [{ kind: 'send_failed', reason: 'non-2xx status 400', permanent: true }, 'non-2xx status 400', true, 400],
    [{ kind: 'send_failed', reason: 'non-2xx status 503', permanent: false }, 'non-2xx status 503', false, 503],
    [{ kind: 'invalid_event', reason: 'unrecognized analytics event x' }, 'unrecognized analytics event x', false, undefined],
    [{ permanent: 'true', message: 'status 4040 and status 429 seen' }, 'status 4040 and status 429 seen', false, 429],
    [{ reason: '', message: '' }, 'send failed', false, undefined],
    [{}, 'send failed', false, undefined],
    ['{"kind":"send_failed","reason":"non-2xx status 404","permanent":true}', 'non-2xx status 404', true, 404],
    ['connection refused', 'connection refused', false, undefined],
  ])('%j becomes a SendError', (failure, message, permanent, statusCode) => {
    const error = toSendError(failure);
    expect(error).toBeInstanceOf(SendError);
    expect(error.name).toBe('SendError');
    expect(error.message).toBe(message);
    expect(error.permanent).toBe(permanent);
    expect(error.statusCode).toBe(statusCode);
  });

  it('backs off from 1 s, doubling, up to 30 minutes', () => {
    expect([0, 1, 2, 3, 2.7, 11, 12, 40].map(retryDelayMs)).toEqual([
      1000, 1000, 2000, 4000, 2000, 1024000, 1800000, 1800000,
    ]);
  });
});

describe('report retries', () => {
  it('retries a stored report after 1, 2, 4 s and dead-letters it once it is 14 days old', async () => {
    host.files.outbox = JSON.stringify([report('obx-1-1')]);
    failWith('send_bug_report', transient503);
    await start();
    const sends = () => host.callsOf('send_bug_report').length;
    expect(sends()).toBe(1);
    expect(host.callsOf('send_bug_report')[0]?.args).toEqual({
      args: { payload: report('obx-1-1').payload, event: 'bug_report_submitted' },
    });
    expect(stored()[0]?.lastAttemptAt).toBe(START);

    await vi.advanceTimersByTimeAsync(999);
    expect(sends()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(sends()).toBe(2);
    await vi.advanceTimersByTimeAsync(1999);
    expect(sends()).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(sends()).toBe(3);
    await vi.advanceTimersByTimeAsync(4000);
    expect(sends()).toBe(4);
    expect(storedIds()).toEqual(['obx-1-1']);

    vi.setSystemTime(Date.parse(START) + 14 * DAY + 1);
    await vi.advanceTimersByTimeAsync(8000);
    expect(sends()).toBe(5);
    expect(storedIds()).toEqual([]);
    const dead = logEntries().at(-1);
    // The reason and submission id are texts, which the log never keeps.
    expect(dead).toMatchObject({ error_type: 'report_dead_lettered', feature_context: 'outbox', message: '', state: {} });

    await vi.advanceTimersByTimeAsync(4 * 3600000);
    expect(sends()).toBe(5);
  });

  it('dead-letters a report refused with 400 at once, keeping only the status code', async () => {
    s.consent(true);
    host.files.outbox = JSON.stringify([report('obx-1-1')]);
    failWith('send_bug_report', { kind: 'send_failed', reason: 'non-2xx status 400', permanent: true });
    await start();
    await settle();
    const dead = logEntries().at(-1);
    expect(dead).toMatchObject({ error_type: 'report_dead_lettered', state: { status_code: 400 } });
    expect(JSON.stringify(dead)).not.toContain('sub-obx-1-1');
    expect(JSON.stringify(dead)).not.toContain('my notes');
    // With consent the dead letter is counted once, as an analytics event of its own.
    expect(stored().map((entry) => entry.kind)).toEqual(['analytics_event']);
    expect(stored()[0]?.payload).toMatchObject({
      event: 'error_encountered',
      properties: { error_type: 'report_dead_lettered', feature_context: 'outbox' },
    });
    expect(host.callsOf('send_bug_report')).toHaveLength(1);
  });

  it('keeps a report whose dead-lettering fails, tries it again and counts it once', async () => {
    s.consent(true);
    host.files.outbox = JSON.stringify([report('obx-1-1')]);
    failWith('send_bug_report', { kind: 'send_failed', reason: 'non-2xx status 400', permanent: true });
    failWith('write_diagnostic_log', { kind: 'io', reason: 'disk full' });
    await start();
    expect(stored().filter((entry) => entry.kind === 'bug_report_submitted')).toMatchObject([
      { id: 'obx-1-1', lastAttemptAt: START },
    ]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(host.callsOf('send_bug_report')).toHaveLength(2);
    host.answer('write_diagnostic_log', (args) => {
      host.files.log = String(args.bytes);
      return null;
    });
    await vi.advanceTimersByTimeAsync(2000);
    expect(stored().map((entry) => entry.kind)).toEqual(['analytics_event']);
    expect(logEntries().filter((entry) => entry.error_type === 'report_dead_lettered')).toHaveLength(3);
  });

  it('starts again at once, and from 1 s, when the machine comes back online', async () => {
    host.files.outbox = JSON.stringify([report('obx-1-1')]);
    failWith('send_bug_report', transient503);
    await start();
    // Eleven failed cycles later the wait has grown to its 30-minute ceiling.
    await vi.advanceTimersByTimeAsync(2047000);
    const before = host.callsOf('send_bug_report').length;
    expect(before).toBe(12);
    await vi.advanceTimersByTimeAsync(60000);
    expect(host.callsOf('send_bug_report')).toHaveLength(12);

    window.dispatchEvent(new Event('online'));
    await settle();
    expect(host.callsOf('send_bug_report')).toHaveLength(13);
    await vi.advanceTimersByTimeAsync(1000);
    expect(host.callsOf('send_bug_report')).toHaveLength(14);
  });

  it('runs one pass at a time and one more cycle when asked during a pass', async () => {
    host.files.outbox = JSON.stringify([report('obx-1-1'), report('obx-1-2')]);
    const pending: ((value: unknown) => void)[] = [];
    host.answer('send_bug_report', () => new Promise((resolve) => pending.push(resolve)));
    await s.outbox.hydrateOutbox();
    s.outbox.flushOutboxSoon();
    s.outbox.flushOutboxSoon();
    await settle();
    expect(pending).toHaveLength(1);
    pending.shift()?.(null);
    await settle();
    expect(pending).toHaveLength(1);
    expect(storedIds()).toEqual(['obx-1-2']);
    // An enqueue during the pass waits for it, then asks for the extra cycle.
    const queued = s.outbox.enqueueOutbox({ kind: 'app_crashed', payload: { submission_id: 'sub-c' } });
    pending.shift()?.(null);
    await settle();
    expect(await queued).toBe('written');
    expect(pending).toHaveLength(1);
    pending.shift()?.(null);
    await settle();
    expect(storedIds()).toEqual([]);
    expect(host.callsOf('send_bug_report').map((call) => (call.args.args as { event: string }).event)).toEqual([
      'bug_report_submitted',
      'bug_report_submitted',
      'app_crashed',
    ]);
  });
});

describe('analytics passes', () => {
  it('sends waiting events 45 s after start, and an event queued meanwhile with them', async () => {
    host.files.outbox = JSON.stringify([analyticsEntry('obx-1-1')]);
    s.consent(true);
    await start();
    expect(host.callsOf('send_analytics_event')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(30000);
    await s.analytics.captureAnalyticsEvent('task_created');
    await vi.advanceTimersByTimeAsync(14999);
    expect(host.callsOf('send_analytics_event')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(host.callsOf('send_analytics_event')).toHaveLength(2);
    expect(host.callsOf('send_analytics_event')[0]?.args).toEqual({
      args: { event: 'task_created', distinctId: 'install', properties: {} },
    });
    expect(stored()).toEqual([]);
    // Nothing waits, so no timer runs.
    await vi.advanceTimersByTimeAsync(450000);
    expect(host.callsOf('send_analytics_event')).toHaveLength(2);
  });

  it('retries an event refused as invalid every 45 s until it expires, without feeding itself', async () => {
    s.consent(true);
    host.files.outbox = JSON.stringify([analyticsEntry('obx-1-1', START, 'not_on_the_native_list')]);
    failWith('send_analytics_event', { kind: 'invalid_event', reason: 'unrecognized analytics event not_on_the_native_list' });
    await start();
    await vi.advanceTimersByTimeAsync(45000 * 3);
    expect(host.callsOf('send_analytics_event')).toHaveLength(3);
    expect(storedIds()).toEqual(['obx-1-1']);

    vi.setSystemTime(Date.parse(START) + 14 * DAY + 1);
    await vi.advanceTimersByTimeAsync(45000);
    expect(host.callsOf('send_analytics_event')).toHaveLength(4);
    expect(stored()).toEqual([]);
    expect(logEntries().at(-1)).toMatchObject({ error_type: 'report_dead_lettered', feature_context: 'outbox' });
    await vi.advanceTimersByTimeAsync(45000 * 10);
    expect(host.callsOf('send_analytics_event')).toHaveLength(4);
  });

  it('does not answer a service that refuses every event with new events', async () => {
    s.consent(true);
    failWith('send_analytics_event', { kind: 'send_failed', reason: 'non-2xx status 401', permanent: true });
    await s.outbox.hydrateOutbox();
    await s.analytics.captureAnalyticsEvent('task_created');
    await vi.advanceTimersByTimeAsync(45000);
    expect(host.callsOf('send_analytics_event')).toHaveLength(1);
    expect(stored()).toEqual([]);
    expect(logEntries().at(-1)).toMatchObject({ error_type: 'report_dead_lettered', state: { status_code: 401 } });
    await vi.advanceTimersByTimeAsync(45000 * 20);
    expect(host.callsOf('send_analytics_event')).toHaveLength(1);
  });

  it('caps analytics entries by dropping the oldest, equal times in list order, never reports', async () => {
    const t0 = '2026-01-01T00:00:00.000Z';
    const entries = [
      report('r-1', t0),
      analyticsEntry('a-late', START),
      analyticsEntry('a-first-old', t0),
      analyticsEntry('a-second-old', t0),
      ...Array.from({ length: 997 }, (_, i) => analyticsEntry(`a-${i}`, START)),
      report('r-2', t0),
    ];
    host.files.outbox = JSON.stringify(entries);
    s.consent(true);
    await s.outbox.hydrateOutbox();
    await s.analytics.captureAnalyticsEvent('task_created');
    const ids = storedIds();
    expect(ids).toHaveLength(1002);
    expect(ids).not.toContain('a-first-old');
    expect(ids).toContain('a-second-old');
    expect(ids.filter((id) => String(id).startsWith('r-'))).toEqual(['r-1', 'r-2']);
    await s.analytics.captureAnalyticsEvent('task_created');
    expect(storedIds()).not.toContain('a-second-old');
    expect(storedIds()).toHaveLength(1002);
  });
});

describe('the stored list', () => {
  it.each([['[]'], [''], ['  \n']])('reads %j as an empty list and writes over it', async (text) => {
    host.files.outbox = text;
    await s.outbox.hydrateOutbox();
    expect(await s.outbox.enqueueOutbox({ kind: 'app_crashed', payload: {} }, { scheduleFlush: false })).toBe('written');
    expect(host.findings).toEqual([]);
    expect(stored()).toHaveLength(1);
  });

  it.each([
    ['a JSON object', '{"entries":[]}', []],
    ['broken JSON', '[{"id":"obx-1-1",', []],
    ['an array with foreign elements', JSON.stringify([report('obx-1-1'), 5, null]), ['obx-1-1']],
  ])('keeps %s aside before it first writes over it', async (_, text, kept) => {
    host.files.outbox = text;
    await s.outbox.hydrateOutbox();
    expect((await s.outbox.getOutboxSummary()).entries.map((entry) => entry.id)).toEqual(kept);
    expect(host.callsOf('write_outbox')).toHaveLength(0);
    await s.outbox.enqueueOutbox({ kind: 'app_crashed', payload: {} }, { scheduleFlush: false });
    expect(host.findings).toEqual([{ category: 'unreadable bug-report-outbox.json', description: text }]);
    const order = host.calls.map((call) => call.command).filter((c) => c === 'append_dev_finding' || c === 'write_outbox');
    expect(order).toEqual(['append_dev_finding', 'write_outbox']);
    await s.outbox.enqueueOutbox({ kind: 'app_crashed', payload: {} }, { scheduleFlush: false });
    expect(host.findings).toHaveLength(1);
    expect(storedIds()).toHaveLength(kept.length + 2);
  });

  it('refuses to write over an unreadable file until it has been kept aside', async () => {
    host.files.outbox = 'not json';
    failWith('append_dev_finding', { kind: 'io', reason: 'disk full' });
    await s.outbox.hydrateOutbox();
    expect(await s.outbox.enqueueOutbox({ kind: 'app_crashed', payload: {} }, { scheduleFlush: false })).toBe('failed');
    expect(host.files.outbox).toBe('not json');
    expect((await s.outbox.getOutboxSummary()).queuedCount).toBe(0);
    host.answer('append_dev_finding', (args) => {
      host.findings.push(args.finding as never);
      return 1;
    });
    expect(await s.outbox.enqueueOutbox({ kind: 'app_crashed', payload: {} }, { scheduleFlush: false })).toBe('written');
    expect(host.findings[0]?.description).toBe('not json');
    expect(stored()).toHaveLength(1);
  });

  it('merges an entry queued before the load with the stored list', async () => {
    host.files.outbox = JSON.stringify([report('obx-1-1')]);
    s.consent(true);
    await s.analytics.captureAnalyticsEvent('task_created');
    expect(stored().map((entry) => entry.kind)).toEqual(['bug_report_submitted', 'analytics_event']);
    await s.outbox.hydrateOutbox();
    expect((await s.outbox.getOutboxSummary()).entries.map((entry) => entry.id)).toEqual(['obx-1-1']);
    expect(host.callsOf('read_outbox')).toHaveLength(1);
  });

  it('writes nothing while the stored list cannot be read, and merges once it can', async () => {
    host.files.outbox = JSON.stringify([report('obx-1-1')]);
    failWith('read_outbox', { kind: 'io', reason: 'permission denied' });
    await s.outbox.hydrateOutbox();
    expect(await s.outbox.enqueueOutbox({ kind: 'app_crashed', payload: { n: 1 } }, { scheduleFlush: false })).toBe('failed');
    expect(storedIds()).toEqual(['obx-1-1']);
    host.answer('read_outbox', () => host.files.outbox);
    expect(await s.outbox.enqueueOutbox({ kind: 'app_crashed', payload: { n: 2 } }, { scheduleFlush: false })).toBe('written');
    expect(stored().map((entry) => entry.payload)).toEqual([report('obx-1-1').payload, { n: 2 }]);
  });

  it('takes an entry back out when its write fails', async () => {
    failWith('write_outbox', { kind: 'io', reason: 'disk full' });
    await s.outbox.hydrateOutbox();
    expect(await s.outbox.enqueueOutbox({ kind: 'bug_report_submitted', payload: {} })).toBe('failed');
    expect(await s.outbox.getOutboxSummary()).toEqual({ queuedCount: 0, entries: [] });
    expect(host.callsOf('send_bug_report')).toHaveLength(0);
  });

  it('stores entries in their declared form and summarises reports only', async () => {
    s.consent(true);
    await s.outbox.hydrateOutbox();
    await s.analytics.captureAnalyticsEvent('task_created');
    expect(await s.outbox.getOutboxSummary()).toEqual({ queuedCount: 0, entries: [] });
    await s.outbox.enqueueOutbox({ kind: 'bug_report_submitted', payload: { submission_id: 'sub-1' } }, { scheduleFlush: false });
    const entry = stored()[1];
    expect(Object.keys(entry ?? {})).toEqual(['id', 'kind', 'queuedAt', 'payload']);
    expect(entry?.id).toBe(`obx-${Date.parse(START)}-2`);
    expect(host.files.outbox).not.toMatch(/\s/);
    expect(await s.outbox.getOutboxSummary()).toEqual({
      queuedCount: 1,
      entries: [{ id: entry?.id, queuedAt: START, lastAttemptAt: undefined }],
    });
  });

  it('keeps entries in memory only outside the desktop shell', async () => {
    s = await loadServices(host, { desktop: false });
    await s.outbox.hydrateOutbox();
    expect(await s.outbox.enqueueOutbox({ kind: 'bug_report_submitted', payload: {} }, { scheduleFlush: false })).toBe('not-stored');
    expect((await s.outbox.getOutboxSummary()).queuedCount).toBe(1);
    expect(host.callsOf('read_outbox')).toEqual([]);
    expect(host.callsOf('write_outbox')).toEqual([]);
  });

  it('refuses a kind outside its vocabulary at once', async () => {
    expect(() => s.outbox.enqueueOutbox({ kind: 'bug_report' as never, payload: {} })).toThrow(
      'outbox: out-of-vocabulary entry kind "bug_report"',
    );
    await settle();
    expect(host.callsOf('read_outbox')).toEqual([]);
    expect(host.callsOf('write_outbox')).toEqual([]);
  });
});
