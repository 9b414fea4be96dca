import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { redactMessage, redactStack, keepScalarState } from './redaction';
import { createFakeHost, settle, type FakeHost } from './testing/fake-host';
import { loadServices, type Services } from '../diagnostics/testing/services';
import type { DiagnosticLogEntry } from './diagnostic-log';

const START = '2026-01-02T03:04:05.678Z';

describe('redaction', () => {
  it.each([
    // The example of the log's own rule.
    [`failed to parse task 'ITEM-ALPHA' in project "PROJECT-BETA"`, 'failed to parse task <REDACTED> in project <REDACTED>'],
    ["one 'a', two \"b\" and three `c`", 'one <REDACTED>, two <REDACTED> and three <REDACTED>'],
    [`empty '' and "" stay`, `empty '' and "" stay`],
    // A task name and a note, as the host quotes them (inner quotes escaped).
    [`unknown tag: "Groceries for \\"Mum\\" and Dad"`, 'unknown tag: <REDACTED>'],
    [`note "Call Dr. Reyes about 'the results'" too long`, 'note <REDACTED> too long'],
    // Apostrophes of ordinary words neither leak nor swallow the quoted run after them.
    [`can't open 'Alice's diary.md'`, "can't open <REDACTED>"],
    [`project "Bob's garage" not found`, 'project <REDACTED> not found'],
    [`task 'x'y stays redacted`, 'task <REDACTED>y stays redacted'],
    // Unquoted text is the structure of the message and stays.
    ['UNIQUE constraint failed: tags.name', 'UNIQUE constraint failed: tags.name'],
    ['database is locked', 'database is locked'],
  ])('%s', (message, expected) => {
    expect(redactMessage(message)).toBe(expected);
  });

  it('replaces every stack but a blank one and keeps only scalar state', () => {
    expect(redactStack('   ')).toBe('   ');
    expect(redactStack('Error: x\n    at render (App.tsx:3)')).toBe('<REDACTED>');
    expect(keepScalarState({ count: 3, ok: false, title: 'Buy milk', list: [1], nested: { a: 1 }, none: null })).toEqual({
      count: 3,
      ok: false,
    });
    expect(keepScalarState({ title: 'x' })).toEqual({});
    expect(keepScalarState(null)).toBeUndefined();
    expect(keepScalarState(undefined)).toBeUndefined();
  });
});

