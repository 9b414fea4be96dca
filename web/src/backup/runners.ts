/** The small runners the flows use around the platform; each records its lifecycle event. */
import { hostErrorMessage } from '../bridge/host-error';
import { emitBackupEvent } from './events';
import type { BackupKind, BackupOptions } from './names';
import type { BackupPlatform, BackupResult, DeletedBackups, IntegrityReport } from './platform';
import { toBackupError } from './policy';

function eventKind(kind: BackupKind): string {
  return kind.replace(/-/g, '_');
}

/** A failed backup comes back as success false, never as a raised error. */
export async function runManagedBackup(
  platform: BackupPlatform,
  kind: BackupKind,
  options?: BackupOptions,
): Promise<BackupResult> {
  const k = eventKind(kind);
  emitBackupEvent({ kind: `backup.${k}.started` });
  let result: BackupResult;
  try {
    result = await platform.createBackup(kind, options);
  } catch (error) {
    result = { success: false, error };
  }
  if (result.success) emitBackupEvent({ kind: `backup.${k}.completed`, path: result.path });
  else emitBackupEvent({ kind: `backup.${k}.failed`, error: toBackupError(result.error) });
  return result;
}

export async function runRetentionSweep(
  platform: BackupPlatform,
  kind: BackupKind,
  keepCount: number,
): Promise<DeletedBackups> {
  const result = await platform.cleanupOldBackups(kind, keepCount);
  emitBackupEvent({ kind: 'backup.cleanup' });
  return result;
}

export async function runIntegrityCheck(
  platform: BackupPlatform,
  mode: string,
  sourcePath?: string,
): Promise<IntegrityReport> {
  const report = sourcePath === undefined ? await platform.checkIntegrity(mode) : await platform.checkIntegrity(mode, sourcePath);
  emitBackupEvent({ kind: 'backup.integrity_check' });
  return report;
}

export interface CorruptionProbe {
  corrupt: boolean;
  errors: string[];
  /** The check could not run; nothing is known about the file. */
  unknown?: true;
}

const DAMAGE_WORDS = /malformed|not a database|disk image|corrupt|file is encrypted/i;

/** Whether a failure's text says the file itself is damaged. */
export function namesDamagedFile(message: string): boolean {
  return DAMAGE_WORDS.test(message);
}

/**
 * The quick check. A check that reports problems, or fails because the file is not a readable
 * database, is corruption. A check that could not run for another reason (a lock held elsewhere,
 * a folder that cannot be read) says nothing about the data and comes back as unknown.
 */
export async function detectCorruption(platform: BackupPlatform): Promise<CorruptionProbe> {
  let report: IntegrityReport;
  try {
    report = await platform.checkIntegrity('quick');
  } catch (error) {
    return { corrupt: false, errors: [hostErrorMessage(error)], unknown: true };
  }
  if (report.checkFailure !== undefined) {
    const message = hostErrorMessage(report.checkFailure);
    if (!namesDamagedFile(message)) return { corrupt: false, errors: [message], unknown: true };
    emitBackupEvent({ kind: 'backup.corruption_detected' });
    return { corrupt: true, errors: [message] };
  }
  if (!report.ok) emitBackupEvent({ kind: 'backup.corruption_detected' });
  return { corrupt: !report.ok, errors: report.errors };
}
