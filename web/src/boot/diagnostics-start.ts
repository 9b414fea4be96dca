/**
 * The start of the diagnostics with the pieces that exist: the stored log, the crash marker and
 * the outbox. Each step is guarded, so a failure is only a warning and the next step still runs;
 * the work runs once per page load and only inside the desktop shell.
 */
import { createDiagnosticLogAdapter, DIAGNOSTIC_LOG_MAX_BYTES, DIAGNOSTIC_LOG_MAX_ENTRIES, initDiagnosticLog, newSessionId } from '../diagnostics/diagnostic-log';
import { flushOutboxSoon, hydrateOutbox, registerOnlineRetry, scheduleAnalyticsFlush } from '../diagnostics/outbox';
import { invoke, isDesktopShell } from '../shell/bridge/invoke';

async function guarded(warning: string, step: () => Promise<void>): Promise<void> {
  try {
    await step();
  } catch (error) {
    console.warn(warning, error);
  }
}

async function startDiagnostics(): Promise<void> {
  if (!isDesktopShell()) return;
  await guarded('Track B FS init skipped:', () =>
    initDiagnosticLog({
      adapter: createDiagnosticLogAdapter(),
      sessionId: newSessionId(),
      maxEntries: DIAGNOSTIC_LOG_MAX_ENTRIES,
      maxBytes: DIAGNOSTIC_LOG_MAX_BYTES,
    }),
  );
  await guarded('crash boot sequence skipped:', async () => {
    await invoke('get_crash_marker');
    await invoke('set_crash_marker');
  });
  await guarded('outbox hydrate skipped:', async () => {
    await hydrateOutbox();
    registerOnlineRetry();
    flushOutboxSoon();
    scheduleAnalyticsFlush();
  });
}

let started: Promise<void> | null = null;

export function initDiagnosticsStandIn(): Promise<void> {
  started ??= startDiagnostics();
  return started;
}