describe('the diagnostic log', () => {
  let host: FakeHost;
  let s: Services;

  beforeEach(async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(START));
    host = createFakeHost();
    s = await loadServices(host);
  });

  afterEach(() => {
    vi.useRealTimers();
  });

  async function init(sessionId = 'session-1', limits = { maxEntries: 2000, maxBytes: 2000000 }): Promise<void> {
    await s.log.initDiagnosticLog({ adapter: s.log.createDiagnosticLogAdapter(), sessionId, ...limits });
  }

  function saved(): DiagnosticLogEntry[] {
    return JSON.parse(host.files.log ?? '[]') as DiagnosticLogEntry[];
  }

  it('saves redacted entries in their declared form, compactly', async () => {
    await init();
    await s.errors.captureError({
      type: 'render',
      featureContext: 'app_shell',
      detail: {
        message: `[ErrorBoundary:app] cannot render task "Pick up Émile's cake"`,
        stack: 'Error\n    at TaskRow (/home/alice/app.js:1)',
        state: { rows: 12, dirty: true, title: 'Pick up cake', notes: 'secret' },
      },
    });
    const [entry] = saved();
    expect(Object.keys(entry ?? {})).toEqual([
      'id',
      'session_id',
      'timestamp',
      'error_type',
      'feature_context',
      'message',
      'stack',
      'state',
    ]);
    expect(entry).toMatchObject({
      session_id: 'session-1',
      timestamp: START,
      error_type: 'render',
      feature_context: 'app_shell',
      message: '[ErrorBoundary:app] cannot render task <REDACTED>',
      stack: '<REDACTED>',
      state: { rows: 12, dirty: true },
    });
    expect(entry?.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(host.files.log).not.toMatch(/Pick up|secret|alice|Émile/);
    expect(host.files.log).not.toMatch(/[:,]\s/);
  });

  it('leaves out stack and state when none were given', async () => {
    await init();
    await s.errors.captureError({ type: 'backup', featureContext: 'backup_recovery' });
    expect(Object.keys(saved()[0] ?? {})).toEqual(['id', 'session_id', 'timestamp', 'error_type', 'feature_context', 'message']);
    expect(saved()[0]?.message).toBe('');
  });

  it('lets the 2001st entry push out the oldest', async () => {
    host.files.log = JSON.stringify(
      Array.from({ length: 2000 }, (_, i) => ({
        id: `e${i}`,
        session_id: 'earlier',
        timestamp: START,
        error_type: 'unknown',
        feature_context: 'unknown',
        message: `n${i}`,
      })),
    );
    await init();
    await s.log.appendDiagnosticLog({ error_type: 'unknown', feature_context: 'unknown', message: 'newest' });
    expect(saved()).toHaveLength(2000);
    expect(saved()[0]?.id).toBe('e1');
    expect(saved().at(-1)?.message).toBe('newest');
  });

  it('drops the oldest entries until the saved text fits the byte limit, one entry at least', async () => {
    await init('session-1', { maxEntries: 2000, maxBytes: 600 });
    // Multi-byte text: the limit counts bytes of UTF-8, not characters.
    for (let i = 0; i < 4; i++) {
      await s.log.appendDiagnosticLog({ error_type: 'unknown', feature_context: 'unknown', message: `${i}${'é'.repeat(60)}` });
    }
    const text = host.files.log ?? '';
    expect(new TextEncoder().encode(text).length).toBeLessThanOrEqual(600);
    expect(saved().map((entry) => entry.message[0])).toEqual(['2', '3']);

    await s.log.appendDiagnosticLog({ error_type: 'unknown', feature_context: 'unknown', message: 'x'.repeat(5000) });
    expect(saved()).toHaveLength(1);
  });

  it('saves a burst of appends once, within the caps', async () => {
    await init('session-1', { maxEntries: 50, maxBytes: 2000000 });
    const appends = Array.from({ length: 2001 }, (_, i) =>
      s.log.appendDiagnosticLog({ error_type: 'unknown', feature_context: 'unknown', message: `n${i}` }),
    );
    await Promise.all(appends);
    expect(host.callsOf('write_diagnostic_log')).toHaveLength(1);
    expect(saved().map((entry) => entry.message)).toEqual(Array.from({ length: 50 }, (_, i) => `n${1951 + i}`));
  });

  it('gathers the appends made during a save into the next, and sends them at once when the page goes', async () => {
    await init();
    const release: Array<() => void> = [];
    host.answer('write_diagnostic_log', (args) => {
      host.files.log = String(args.bytes);
      return new Promise<null>((resolve) => release.push(() => resolve(null)));
    });
    const append = (message: string) => s.log.appendDiagnosticLog({ error_type: 'unknown', feature_context: 'unknown', message });
    const first = append('a');
    await settle();
    const later = [append('b'), append('c')];
    await settle();
    later.push(append('d'));
    await settle();
    expect(host.callsOf('write_diagnostic_log')).toHaveLength(1);

    release.shift()?.();
    await first;
    await settle();
    expect(host.callsOf('write_diagnostic_log')).toHaveLength(2);
    expect(saved().map((entry) => entry.message)).toEqual(['a', 'b', 'c', 'd']);

    // While that save is under way the page is left: what waits goes out without waiting for it.
    const last = append('e');
    await settle();
    window.dispatchEvent(new Event('pagehide'));
    expect(host.callsOf('write_diagnostic_log')).toHaveLength(3);
    expect(saved().map((entry) => entry.message)).toEqual(['a', 'b', 'c', 'd', 'e']);
    release.splice(0).forEach((done) => done());
    await Promise.all([...later, last]);
    expect(host.callsOf('write_diagnostic_log')).toHaveLength(3);
  });

  it('reads earlier runs back, redacted again, and tells this run from them', async () => {
    host.files.log = JSON.stringify([
      {
        id: 'old-1',
        session_id: 'earlier',
        timestamp: '2026-01-01T00:00:00.000Z',
        error_type: 'database',
        feature_context: 'task_grid',
        message: `cannot save task 'Dentist at 3'`,
        stack: 'at x',
        state: { count: 1, name: 'Dentist' },
        extra: 5,
      },
      { id: 'old-2', session_id: 'earlier', error_type: 'unknown', feature_context: 'unknown', message: 42 },
    ]);
    await init('session-2');
    expect(s.log.readCurrentSessionSync()).toEqual([]);
    const full = await s.log.readFullDiagnosticLog();
    expect(full.map((entry) => entry.id)).toEqual(['old-1', 'old-2']);
    expect(full[0]).toMatchObject({ message: 'cannot save task <REDACTED>', stack: '<REDACTED>', state: { count: 1 }, extra: 5 });
    expect(full[1]?.message).toBe('');

    await s.errors.captureError({ type: 'network', featureContext: 'outbox', detail: { message: 'offline' } });
    expect(s.log.readCurrentSessionSync().map((entry) => entry.message)).toEqual(['offline']);
    expect(await s.log.readSessionDiagnosticLog()).toHaveLength(1);
    expect(saved()).toHaveLength(3);
    expect(host.files.log).not.toContain('Dentist');
    expect(host.findings).toEqual([]);
  });

  it('records into an unsaved stand-by log before the load, and forgets it at the load', async () => {
    await s.log.appendDiagnosticLog({ error_type: 'backup', feature_context: 'backup_recovery', message: 'early' });
    expect(s.log.readCurrentSessionSync()).toMatchObject([{ session_id: 'uninitialized', message: 'early' }]);
    expect(host.callsOf('write_diagnostic_log')).toHaveLength(0);
    await init();
    expect(await s.log.readFullDiagnosticLog()).toEqual([]);
  });

  it('keeps recording in the stand-by log when the stored log cannot be read', async () => {
    host.answer('read_diagnostic_log', () => {
      throw { kind: 'io', reason: 'invalid UTF-8' };
    });
    await expect(init()).rejects.toEqual({ kind: 'io', reason: 'invalid UTF-8' });
    await s.errors.captureError({ type: 'unknown', featureContext: 'unknown', detail: { message: 'later' } });
    expect(s.log.readCurrentSessionSync()).toMatchObject([{ session_id: 'uninitialized' }]);
    expect(host.callsOf('write_diagnostic_log')).toHaveLength(0);
  });

  it.each([
    ['an object', '{"entries":[]}', 0],
    ['broken JSON', '[{"id":"a"', 0],
    ['an array with foreign elements', '[{"id":"a","message":"m"},"stray"]', 1],
  ])('loads %s as what it can and keeps the text aside before saving over it', async (_, text, kept) => {
    host.files.log = text;
    await init();
    expect(await s.log.readFullDiagnosticLog()).toHaveLength(kept);
    expect(host.callsOf('write_diagnostic_log')).toHaveLength(0);
    await s.log.appendDiagnosticLog({ error_type: 'unknown', feature_context: 'unknown' });
    await s.log.appendDiagnosticLog({ error_type: 'unknown', feature_context: 'unknown' });
    expect(host.findings).toEqual([{ category: 'unreadable diagnostic-log.json', description: text }]);
    expect(saved()).toHaveLength(kept + 2);
  });

  it('refuses to save over an unreadable log until it has been kept aside', async () => {
    host.files.log = 'garbage';
    host.answer('append_dev_finding', () => {
      throw { kind: 'io', reason: 'disk full' };
    });
    await init();
    await expect(s.log.appendDiagnosticLog({ error_type: 'unknown', feature_context: 'unknown' })).rejects.toEqual({
      kind: 'io',
      reason: 'disk full',
    });
    expect(host.files.log).toBe('garbage');
    host.answer('append_dev_finding', () => 1);
    await s.log.appendDiagnosticLog({ error_type: 'unknown', feature_context: 'unknown' });
    // The entry whose save failed stayed in memory and goes out with this one.
    expect(saved()).toHaveLength(2);
  });

  it('fails the capture when the save fails, keeping the entry for the next save', async () => {
    await init();
    host.answer('write_diagnostic_log', () => {
      throw { kind: 'io', reason: 'disk full' };
    });
    await expect(s.errors.captureError({ type: 'update', featureContext: 'auto_update' })).rejects.toEqual({
      kind: 'io',
      reason: 'disk full',
    });
    host.answer('write_diagnostic_log', (args) => {
      host.files.log = String(args.bytes);
      return null;
    });
    await s.errors.captureError({ type: 'update', featureContext: 'auto_update' });
    expect(saved()).toHaveLength(2);
  });

  it('saves nothing outside the desktop shell', async () => {
    s = await loadServices(host, { desktop: false });
    const adapter = s.log.createDiagnosticLogAdapter();
    expect(adapter.supported).toBe(false);
    await s.log.initDiagnosticLog({ adapter, sessionId: 'web', maxEntries: 2000, maxBytes: 2000000 });
    await s.errors.captureError({ type: 'unknown', featureContext: 'unknown', detail: { message: 'in memory' } });
    expect(s.log.readCurrentSessionSync()).toHaveLength(1);
    expect(host.calls).toEqual([]);
  });
});

