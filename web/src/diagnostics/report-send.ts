import { enqueueOutbox } from '../services/outbox';
import { buildCrashPayload, sanitizeReportPayload, truncateLogForTransport } from './report-filters';
import { BUG_REPORT_TIMEOUT_MS, type BugReportOutcome, type BugReportPayload } from './report-payload';
import { sendBugReportCommand } from '../services/send-error';

const BUG_REPORT_EVENT = 'bug_report_submitted';

function prepare(payload: BugReportPayload): BugReportPayload {
  return truncateLogForTransport(sanitizeReportPayload(payload));
}

/** Sends a report at once, or keeps it in the outbox for a later try. */
export async function submitBugReport(payload: BugReportPayload): Promise<void> {
  const prepared = prepare(payload);
  try {
    await sendBugReportCommand(BUG_REPORT_EVENT, prepared);
  } catch {
    try {
      await enqueueOutbox({ kind: BUG_REPORT_EVENT, payload: prepared });
    } catch {
      // The outbox's own result is not the caller's concern.
    }
  }
}

/**
 * As `submitBugReport`, with an answer within ten seconds: a send that has not finished by
 * then is queued and the send left running. A report is queued at most once per call.
 */
export function submitBugReportWithTimeout(
  payload: BugReportPayload,
  options: { scheduleFlush?: boolean } = {},
): Promise<BugReportOutcome> {
  const prepared = prepare(payload);
  let queueing: Promise<BugReportOutcome> | null = null;
  const queueOnce = (): Promise<BugReportOutcome> => {
    if (queueing) return Promise.resolve('queued');
    queueing = (async () => {
      try {
        const stored = await enqueueOutbox(
          { kind: BUG_REPORT_EVENT, payload: prepared },
          { scheduleFlush: options.scheduleFlush ?? false },
        );
        return stored === 'failed' ? 'failed' : 'queued';
      } catch {
        return 'failed';
      }
    })();
    return queueing;
  };

  let timer: ReturnType<typeof setTimeout> | undefined;
  const timedOut = new Promise<BugReportOutcome>((resolve) => {
    timer = setTimeout(() => resolve(queueOnce()), BUG_REPORT_TIMEOUT_MS);
  });
  const sent = sendBugReportCommand(BUG_REPORT_EVENT, prepared).then(
    (): BugReportOutcome => 'sent',
    () => queueOnce(),
  );
  return Promise.race([sent, timedOut]).finally(() => clearTimeout(timer));
}

/** The automatic report after an unclean end; beta builds only, and never the user's words. */
export async function sendCrashReport(args: { variant: string; payload?: object }): Promise<void> {
  if (args.variant !== 'beta') return;
  const prepared = buildCrashPayload((args.payload ?? {}) as Record<string, unknown>);
  try {
    await sendBugReportCommand('app_crashed', prepared);
  } catch {
    try {
      await enqueueOutbox({ kind: 'app_crashed', payload: prepared });
    } catch {
      // Nothing more can be done for it.
    }
  }
}
