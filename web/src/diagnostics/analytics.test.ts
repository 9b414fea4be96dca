import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { APP_VERSION, friendlyOsVersion, normalizePlatform } from '../services/build-facts';
import { createFakeHost, settle, type FakeHost } from '../services/testing/fake-host';
import { INSTALL_ID, loadServices, type Services } from './testing/services';
import { UPDATE_TELEMETRY_EVENTS } from './update-telemetry';

let host: FakeHost;
let s: Services;

beforeEach(async () => {
  host = createFakeHost();
  s = await loadServices(host);
  await s.outbox.hydrateOutbox();
});

afterEach(() => {
  vi.useRealTimers();
});

function queued(): { kind: string; payload: { event: string; distinct_id: string; properties: Record<string, unknown> } }[] {
  return JSON.parse(host.files.outbox ?? '[]') as never;
}

function osAnswers(platform: string, version: string, arch: string): void {
  host.answer('plugin:os|platform', () => platform);
  host.answer('plugin:os|version', () => version);
  host.answer('plugin:os|arch', () => arch);
}

describe('consent', () => {
  it.each([
    ['no preferences row', null, undefined],
    ['analytics off', 0, INSTALL_ID],
    ['the flag given as a boolean', true, INSTALL_ID],
    ['no install id', 1, null],
    ['an empty install id', 1, ''],
  ])('with %s nothing of either kind is queued or sent', async (_, enabled, installId) => {
    if (enabled === null) s.store.preferencesStore.setState({ preferences: null });
    else
      s.store.preferencesStore.setState({
        preferences: { analytics_enabled: enabled, analytics_install_id: installId } as never,
      });
    await s.analytics.captureAnalyticsEvent('session_started');
    await s.errors.captureError({ type: 'unknown', featureContext: 'unknown' });
    s.telemetry.recordUpdateEvent('update_check_started');
    await settle();
    expect(host.callsOf('write_outbox')).toHaveLength(0);
    expect(host.callsOf('send_analytics_event')).toHaveLength(0);
  });

  it('follows consent at every call', async () => {
    s.consent(false);
    await s.analytics.captureAnalyticsEvent('task_created');
    s.consent(true);
    await s.analytics.captureAnalyticsEvent('task_created');
    expect(queued()).toHaveLength(1);
  });

  it('drops the events that wait, stored and in flight, when analytics is switched off', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    host.files.outbox = JSON.stringify([
      { id: 'obx-1-1', kind: 'analytics_event', queuedAt: '2026-01-01T00:00:00.000Z', payload: { event: 'session_started' } },
      { id: 'obx-1-2', kind: 'app_crashed', queuedAt: '2026-01-01T00:00:00.000Z', payload: { submission_id: 's1' } },
    ]);
    s = await loadServices(host);
    await s.outbox.hydrateOutbox();
    s.analytics.dropEventsWhenConsentEnds();
    s.consent(true);
    await s.analytics.captureAnalyticsEvent('task_created');
    await s.analytics.captureAnalyticsEvent('view_opened', { view: 'opened_settings' });
    const inFlight = s.analytics.captureAnalyticsEvent('project_created');
    s.consent(false);
    await inFlight;
    await vi.advanceTimersByTimeAsync(s.outbox.ANALYTICS_FLUSH_INTERVAL_MS * 2);
    expect(host.callsOf('send_analytics_event')).toHaveLength(0);
    expect(queued().map((entry) => entry.kind)).toEqual(['app_crashed']);
  });
});

