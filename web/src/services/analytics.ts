import { analyticsPayload, allowedPropertiesOf, type AnalyticsEventName } from './analytics-payload';
import { dropAnalyticsEntries, enqueueOutbox } from './outbox';
import { preferencesStore } from './preferences-store';

export {
  allowedPropertiesOf,
  ANALYTICS_EVENT_REGISTRY,
  getAnalyticsInstallId,
  isAnalyticsEnabled,
  newInsertId,
  type AnalyticsEventName,
} from './analytics-payload';

/**
 * Queues one everyday event in the outbox, after consent only, with the registry's properties,
 * the platform enrichment and a fresh insert id. A name the registry lacks throws at once; past
 * that check it never rejects.
 */
export function captureAnalyticsEvent(name: AnalyticsEventName, properties: Record<string, unknown> = {}): Promise<void> {
  allowedPropertiesOf(name);
  return (async () => {
    const payload = await analyticsPayload(name, properties);
    if (!payload) return;
    try {
      await enqueueOutbox({ kind: 'analytics_event', payload }, { scheduleFlush: false });
    } catch {
      // Queueing failures are not the caller's concern.
    }
  })();
}

let detachConsent: (() => void) | null = null;

/** Switching analytics off drops the events that still wait to be sent; a second call replaces the first. */
export function dropEventsWhenConsentEnds(): void {
  detachConsent?.();
  detachConsent = preferencesStore.subscribe((state, previous) => {
    if (previous.preferences?.analytics_enabled === 1 && state.preferences?.analytics_enabled !== 1) {
      void dropAnalyticsEntries();
    }
  });
}
