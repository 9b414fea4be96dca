/**
 * Backup lifecycle events. They are redacted as they are made (no folder names, no backup labels)
 * and handed to whoever listens; nothing in the program listens yet.
 */
import { basenameOf } from './names';

export type BackupEvent = { kind: string } & Record<string, unknown>;

const MANUAL_WITH_LABEL = /^(kestrow-manual-\d{4}-\d{2}-\d{2}-\d{6})-.*\.db$/;

/** The last path segment, with the label of a manual backup dropped. */
export function redactBackupPath(path: string): string {
  const name = basenameOf(path);
  const manual = MANUAL_WITH_LABEL.exec(name);
  return manual ? `${manual[1]}.db` : name;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

export function redactBackupEvent(event: BackupEvent): BackupEvent {
  const out: BackupEvent = { kind: event.kind };
  for (const key of ['sizeBytes', 'durationMs'] as const) {
    if (typeof event[key] === 'number') out[key] = event[key];
  }
  if (typeof event['path'] === 'string') out['path'] = redactBackupPath(event['path']);
  const error = event['error'];
  if (isRecord(error)) {
    const kept: Record<string, unknown> = { kind: error['kind'] };
    if (typeof error['path'] === 'string') kept['path'] = redactBackupPath(error['path']);
    out['error'] = kept;
  }
  return out;
}

export const makeBackupEvent = redactBackupEvent;

type Listener = (event: BackupEvent) => void;
const listeners = new Set<Listener>();

/** Returns the function that stops listening. */
export function onBackupEvent(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Never fails its caller. */
export function emitBackupEvent(event: BackupEvent): void {
  try {
    const redacted = makeBackupEvent(event);
    for (const listener of listeners) listener(redacted);
  } catch {
    // Events are bookkeeping; a broken listener must not break a backup flow.
  }
}
