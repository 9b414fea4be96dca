/** Pure rules of the backup flows: when the daily copy is due, how failures count, error shapes. */
import { normalizeHostError } from '../bridge/host-error';

/** The kinds of the host's backup error object. */
export const BACKUP_ERROR_KINDS = [
  'disk_space_low',
  'permission_denied',
  'verification_failed',
  'source_unreadable',
  'newer_backup_refused',
  'schema_mismatch',
  'marker_corrupted',
  'confirmation_dialog_failed',
  'restore_attempt_failed',
  'unknown',
] as const;

export type BackupErrorKind = (typeof BACKUP_ERROR_KINDS)[number];

/** The host's error object: a snake_case kind and that kind's fields. */
export type BackupError = { kind: string } & Record<string, unknown>;

function sameLocalDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** Due when nothing was backed up yet, or the last copy was made on another local calendar day. */
export function shouldAutoBackup(lastBackupAt: string | null | undefined, now: Date): boolean {
  if (!lastBackupAt) return true;
  const last = new Date(lastBackupAt);
  if (Number.isNaN(last.getTime())) return true;
  return !sameLocalDay(last, now);
}

export interface VerificationOutcome {
  advanceLastBackupAt: boolean;
  surfaceToUser: boolean;
  throws: false;
  consecutiveFailures: number;
  escalate: boolean;
}

export const ESCALATION_THRESHOLD = 3;

export function recordVerification(input: {
  trigger: string;
  verified: boolean;
  consecutiveFailures?: number;
}): VerificationOutcome {
  if (input.verified) {
    return { advanceLastBackupAt: true, surfaceToUser: false, throws: false, consecutiveFailures: 0, escalate: false };
  }
  const failures = (input.consecutiveFailures ?? 0) + 1;
  return {
    advanceLastBackupAt: false,
    surfaceToUser: input.trigger === 'manual',
    throws: false,
    consecutiveFailures: failures,
    escalate: failures >= ESCALATION_THRESHOLD,
  };
}

/** Brings any failure to the object form before a flow reads its kind. */
export function toBackupError(value: unknown): BackupError {
  const error = normalizeHostError(value);
  const kinded =
    typeof value === 'string'
      ? error.kind !== 'text'
      : typeof value === 'object' && value !== null && typeof (value as { kind?: unknown }).kind === 'string';
  // A text, an Error or a value without a kind keeps its words as the underlying cause.
  if (!kinded) return { kind: 'unknown', underlying: error.message };
  return { kind: error.kind, ...error.fields };
}

const knownKinds: ReadonlySet<string> = new Set(BACKUP_ERROR_KINDS);

/** What a failed self-repair is reported as: the error's kind when it is a backup error kind. */
export function selfHealErrorKind(error: unknown): string {
  const kind = typeof error === 'object' && error !== null ? (error as { kind?: unknown }).kind : undefined;
  return typeof kind === 'string' && knownKinds.has(kind) ? kind : 'self_heal_unclassified';
}
