import { invoke } from '../bridge/invoke';

/** A failed native send; `permanent` says that sending the same thing again cannot succeed. */
export class SendError extends Error {
  override name = 'SendError';
  readonly permanent: boolean;
  readonly statusCode?: number;

  constructor(message: string, permanent: boolean, statusCode?: number) {
    super(message);
    this.permanent = permanent;
    if (statusCode !== undefined) this.statusCode = statusCode;
  }
}

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

function asRecord(value: unknown): Record<string, unknown> | null {
  if (typeof value === 'object' && value !== null && !Array.isArray(value)) return value as Record<string, unknown>;
  if (typeof value === 'string' && value.trim().startsWith('{')) {
    // Some transports hand the host's error object over as its JSON text.
    try {
      return asRecord(JSON.parse(value));
    } catch {
      return null;
    }
  }
  return null;
}

const STATUS = /\bstatus (\d{3})\b/;

/** The one form in which the interface meets a failed send. */
export function toSendError(failure: unknown): SendError {
  if (failure instanceof SendError) return failure;
  const record = asRecord(failure);
  const reason =
    (record ? (nonEmptyText(record.reason) ?? nonEmptyText(record.message)) : nonEmptyText(failure)) ?? 'send failed';
  const status = STATUS.exec(reason);
  return new SendError(reason, record?.permanent === true, status ? Number(status[1]) : undefined);
}

/** Sends one report; any failure is thrown as a `SendError`. */
export async function sendBugReportCommand(event: string, payload: unknown): Promise<void> {
  try {
    await invoke('send_bug_report', { args: { payload, event } });
  } catch (failure) {
    throw toSendError(failure);
  }
}
