import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { commandRunnerPath, startCommandRunner, type CommandRunner } from '../data/testing/command-runner';
import { INSTALL_ID, loadServices, type Services } from './testing/services';

const runnerPath = commandRunnerPath();

/** Waits for real host replies; the fake clock, where used, does not hold them up. */
async function until(check: () => boolean | Promise<boolean>, ms = 10000): Promise<void> {
  const deadline = performance.now() + ms;
  while (!(await check())) {
    if (performance.now() > deadline) throw new Error('timed out waiting for the host');
    await new Promise((resolve) => setImmediate(resolve));
  }
}

describe.skipIf(!runnerPath)('on the real host (skipped: KESTROW_COMMAND_RUNNER is not set)', () => {
  let runner: CommandRunner;

  beforeEach(() => {
    runner = startCommandRunner();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });

  afterEach(async () => {
    vi.useRealTimers();
    await runner.stop();
  });

  /** A data file's text as the host left it; empty while it does not exist. */
  function file(name: string): string {
    try {
      return readFileSync(path.join(runner.dataFolder, name), 'utf8');
    } catch {
      return '';
    }
  }

  async function openDatabase(): Promise<Services> {
    const services = await loadServices(runner);
    const data = await import('../data');
    const migrations = await import('../data/migrations');
    // The safety copy before migrating belongs to the backup platform, not to these tests.
    await data.initDatabase();
    await migrations.runMigrations({
      createBackup: () => Promise.resolve({ success: true }),
      listBackups: () => Promise.resolve([]),
      cleanupOldBackups: () => Promise.resolve(null),
    });
    return services;
  }

  async function initLog(services: Services, sessionId: string): Promise<void> {
    await services.log.initDiagnosticLog({
      adapter: services.log.createDiagnosticLogAdapter(),
      sessionId,
      maxEntries: 2000,
      maxBytes: 2000000,
    });
  }

  it('creates, writes and reads back the preferences row across a restart', async () => {
    let s = await openDatabase();
    const store = () => s.store.preferencesStore.getState();
    await store().hydrate();
    expect(store().preferences).toMatchObject({ id: 1, theme: 'system', sidebar_width: null, analytics_enabled: 0 });

    await store().updatePreference('theme', 'dark');
    await store().updatePreferences({ sidebar_width: 320, analytics_enabled: 1, analytics_install_id: INSTALL_ID });
    await expect(store().updatePreference('sidebar_width', 401)).rejects.toThrow('Invalid value for preference sidebar_width');
    await store().resetSectionDefaults('energy');
    expect(store().preferences).toMatchObject({ theme: 'dark', sidebar_width: 320 });
    expect(store().preferences?.updated_at).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);

    s = await openDatabase();
    expect(store().preferences).toBeNull();
    await store().hydrate();
    expect(store().preferences).toMatchObject({
      theme: 'dark',
      sidebar_width: 320,
      analytics_enabled: 1,
      analytics_install_id: INSTALL_ID,
    });
    expect(s.analytics.isAnalyticsEnabled()).toBe(true);
  });

  it('writes the outbox and the log and reads them back after a restart', async () => {
    let s = await loadServices(runner);
    await initLog(s, 'run-1');
    await s.outbox.hydrateOutbox();
    s.consent(true);
    await s.errors.captureError({
      type: 'database',
      featureContext: 'task_grid',
      detail: { message: `cannot move task "Call Mum" under 'Birthday'`, state: { rows: 2, title: 'Call Mum' } },
    });
    await until(() => file('bug-report-outbox.json').includes('error_encountered'));
    expect(
      await s.outbox.enqueueOutbox({ kind: 'bug_report_submitted', payload: { submission_id: 'sub-1' } }, { scheduleFlush: false }),
    ).toBe('written');

    const log = JSON.parse(file('diagnostic-log.json')) as Record<string, unknown>[];
    expect(log).toMatchObject([{ session_id: 'run-1', message: 'cannot move task <REDACTED> under <REDACTED>', state: { rows: 2 } }]);
    expect(file('diagnostic-log.json')).not.toMatch(/Mum|Birthday/);
    const outbox = JSON.parse(file('bug-report-outbox.json')) as { kind: string }[];
    expect(outbox.map((entry) => entry.kind)).toEqual(['analytics_event', 'bug_report_submitted']);

    s = await loadServices(runner);
    await initLog(s, 'run-2');
    await s.outbox.hydrateOutbox();
    expect(s.log.readCurrentSessionSync()).toEqual([]);
    expect((await s.log.readFullDiagnosticLog()).map((entry) => entry.session_id)).toEqual(['run-1']);
    const summary = await s.outbox.getOutboxSummary();
    expect(summary.queuedCount).toBe(1);
    expect(summary.entries[0]?.id).toMatch(/^obx-\d+-2$/);
  });

  it('dead-letters a report refused for good and keeps an event refused for now', async () => {
    const queuedAt = new Date().toISOString();
    await runner.invoke('write_outbox', {
      bytes: JSON.stringify([
        // Over the native 1,000,000-byte cap: refused for good, without a request.
        {
          id: 'obx-1-1',
          kind: 'bug_report_submitted',
          queuedAt,
          payload: { submission_id: 'sub-big', description: 'x'.repeat(1100000) },
        },
        // Not on the native allow-list: refused, but not for good.
        {
          id: 'obx-1-2',
          kind: 'analytics_event',
          queuedAt,
          payload: { event: 'not_on_the_native_list', distinct_id: INSTALL_ID, properties: {} },
        },
      ]),
    });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const s = await loadServices(runner);
    await initLog(s, 'run-1');
    await s.outbox.hydrateOutbox();
    s.outbox.flushOutboxSoon();
    s.outbox.scheduleAnalyticsFlush();
    await until(() => !file('bug-report-outbox.json').includes('obx-1-1'));
    expect(JSON.parse(file('diagnostic-log.json'))).toMatchObject([
      { error_type: 'report_dead_lettered', feature_context: 'outbox', message: '', state: {} },
    ]);

    vi.advanceTimersByTime(45000);
    await until(() => file('bug-report-outbox.json').includes('lastAttemptAt'));
    const [kept] = JSON.parse(file('bug-report-outbox.json')) as Record<string, unknown>[];
    expect(kept).toMatchObject({ id: 'obx-1-2', kind: 'analytics_event' });
    expect(Date.parse(String(kept?.lastAttemptAt))).toBeGreaterThanOrEqual(Date.parse(queuedAt));
    expect(JSON.parse(file('diagnostic-log.json'))).toHaveLength(1);
  });

  it('keeps an unreadable outbox aside in the findings file before writing over it', async () => {
    await runner.invoke('write_outbox', { bytes: '{"half written' });
    const s = await loadServices(runner);
    await s.outbox.hydrateOutbox();
    expect(await s.outbox.enqueueOutbox({ kind: 'app_crashed', payload: {} }, { scheduleFlush: false })).toBe('written');
    expect(JSON.parse(file('dev-findings.json'))).toMatchObject([
      { category: 'unreadable bug-report-outbox.json', description: '{"half written', id: 1 },
    ]);
    expect(JSON.parse(file('bug-report-outbox.json'))).toHaveLength(1);
  });
});
