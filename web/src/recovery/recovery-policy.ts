/** Pure rules of the recovery screen: the order of its rows, their labels and its texts. */
import type { BackupInfo } from '../backup/platform';
import { restoreConfirmationBody } from '../backup/restore-flow';
import type { RecoveryMode } from './recovery-mode';
import { readCurrentSessionSync } from '../services/diagnostic-log';
import { captureError } from '../diagnostics/error-capture';
import { buildReportBaseline } from '../diagnostics/report-baseline';
import { normalizeHostError } from '../bridge/host-error';
import type { ReportContext } from '../diagnostics/report-payload';

export const RECOVERY_PAGE_SIZE = 50;

export type RecoveryErrorClass =
  | 'db_malformed'
  | 'disk_io_error'
  | 'permission_denied'
  | 'insufficient_space'
  | 'cannot_open_db'
  | 'migration_error'
  | 'unknown_error';

function preferredKind(mode: RecoveryMode): string | null {
  if (mode.kind !== 'migration-failure') return null;
  return mode.cause === 'migration-crash' ? 'pre-migrate' : 'pre-update';
}

export function orderRecoveryBackups(backups: readonly BackupInfo[], mode: RecoveryMode): BackupInfo[] {
  const sorted = [...backups].sort((a, b) => b.createdAt.localeCompare(a.createdAt));
  const preferred = preferredKind(mode);
  if (preferred === null) return sorted;
  return [...sorted.filter((b) => b.type === preferred), ...sorted.filter((b) => b.type !== preferred)];
}

const CLASS_RULES: ReadonlyArray<readonly [RecoveryErrorClass, RegExp]> = [
  ['db_malformed', /malformed|disk image|not a database|corrupt/],
  ['disk_io_error', /disk i\/o|i\/o error/],
  ['permission_denied', /permission denied|eperm|not permitted|access is denied|\bdenied\b/],
  ['insufficient_space', /no space left|enospc|disk full|disk is full|(not enough|insufficient|out of) (disk )?space/],
  ['cannot_open_db', /unable to open|cannot open|can't open|cant open|failed to open/],
  ['migration_error', /migration/],
];

export function recoveryErrorClass(text: string | null | undefined): RecoveryErrorClass {
  const lower = (text ?? '').toLowerCase();
  for (const [errorClass, pattern] of CLASS_RULES) if (pattern.test(lower)) return errorClass;
  return 'unknown_error';
}

export const NOT_DAMAGED_REFUSAL = 'export refused: source database is not damaged';

export function damagedExportMessage(error: unknown): string {
  const e = normalizeHostError(error);
  return e.kind === 'permission_denied' && e.fields['path'] === NOT_DAMAGED_REFUSAL
    ? "This database looks healthy right now, so there's nothing damaged to export."
    : "Couldn't export the damaged file. Try a different location.";
}

export function recoveryExplanation(mode: RecoveryMode, hasBackups: boolean): string {
  switch (mode.kind) {
    case 'backup-failure':
      return "We couldn't create a safety backup before updating, so the update is paused. Free up a little disk space, then try again — your data is safe and unchanged.";
    case 'corruption':
      return hasBackups ? 'Your database needs attention, but we have backups that can help.' : 'Your database needs attention.';
    case 'migration-failure':
      return mode.cause === 'update-failure'
        ? "An update didn't finish. Your data is safe — you can restore from just before it ran, or continue with your current data."
        : "A database update didn't finish cleanly. Restoring from the pre-update backup is the safe path.";
  }
}

export const RESTORE_DIALOG_FAILED = "Couldn't open the confirmation dialog. Nothing has been restored — try again, or pick a different backup.";
export const START_FRESH_DIALOG_FAILED = "Couldn't open the confirmation dialog. Your data is unchanged — you can try again.";
export const START_FRESH_BODY =
  "This replaces your current, damaged database with a new empty one. Your old data isn't deleted — it's kept at its original location with a .damaged suffix, in case you need it later.";

export function restoreBody(label: string): string {
  return restoreConfirmationBody(label, false);
}

export function skipsSafetyBackup(mode: RecoveryMode): boolean {
  return mode.kind === 'corruption';
}

function reportMessage(mode: RecoveryMode): string {
  switch (mode.kind) {
    case 'corruption':
      return 'Recovery screen shown after a database corruption was detected.';
    case 'backup-failure':
      return 'Recovery screen shown after a pre-update safety backup could not be created.';
    case 'migration-failure':
      return mode.cause === 'migration-crash'
        ? 'Recovery screen shown after a database migration crashed mid-run.'
        : 'Recovery screen shown after an app update did not finish.';
  }
}

/** Built anew each time the screen's bug report opens, so it carries the entry captured just now. */
export function buildRecoveryReportContext(mode: RecoveryMode, technicalDetails: string | null): ReportContext {
  const errorClass = recoveryErrorClass(technicalDetails);
  try {
    void captureError({
      type: mode.kind === 'backup-failure' ? 'backup' : 'database',
      featureContext: 'backup_recovery',
      detail: { message: reportMessage(mode) },
    // Reporting must never fail the recovery screen.
    }).catch(() => {});
  } catch {
    // A report without the captured entry is still worth sending.
  }
  const latest = readCurrentSessionSync()
    .filter((entry) => entry.feature_context === 'backup_recovery')
    .at(-1);
  return {
    ...buildReportBaseline(),
    category: 'bug',
    action_trail: [],
    view_snapshot: {
      view: 'backup_recovery',
      kind: mode.kind,
      error_class: errorClass,
      ...(mode.kind === 'migration-failure' ? { cause: mode.cause } : {}),
    },
    diagnostic_log: latest ? [latest] : [],
    log_truncated: false,
    log_entries_omitted: 0,
  };
}
