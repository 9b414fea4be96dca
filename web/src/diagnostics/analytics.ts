import { getPlatformEnrichment, loadOsInfo } from './build-facts';
import { getNow } from './clock';
import { provideErrorCounter } from './error-capture';
import { dropAnalyticsEntries, enqueueOutbox } from './outbox';
import { usePreferencesStore } from './preferences-store';
import { provideShellServices } from '../shell/services';

/** Consent, read at every call: withdrawing it stops capture at once. */
export function isAnalyticsEnabled(): boolean {
  return usePreferencesStore.getState().preferences?.analytics_enabled === 1;
}

function consented(): boolean {
  try {
    return isAnalyticsEnabled();
  } catch {
    return false;
  }
}

export function getAnalyticsInstallId(): string | null {
  return usePreferencesStore.getState().preferences?.analytics_install_id ?? null;
}

/** The events `captureAnalyticsEvent` accepts, each with the caller properties it keeps. */
export const ANALYTICS_EVENT_REGISTRY = {
  session_started: [],
  app_crashed: [],
  session_ended: ['duration_seconds'],
  task_completed: ['source'],
  project_created: [],
  task_created: [],
  daily_list_populated: ['used_projects', 'used_routines', 'used_filters'],
  view_opened: ['view'],
  saved_filter_applied: [],
  error_encountered: ['error_type', 'feature_context'],
  welcome_back_seen: ['tier'],
  welcome_back_flow_completed: ['tier'],
  routine_cycle_wrapped: [],
  ai_mcp_used: [],
} as const satisfies Record<string, readonly string[]>;

export type AnalyticsEventName = keyof typeof ANALYTICS_EVENT_REGISTRY;

export function newInsertId(): string {
  const source = globalThis.crypto as Crypto | undefined;
  if (typeof source?.randomUUID === 'function') return source.randomUUID();
  return `ins-${getNow().getTime()}-${Math.random().toString(36).slice(2)}`;
}

function ownsMember(object: object, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(object, key);
}

/** An event name outside the registry is a programming error and throws from the call itself. */
export function allowedPropertiesOf(name: string): readonly string[] {
  if (!ownsMember(ANALYTICS_EVENT_REGISTRY, name)) {
    throw new Error(`captureAnalyticsEvent: unregistered event name "${String(name)}" — dropped.`);
  }
  return ANALYTICS_EVENT_REGISTRY[name as AnalyticsEventName];
}

/**
 * Queues one everyday event in the outbox, after consent only, with the registry's properties,
 * the platform enrichment and a fresh insert id. Never rejects.
 */
export function captureAnalyticsEvent(name: AnalyticsEventName, properties: Record<string, unknown> = {}): Promise<void> {
  const allowed = allowedPropertiesOf(name);
  return (async () => {
    if (!consented()) return;
    let installId: string | null;
    try {
      installId = getAnalyticsInstallId();
    } catch {
      return;
    }
    if (!installId) return;
    const kept: Record<string, unknown> = {};
    const given = typeof properties === 'object' && properties !== null ? properties : {};
    for (const key of allowed) {
      if (ownsMember(given, key)) kept[key] = given[key];
    }
    await loadOsInfo();
    let enrichment;
    try {
      enrichment = getPlatformEnrichment();
    } catch {
      console.warn(`captureAnalyticsEvent: enrichment failed for "${name}" — dropped.`);
      return;
    }
    // Consent may have been withdrawn while the platform facts loaded.
    if (!consented()) return;
    const payload = {
      event: name,
      distinct_id: installId,
      properties: { ...kept, ...enrichment, $insert_id: newInsertId() },
    };
    try {
      await enqueueOutbox({ kind: 'analytics_event', payload }, { scheduleFlush: false });
    } catch {
      // Queueing failures are not the caller's concern.
    }
  })();
}

// Switching analytics off drops the events that still wait to be sent.
usePreferencesStore.subscribe((state, previous) => {
  if (previous.preferences?.analytics_enabled === 1 && state.preferences?.analytics_enabled !== 1) {
    void dropAnalyticsEntries();
  }
});

// Every captured error is counted as an event.
provideErrorCounter((type, featureContext) => {
  captureAnalyticsEvent('error_encountered', { error_type: type, feature_context: featureContext }).catch(() => {});
});

// The shell's navigation counts opened views through its services seam.
provideShellServices({
  captureAnalyticsEvent: (name, properties) => void captureAnalyticsEvent(name as AnalyticsEventName, properties),
});
