import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeHost, settle, type FakeHost } from '../services/testing/fake-host';
import { loadServices, type Services } from './testing/services';


let host: FakeHost;
let s: Services;
let crash: typeof import('./crash-marker');
let session: typeof import('./session');
let init: typeof import('./init');
// The native marker: whether one is there, and whether an earlier process left it.
let marker: { present: boolean; fromEarlierRun: boolean };

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(new Date('2026-01-02T03:04:05.000Z'));
  host = createFakeHost();
  marker = { present: true, fromEarlierRun: true };
  host.answer('get_crash_marker', () => marker.present && marker.fromEarlierRun);
  host.answer('set_crash_marker', () => {
    marker = { present: true, fromEarlierRun: false };
    return null;
  });
  host.answer('clear_crash_marker', () => {
    marker = { present: false, fromEarlierRun: false };
    return null;
  });
  s = await loadServices(host);
  crash = await import('./crash-marker');
  session = await import('./session');
  init = await import('./init');
});

afterEach(() => {
  vi.useRealTimers();
});

function queuedEvents(): string[] {
  const entries = JSON.parse(host.files.outbox ?? '[]') as { kind: string; payload: { event?: string } }[];
  return entries.filter((e) => e.kind === 'analytics_event').map((e) => String(e.payload.event));
}

describe('initDiagnostics', () => {
  it('runs its three steps once, however often it is called', async () => {
    await Promise.all([init.initDiagnostics(), init.initDiagnostics()]);
    await init.initDiagnostics();
    expect(host.callsOf('read_diagnostic_log')).toHaveLength(1);
    expect(host.callsOf('get_crash_marker')).toHaveLength(1);
    expect(host.callsOf('set_crash_marker')).toHaveLength(1);
    expect(host.callsOf('read_outbox')).toHaveLength(1);
    expect(await crash.getCrashMarker()).toBe(true);
  });

  it('goes on past a failing step, warning with its own text', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    host.answer('read_diagnostic_log', () => {
      throw { kind: 'io', reason: 'unreadable' };
    });
    host.answer('set_crash_marker', () => {
      throw { kind: 'io', reason: 'read-only' };
    });
    await init.initDiagnostics();
    expect(warn.mock.calls.map((call) => call[0])).toEqual(['Track B FS init skipped:', 'crash boot sequence skipped:']);
    expect(host.callsOf('read_outbox')).toHaveLength(1);
    // The answer was remembered before the marker could not be set.
    expect(await crash.getCrashMarker()).toBe(true);
  });

  it('does nothing outside the desktop shell', async () => {
    await loadServices(host, { desktop: false });
    const browserOnly = await import('./init');
    await browserOnly.initDiagnostics();
    expect(host.calls).toHaveLength(0);
  });
});

describe('crash marker', () => {
  it('counts a failing native answer as no crash', async () => {
    host.answer('get_crash_marker', () => {
      throw { kind: 'io', reason: 'unknown path' };
    });
    expect(await crash.recordCrashMarkerAtStart()).toBe(false);
    expect(await crash.getCrashMarker()).toBe(false);
  });

  it('keeps the marker on after the prompt is dismissed, and then answers no crash', async () => {
    expect(await crash.recordCrashMarkerAtStart()).toBe(true);
    await crash.keepCrashDetection();
    expect(marker.present).toBe(true);
    expect(await crash.getCrashMarker()).toBe(false);
  });
});

describe('session analytics', () => {
  it('queues app_crashed before session_started after an unclean end, with consent', async () => {
    s.consent(true);
    await init.initDiagnostics();
    await session.startSessionAnalytics();
    expect(queuedEvents()).toEqual(['app_crashed', 'session_started']);
    expect(session.getSessionStartedAt()).toBe(Date.parse('2026-01-02T03:04:05.000Z'));
  });

  it('queues nothing without consent, and a clean previous end sends no crash event', async () => {
    marker.fromEarlierRun = false;
    s.analytics.dropEventsWhenConsentEnds();
    s.consent(true);
    await init.initDiagnostics();
    await session.startSessionAnalytics();
    expect(queuedEvents()).toEqual(['session_started']);

    s.consent(false);
    await session.startSessionAnalytics();
    const destroy = vi.fn();
    await session.endSession({ intercepted: false, sessionStartedAtMs: Date.now() - 5000, destroy });
    // Switching analytics off also drops what was waiting.
    expect(queuedEvents()).toEqual([]);
    expect(destroy).toHaveBeenCalledOnce();
  });

  it.each([
    [89400, 89],
    [89500, 90],
    [-3000, 0],
  ])('a session of %i ms records %i seconds', async (elapsed, seconds) => {
    s.consent(true);
    const destroy = vi.fn();
    await session.endSession({ intercepted: false, sessionStartedAtMs: Date.now() - elapsed, destroy });
    const outbox = JSON.parse(host.files.outbox ?? '[]') as { payload: { event: string; properties: Record<string, unknown> } }[];
    expect(outbox.map((e) => [e.payload.event, e.payload.properties.duration_seconds])).toEqual([['session_ended', seconds]]);
    expect(destroy).toHaveBeenCalledOnce();
  });

  it('neither records nor closes when the close was held back, and puts the marker back', async () => {
    s.consent(true);
    await init.initDiagnostics();
    marker = { present: false, fromEarlierRun: false };
    const destroy = vi.fn();
    await session.endSession({ intercepted: true, sessionStartedAtMs: Date.now() - 1000, destroy });
    expect(destroy).not.toHaveBeenCalled();
    expect(queuedEvents()).toEqual([]);
    expect(marker.present).toBe(true);
  });

  it('closes without a session event when no session was started, and logs a failing close', async () => {
    s.consent(true);
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await session.endSession({
      intercepted: false,
      sessionStartedAtMs: null,
      destroy: () => Promise.reject(new Error('window gone')),
    });
    await settle();
    expect(queuedEvents()).toEqual([]);
    expect(error).toHaveBeenCalledWith('Failed to close the window:', expect.any(Error));
  });
});
