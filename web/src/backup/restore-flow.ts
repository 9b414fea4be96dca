/**
 * The destructive flows the restore dialog and the recovery screen drive: a restore behind a safety
 * copy, reported in stages, and setting a damaged database aside to start fresh.
 */
import { pauseSyncPoll, resumeSyncPoll } from '../ai-access/sync-poll';
import { WEBSITE_URL } from '../services/build-settings';
import { emitBackupEvent } from './events';
import type { BackupPlatform } from './platform';
import { selfHealErrorKind, toBackupError, type BackupError } from './policy';
import { runRetentionSweep } from './runners';

/** 1 safety backup, 2 checking, 3 restoring, 4 verifying; 0 when nothing runs. */
export type RestoreStage = 0 | 1 | 2 | 3 | 4;

export type RestoreOutcome =
  | { success: true }
  | { success: false; cancelled: true }
  | { success: false; error: BackupError; dbClosed?: true; rollbackFailed?: true };

export type StartFreshOutcome = { success: true; preservedPath: string } | { success: false; error: BackupError };

export interface RunRestoreOptions {
  platform: BackupPlatform;
  onStage?: (stage: RestoreStage) => void;
  shouldCancel?: () => boolean;
  closeLiveDb?: () => Promise<void>;
  skipSafetyBackup?: boolean;
  allowExternal?: boolean;
  knownMigrations?: readonly string[];
  confirmationToken?: string;
}

export const PRE_RESTORE_KEEP = 10;

export function canCancelRestoreAtStage(stage: RestoreStage): boolean {
  return stage === 1 || stage === 2;
}

export const DOWNLOAD_PAGE_URL = new URL('/download', WEBSITE_URL).toString();

const UNKNOWN_MESSAGE = "Something went wrong that we can't identify.";

export const RESTORE_ERROR_MESSAGES: Readonly<Partial<Record<string, string>>> = {
  disk_space_low: "Couldn't finish - not enough free disk space. Free up some space and try again.",
  permission_denied: "Couldn't reach that location - check the folder permissions, then try again.",
  verification_failed: "That backup couldn't be verified. It may be damaged.",
  source_unreadable: "That backup file couldn't be read. It may have been moved or changed.",
  newer_backup_refused: `That backup was made by a newer version of the app. Update at ${DOWNLOAD_PAGE_URL}, then try again.`,
  schema_mismatch: "That backup is from a different app and can't be used here.",
  marker_corrupted: "The update record for that restore couldn't be read.",
  unknown: UNKNOWN_MESSAGE,
};

export const ROLLBACK_FAILED_MESSAGE =
  "We couldn't finish restoring, and the automatic recovery step didn't complete either. We can't confirm what state your data is in right now. Report a bug so we can help, or go to Settings to try restoring again.";

export function restoreErrorMessage(error: { kind: string }, options: { rollbackFailed?: boolean } = {}): string {
  if (options.rollbackFailed) return ROLLBACK_FAILED_MESSAGE;
  return (Object.hasOwn(RESTORE_ERROR_MESSAGES, error.kind) && RESTORE_ERROR_MESSAGES[error.kind]) || UNKNOWN_MESSAGE;
}

export const restoreErrorKindOf = selfHealErrorKind;

/** The native confirmation's body; a file chosen from disk is named in brackets. */
export function restoreConfirmationBody(label: string, chosenFromDisk: boolean): string {
  return chosenFromDisk
    ? `This replaces your current data with the backup you selected (${label}). We'll make a safety backup first, so this is reversible.`
    : `This replaces your current data with the ${label} backup. We'll make a safety backup first, so this is reversible.`;
}

function cancelled(): RestoreOutcome {
  emitBackupEvent({ kind: 'restore.cancelled' });
  return { success: false, cancelled: true };
}

function failed(error: BackupError, extra: { dbClosed?: true; rollbackFailed?: true } = {}): RestoreOutcome {
  emitBackupEvent({ kind: 'restore.failed', errorKind: error.kind });
  return { success: false, error, ...extra };
}

export async function runRestore(sourcePath: string, options: RunRestoreOptions): Promise<RestoreOutcome> {
  const { platform, onStage, shouldCancel } = options;
  emitBackupEvent({ kind: 'restore.started', path: sourcePath });

  let safetyBackup = '';
  if (!options.skipSafetyBackup) {
    onStage?.(1);
    try {
      const made = await platform.createBackup('pre-restore');
      if (made.success) safetyBackup = made.path;
    } catch (error) {
      // The native restore takes its own safety copy, so the flow goes on without this one.
      console.warn('pre-restore backup failed:', error);
    }
  }
  if (shouldCancel?.()) return cancelled();

  onStage?.(2);
  const allowExternal = options.allowExternal ?? false;
  let verified;
  try {
    verified = await platform.verifyRestoreSource(sourcePath, options.knownMigrations ?? [], allowExternal);
  } catch (error) {
    verified = { ok: false as const, error };
  }
  if (!verified.ok) {
    const error =
      verified.error === undefined || verified.error === null
        ? { kind: 'source_unreadable', reason: 'source failed verification' }
        : toBackupError(verified.error);
    return failed(error);
  }
  if (shouldCancel?.()) return cancelled();

  onStage?.(3);
  pauseSyncPoll();
  let restored;
  try {
    await options.closeLiveDb?.();
    restored = await platform.restoreBackup(sourcePath, safetyBackup, allowExternal, options.confirmationToken ?? '');
  } catch (error) {
    return failed(toBackupError(error), { dbClosed: true });
  } finally {
    resumeSyncPoll();
  }
  if (!restored.success) {
    return failed(toBackupError(restored.error), restored.rollbackFailed ? { dbClosed: true, rollbackFailed: true } : { dbClosed: true });
  }

  onStage?.(4);
  emitBackupEvent({ kind: 'restore.completed' });
  await runRetentionSweep(platform, 'pre-restore', PRE_RESTORE_KEEP).catch((error: unknown) => {
    console.warn('pre-restore retention sweep failed:', error);
  });
  return { success: true };
}

export async function runStartFresh(
  token: string,
  options: { platform: BackupPlatform; closeLiveDb?: () => Promise<void> },
): Promise<StartFreshOutcome> {
  pauseSyncPoll();
  try {
    await options.closeLiveDb?.();
    const fresh = await options.platform.startFresh(token);
    return { success: true, preservedPath: fresh.preservedPath };
  } catch (error) {
    return { success: false, error: toBackupError(error) };
  } finally {
    resumeSyncPoll();
  }
}
