import { isDesktopShell } from '../bridge/invoke';
import { recordCrashMarkerAtStart } from './crash-marker';
import {
  createDiagnosticLogAdapter,
  DIAGNOSTIC_LOG_MAX_BYTES,
  DIAGNOSTIC_LOG_MAX_ENTRIES,
  initDiagnosticLog,
  newSessionId,
} from '../services/diagnostic-log';
import { flushOutboxSoon, hydrateOutbox, registerOnlineRetry, scheduleAnalyticsFlush } from '../services/outbox';

let started: Promise<void> | null = null;

async function guarded(step: () => Promise<unknown>, warning: string): Promise<void> {
  try {
    await step();
  } catch (error) {
    console.warn(warning, error);
  }
}

async function startUp(): Promise<void> {
  if (!isDesktopShell()) return;
  // Three files of their own, none waiting on another's: they go out together.
  await Promise.all([
    guarded(
      () =>
        initDiagnosticLog({
          adapter: createDiagnosticLogAdapter(),
          sessionId: newSessionId(),
          maxEntries: DIAGNOSTIC_LOG_MAX_ENTRIES,
          maxBytes: DIAGNOSTIC_LOG_MAX_BYTES,
        }),
      'Track B FS init skipped:',
    ),
    guarded(recordCrashMarkerAtStart, 'crash boot sequence skipped:'),
    guarded(async () => {
      await hydrateOutbox();
      registerOnlineRetry();
      flushOutboxSoon();
      scheduleAnalyticsFlush();
    }, 'outbox hydrate skipped:'),
  ]);
}

/** The diagnostics' start-up work, once per page load; it never fails its caller. */
export function initDiagnostics(): Promise<void> {
  started ??= startUp();
  return started;
}
