/**
 * The backup platform: the interface's one door to the backup commands. Each method calls one
 * command and either turns a failure into the stated neutral value or raises the command's error.
 */
import { getDbFileName } from '../data';
import { browserOnlyTransport } from '../data/browser-db/transport';
import { currentTransport, invoke } from '../bridge/invoke';
import { buildBackupFilename, describeBackup, type BackupKind, type BackupOptions } from './names';

export interface BackupInfo {
  path: string;
  type: string;
  createdAt: string;
  sizeBytes: number;
}

export interface IntegrityReport {
  ok: boolean;
  errors: string[];
  /** Set when the check could not run at all: the failure as the host sent it. */
  checkFailure?: unknown;
}

export interface PathOutcome {
  success: boolean;
  path: string;
}

export type BackupResult = { success: true; path: string } | { success: false; error: unknown };

export type RestoreResult = { success: true } | { success: false; error: unknown; rollbackFailed?: true };

export interface DeletedBackups {
  deleted: string[];
}

export interface BackupInspection {
  sqliteValid: boolean;
  migrations: string[];
}

export interface StartFreshResult {
  preservedPath: string;
}

export type VerifyResult = { ok: true } | { ok: false; error: unknown };

export interface BackupPlatform {
  createBackup(kind: BackupKind, options?: BackupOptions): Promise<BackupResult>;
  listBackups(): Promise<BackupInfo[]>;
  restoreBackup(sourcePath: string, safetyBackup?: string, allowExternal?: boolean, token?: string): Promise<RestoreResult>;
  checkIntegrity(mode: string, sourcePath?: string): Promise<IntegrityReport>;
  cleanupOldBackups(kind: BackupKind, keepCount: number): Promise<DeletedBackups>;
  purgeAllBackups(token: string): Promise<DeletedBackups>;
  requestConfirmation(action: string): Promise<string>;
  openBackupFolder(): Promise<void>;
  inspectBackup(sourcePath: string, allowExternal?: boolean): Promise<BackupInspection>;
  verifyRestoreSource(sourcePath: string, knownMigrations: readonly string[], allowExternal?: boolean): Promise<VerifyResult>;
  exportDamagedFile(destPath: string): Promise<BackupResult>;
  startFresh(token: string): Promise<StartFreshResult>;
  getDatabaseInfo(): Promise<{ path: string; sizeBytes: number }>;
  writePendingMarker(markerJson: string): Promise<void>;
  getPendingMarker(): Promise<string | null>;
  deleteMarker(): Promise<void>;
  getRestoringMarker(): Promise<string | null>;
  resumeInterruptedRestore(): Promise<PathOutcome>;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

async function listOrEmpty(dbName: string): Promise<BackupInfo[]> {
  try {
    const listed = await invoke('list_backups', { dbName });
    return Array.isArray(listed) ? listed : [];
  } catch {
    return [];
  }
}

/** The desktop platform over the native commands; the database name is read at every call. */
export function createNativeBackupPlatform(): BackupPlatform {
  const dbName = () => getDbFileName();
  return {
    async createBackup(kind, options) {
      try {
        const filename = buildBackupFilename(describeBackup(kind, options));
        if (filename === null) throw new Error(`no backup file name for kind ${kind}`);
        const made = await invoke('create_backup', { filename, dbName: dbName() });
        return { success: true, path: made.path };
      } catch (error) {
        return { success: false, error };
      }
    },
    listBackups: () => listOrEmpty(dbName()),
    async restoreBackup(sourcePath, safetyBackup, allowExternal = false, token = '') {
      try {
        await invoke('restore_backup', {
          sourcePath,
          dbName: dbName(),
          safetyBackup: safetyBackup ?? '',
          allowExternal,
          confirmationToken: token,
        });
        return { success: true };
      } catch (error) {
        if (isRecord(error) && error['kind'] === 'restore_attempt_failed' && 'original' in error) {
          return error['rollback_failed'] === true
            ? { success: false, error: error['original'], rollbackFailed: true }
            : { success: false, error: error['original'] };
        }
        return { success: false, error };
      }
    },
    async checkIntegrity(mode, sourcePath) {
      try {
        if (sourcePath === undefined) {
          return await invoke('check_database_integrity', { dbName: dbName(), mode });
        }
        const inspection = await invoke('inspect_backup', {
          sourcePath,
          dbName: dbName(),
          allowExternal: false,
        });
        return { ok: inspection.sqliteValid, errors: inspection.sqliteValid ? [] : ['source unreadable'] };
      } catch (error) {
        return { ok: false, errors: ['integrity check failed'], checkFailure: error };
      }
    },
    async cleanupOldBackups(kind, keepCount) {
      try {
        return await invoke('cleanup_old_backups', { backupType: kind, keepCount, dbName: dbName() });
      } catch {
        return { deleted: [] };
      }
    },
    purgeAllBackups: (token) => invoke('purge_all_backups', { dbName: dbName(), confirmationToken: token }),
    requestConfirmation: (action) => invoke('request_confirmation', { action }),
    async openBackupFolder() {
      try {
        await invoke('open_backup_folder', { dbName: dbName() });
      } catch {
        // Opening a folder is a convenience; nothing depends on it.
      }
    },
    async inspectBackup(sourcePath, allowExternal = false) {
      try {
        return await invoke('inspect_backup', { sourcePath, dbName: dbName(), allowExternal });
      } catch {
        return { sqliteValid: false, migrations: [] };
      }
    },
    async verifyRestoreSource(sourcePath, knownMigrations, allowExternal = false) {
      try {
        await invoke('verify_restore_source', {
          sourcePath,
          knownMigrations: [...knownMigrations],
          dbName: dbName(),
          allowExternal,
        });
        return { ok: true };
      } catch (error) {
        return { ok: false, error };
      }
    },
    async exportDamagedFile(destPath) {
      try {
        const made = await invoke('export_damaged_file', { dbName: dbName(), destPath });
        return { success: true, path: made.path };
      } catch (error) {
        return { success: false, error };
      }
    },
    startFresh: (token) => invoke('start_fresh', { dbName: dbName(), confirmationToken: token }),
    async getDatabaseInfo() {
      const listed = await listOrEmpty(dbName());
      return { path: dbName(), sizeBytes: listed[0]?.sizeBytes ?? 0 };
    },
    async writePendingMarker(markerJson) {
      await invoke('write_pending_marker', { dbName: dbName(), markerJson });
    },
    async getPendingMarker() {
      try {
        return await invoke('get_pending_marker', { dbName: dbName() });
      } catch {
        return null;
      }
    },
    async deleteMarker() {
      await invoke('delete_pending_marker', { dbName: dbName() });
    },
    async getRestoringMarker() {
      try {
        return await invoke('get_restoring_marker', { dbName: dbName() });
      } catch {
        return null;
      }
    },
    resumeInterruptedRestore: () => invoke('resume_interrupted_restore', { dbName: dbName() }),
  };
}

let installed: BackupPlatform | null = null;

export const PLATFORM_NOT_INITIALIZED = 'Backup platform not initialized';

export function initBackupPlatform(platform?: BackupPlatform): void {
  installed = platform ?? createNativeBackupPlatform();
}

export function getBackupPlatform(): BackupPlatform {
  if (!installed) throw new Error(PLATFORM_NOT_INITIALIZED);
  return installed;
}

/** Tests take the platform out again. */
export function resetBackupPlatform(): void {
  installed = null;
}

/**
 * True where commands reach a native host. In the shipped program that is exactly when the
 * shell's bridge is on the page; tests that pipe commands to the headless host count as well.
 */
export function isBackupSupported(): boolean {
  return currentTransport() !== browserOnlyTransport;
}
