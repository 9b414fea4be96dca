import { useEffect } from 'react';
import { captureAnalyticsEvent } from '../services/analytics';
import { getNow } from '../services/clock';
import { getCrashMarker, keepCrashDetection } from './crash-marker';

let sessionStartedAt: number | null = null;
let sessionStart: Promise<void> | null = null;

export async function startSessionAnalytics(): Promise<void> {
  let crashed = false;
  try {
    crashed = await getCrashMarker();
  } catch {
    crashed = false;
  }
  // Analytics never holds up the start or tells the user about itself.
  if (crashed) await captureAnalyticsEvent('app_crashed').catch(() => {});
  sessionStartedAt = getNow().getTime();
  // Analytics never holds up the start or tells the user about itself.
  await captureAnalyticsEvent('session_started').catch(() => {});
}

/** Starts the session once per page, as soon as it is used with `enabled` true. */
export function useSessionAnalytics(enabled: boolean): void {
  useEffect(() => {
    if (!enabled || sessionStart) return;
    sessionStart = startSessionAnalytics();
  }, [enabled]);
}

export function getSessionStartedAt(): number | null {
  return sessionStartedAt;
}

export interface EndSessionArgs {
  intercepted: boolean;
  sessionStartedAtMs: number | null;
  destroy: () => Promise<void> | void;
}

/** Records the session's end and closes the window; analytics never hold the close up. */
export async function endSession({ intercepted, sessionStartedAtMs, destroy }: EndSessionArgs): Promise<void> {
  if (intercepted) {
    // The close was held back, and the native side has already removed the marker.
    await keepCrashDetection();
    return;
  }
  if (sessionStartedAtMs !== null) {
    const elapsed = getNow().getTime() - sessionStartedAtMs;
    const durationSeconds = Math.max(0, Math.round(elapsed / 1000));
    // Analytics never holds up the close or tells the user about itself.
    await captureAnalyticsEvent('session_ended', { duration_seconds: durationSeconds }).catch(() => {});
  }
  try {
    await destroy();
  } catch (error) {
    console.error('Failed to close the window:', error);
  }
}