describe('captureAnalyticsEvent', () => {
  it('keeps only the registered properties, then the enrichment and an insert id', async () => {
    s.consent(true);
    osAnswers('windows', '10.0.22631', 'x86_64');
    await s.analytics.captureAnalyticsEvent('task_completed', {
      source: 'direct',
      title: 'Pay rent',
      task_name: 'Pay rent',
      notes: 'landlord',
    });
    const [entry] = queued();
    expect(entry?.kind).toBe('analytics_event');
    expect(entry?.payload.event).toBe('task_completed');
    expect(entry?.payload.distinct_id).toBe(INSTALL_ID);
    const properties = entry?.payload.properties ?? {};
    expect(Object.keys(properties)).toEqual([
      'source',
      'platform',
      'os_version',
      'app_version',
      'build_variant',
      'architecture',
      'device_type',
      'cohort',
      '$insert_id',
    ]);
    expect(properties).toMatchObject({
      source: 'direct',
      platform: 'windows',
      os_version: 'Windows 11',
      app_version: APP_VERSION,
      build_variant: 'beta',
      architecture: 'x86_64',
      device_type: 'desktop',
      cohort: 'beta',
    });
    expect(properties.$insert_id).toMatch(/^[0-9a-f-]{36}$/);
    expect(host.files.outbox).not.toMatch(/Pay rent|landlord/);
  });

  it('gives every event its own insert id and queues without flushing reports', async () => {
    s.consent(true);
    await s.analytics.captureAnalyticsEvent('view_opened', { view: 'opened_settings' });
    await s.analytics.captureAnalyticsEvent('view_opened', { view: 'opened_settings' });
    const [a, b] = queued();
    expect(a?.payload.properties.$insert_id).not.toBe(b?.payload.properties.$insert_id);
    expect(host.callsOf('send_analytics_event')).toHaveLength(0);
  });

  it.each(['bug_report_submitted', 'Task_created', 'task_created ', 'toString'])(
    'refuses the unregistered name %j at once, with or without consent',
    async (name) => {
      s.consent(false);
      expect(() => s.analytics.captureAnalyticsEvent(name as never)).toThrow(
        `captureAnalyticsEvent: unregistered event name "${name}" — dropped.`,
      );
      s.consent(true);
      expect(() => s.analytics.captureAnalyticsEvent(name as never)).toThrow('unregistered event name');
      await settle();
      expect(host.callsOf('write_outbox')).toHaveLength(0);
    },
  );

  it('never rejects when queueing fails', async () => {
    s.consent(true);
    host.answer('write_outbox', () => {
      throw { kind: 'io', reason: 'disk full' };
    });
    await expect(s.analytics.captureAnalyticsEvent('task_created')).resolves.toBeUndefined();
  });
});

describe("the frame's services as the composition root builds them", () => {
  it('carry the real action trail, error capture and analytics capture', async () => {
    s.consent(true);
    const { frame } = (await import('../boot/app')).createApp({ desktop: false });
    expect(() => frame.recordAction('opened_daily')).toThrow('out-of-vocabulary action label "opened_daily"');
    frame.captureAnalyticsEvent('view_opened', { view: 'opened_settings', title: 'x' } as { view: string });
    await frame.captureError({ type: 'render', featureContext: 'app_shell', detail: { message: 'boom' } });
    await settle();
    expect(s.log.readCurrentSessionSync()).toMatchObject([{ error_type: 'render', message: 'boom' }]);
    expect(queued().map((entry) => [entry.payload.event, entry.payload.properties.view])).toEqual([
      ['view_opened', 'opened_settings'],
      ['error_encountered', undefined],
    ]);
  });

  it('drop the waiting events on withdrawn consent once createApp has run, and not before', async () => {
    s.consent(true);
    await s.analytics.captureAnalyticsEvent('task_created');
    s.consent(false);
    await settle();
    expect(queued().map((entry) => entry.payload.event)).toEqual(['task_created']);
    s.consent(true);
    (await import('../boot/app')).createApp({ desktop: false });
    s.consent(false);
    await settle();
    expect(queued()).toEqual([]);
  });
});

