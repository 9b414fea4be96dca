/**
 * The safety copy before a migration, made by the backup platform the caller of the runner hands
 * in.
 */
import { MigrationError } from './errors';

export const PRE_MIGRATION_BACKUP_FAILED =
  'Pre-migration backup failed — migrations aborted (never migrate without a safety net, §BAK-MIG-02).';

/** How many pre-migration copies the retention sweep keeps. */
export const PRE_MIGRATION_KEEP = 3;

export interface BackupResult {
  success: boolean;
  path?: string;
  error?: unknown;
}

/** The part of the backup platform that the runner uses. */
export interface MigrationBackupPlatform {
  createBackup(kind: 'pre-migrate', options: { seq: string }): Promise<BackupResult>;
  listBackups(): Promise<readonly { path: string }[]>;
  cleanupOldBackups(kind: 'pre-migrate', keepCount: number): Promise<unknown>;
}

/**
 * What a run takes its safety copy with: the platform, or "none" where no file is at stake (the
 * browser-only database lives in the page and goes with it).
 */
export type PreMigrationBackup = MigrationBackupPlatform | 'none';

function localDate(now: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** The file name the platform gives a pre-migration copy made now. */
export function preMigrationBackupName(seq: string, now: Date = new Date()): string {
  return `kestrow-pre-migrate-${seq}-${localDate(now)}.db`;
}

function baseName(path: string): string {
  return path.split(/[\\/]/).pop() ?? path;
}

/**
 * Makes the copy unless one of the same name is already there: after a run that stopped half-way
 * that earlier copy is the clean one, and the live file is no longer. Then keeps the newest three.
 */
export async function takePreMigrationBackup(platform: MigrationBackupPlatform, recordedCount: number): Promise<void> {
  const seq = String(recordedCount).padStart(4, '0');
  const name = preMigrationBackupName(seq);
  let kept = false;
  try {
    kept = (await platform.listBackups()).some((entry) => baseName(entry.path) === name);
  } catch {
    kept = false;
  }
  if (!kept) {
    let result: BackupResult;
    try {
      result = await platform.createBackup('pre-migrate', { seq });
    } catch (error) {
      throw new MigrationError(PRE_MIGRATION_BACKUP_FAILED, error);
    }
    if (!result || result.success !== true) throw new MigrationError(PRE_MIGRATION_BACKUP_FAILED, result?.error);
  }
  try {
    await platform.cleanupOldBackups('pre-migrate', PRE_MIGRATION_KEEP);
  } catch {
    // The sweep's outcome does not matter to the run.
  }
}