describe('error capture', () => {
  let host: FakeHost;
  let s: Services;

  beforeEach(async () => {
    host = createFakeHost();
    s = await loadServices(host);
    await s.log.initDiagnosticLog({
      adapter: s.log.createDiagnosticLogAdapter(),
      sessionId: 'session-1',
      maxEntries: 2000,
      maxBytes: 2000000,
    });
    await s.outbox.hydrateOutbox();
  });

  it.each([
    [{ type: 'crash', featureContext: 'app_shell' }, 'captureError: out-of-vocabulary error_type "crash"'],
    [{ type: 'render', featureContext: 'sidebar' }, 'captureError: out-of-vocabulary feature_context "sidebar"'],
  ])('refuses %j at once, recording and sending nothing', async (report, message) => {
    s.consent(true);
    expect(() => s.errors.captureError(report as never)).toThrow(message);
    await settle();
    expect(s.log.readCurrentSessionSync()).toEqual([]);
    expect(host.callsOf('write_diagnostic_log')).toHaveLength(0);
    expect(host.callsOf('write_outbox')).toHaveLength(0);
  });

  it('counts the error as an analytics event carrying only its two vocabulary values', async () => {
    s.consent(true);
    await s.errors.captureError({
      type: 'database',
      featureContext: 'task_grid',
      detail: { message: 'task "Secret plan" failed', state: { title: 'Secret plan' } },
    });
    await settle();
    const [entry] = JSON.parse(host.files.outbox ?? '[]') as { payload: { event: string; properties: object } }[];
    expect(entry?.payload.event).toBe('error_encountered');
    expect(entry?.payload.properties).toMatchObject({ error_type: 'database', feature_context: 'task_grid' });
    expect(host.files.outbox).not.toContain('Secret');
  });
});