describe('update telemetry', () => {
  it('sends an accepted event at once with the enrichment and no insert id', async () => {
    s.consent(true);
    s.telemetry.recordUpdateEvent('update_check_failed_network', { error_class: 'timeout' });
    await settle();
    const [call] = host.callsOf('send_analytics_event');
    expect(call?.args).toEqual({
      args: {
        event: 'update_check_failed_network',
        distinctId: INSTALL_ID,
        properties: {
          error_class: 'timeout',
          platform: 'linux',
          os_version: 'unknown',
          app_version: APP_VERSION,
          build_variant: 'beta',
          architecture: 'unknown',
          device_type: 'desktop',
          cohort: 'beta',
        },
      },
    });
    expect(host.callsOf('write_outbox')).toHaveLength(0);
  });

  it('tests and accepts the events that never leave the interface, sending nothing', async () => {
    s.consent(true);
    expect(() =>
      s.telemetry.recordUpdateEvent('update_check_failed_artifact', { artifact_url_host: 'example.org', http_status: 404 }),
    ).not.toThrow();
    s.telemetry.recordUpdateEvent('update_manifest_field_missing');
    await settle();
    expect(host.callsOf('send_analytics_event')).toHaveLength(0);
  });

  it.each([
    ['update_check_failed_network', { error_class: 'dns', message: 'no route' }, 'update-telemetry: field "message" is not on "update_check_failed_network"\'s own allow-list [error_class]'],
    ['update_check_started', { attempt: 1 }, 'update-telemetry: field "attempt" is not on "update_check_started"\'s own allow-list []'],
    ['update_check_exploded', {}, 'update-telemetry: out-of-vocabulary event name "update_check_exploded"'],
    ['task_created', {}, 'update-telemetry: out-of-vocabulary event name "task_created"'],
  ])('refuses %s with %j at once and sends nothing', async (name, fields, message) => {
    s.consent(true);
    expect(() => s.telemetry.recordUpdateEvent(name as never, fields)).toThrow(message);
    await settle();
    expect(host.callsOf('send_analytics_event')).toHaveLength(0);
  });

  it('warns once about a failed send and does not retry it', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    s.consent(true);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    host.answer('send_analytics_event', () => {
      throw { kind: 'send_failed', reason: 'non-2xx status 503', permanent: false };
    });
    s.telemetry.recordUpdateEvent('update_install_failed');
    await settle();
    await vi.advanceTimersByTimeAsync(3600000);
    expect(host.callsOf('send_analytics_event')).toHaveLength(1);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0]?.[0]).toBe('update-telemetry: postUpdateEvent failed for "update_install_failed", dropped:');
    expect(host.callsOf('write_outbox')).toHaveLength(0);
  });

  it('names none of the fields that carry text from the machine', () => {
    const banned = ['message', 'stack', 'path', 'filename', 'user_content'];
    for (const { fields } of Object.values(UPDATE_TELEMETRY_EVENTS)) {
      expect(fields.filter((field: string) => banned.includes(field))).toEqual([]);
    }
    expect(Object.values(UPDATE_TELEMETRY_EVENTS).filter((event) => event.sent)).toHaveLength(9);
  });
});

describe('platform facts', () => {
  it.each([
    ['windows', '10.0.22631', 'Windows 11'],
    ['windows', '10.0.19045', 'Windows 10'],
    ['windows', '10', 'Windows 10'],
    ['windows', '10.0', 'Windows 10'],
    ['windows', '6.3.9600', 'Windows 6'],
    ['windows', '', 'unknown'],
    ['macos', '14.2.1', 'macOS 14'],
    ['linux', '6.1.0-18-amd64', 'Ubuntu 6'],
    ['ios', '17', 'iOS 17'],
    ['android', 'fourteen', 'unknown'],
    ['linux', '9'.repeat(400), 'unknown'],
  ] as const)('%s %s reads as %s', (platform, version, expected) => {
    expect(friendlyOsVersion(platform, version)).toBe(expected);
  });

  it('keeps the five platform names and reads anything else as linux', () => {
    expect(['windows', 'macos', 'linux', 'ios', 'android', 'Windows', 'freebsd', undefined].map(normalizePlatform)).toEqual([
      'windows',
      'macos',
      'linux',
      'ios',
      'android',
      'linux',
      'linux',
      'linux',
    ]);
  });

  it('reads the shell\'s OS information service once, before the first event', async () => {
    s.consent(true);
    host.answer('plugin:os|platform', () => 'linux');
    host.answer('plugin:os|version', () => '6.1.0-18-amd64');
    host.answer('plugin:os|arch', () => 'x86_64');
    await s.analytics.captureAnalyticsEvent('task_created');
    s.telemetry.recordUpdateEvent('update_check_started');
    await settle();
    expect(queued()[0]?.payload.properties).toMatchObject({ platform: 'linux', os_version: 'Ubuntu 6', architecture: 'x86_64' });
    expect(host.callsOf('send_analytics_event')[0]?.args).toMatchObject({ args: { properties: { architecture: 'x86_64' } } });
    expect(host.callsOf('plugin:os|version')).toHaveLength(1);
  });

  it('falls back when the OS service cannot be read, and calls phones mobile', async () => {
    expect(s.facts.getPlatformEnrichment()).toEqual({
      platform: 'linux',
      os_version: 'unknown',
      app_version: APP_VERSION,
      build_variant: 'beta',
      architecture: 'unknown',
      device_type: 'desktop',
      cohort: 'beta',
    });
    osAnswers('android', '14.0.0', 'aarch64');
    await s.facts.loadOsInfo();
    expect(s.facts.getPlatformEnrichment()).toMatchObject({ os_version: 'Android 14', device_type: 'mobile' });
  });
});
