/**
 * The daily automatic backup: once per local calendar day, counted verification failures, a
 * warning after the third in a row, and the newest seven automatic copies kept.
 */
import { getNow } from '../services/clock';
import { loadUserPreferences, updateUserPreferences, type PreferenceFields } from '../services/preferences';
import { navigateTo } from '../shell/navigation/navigation-store';
import { useOnAppFocus } from '../shell/app-focus';
import { showErrorToast, showSuccessToast } from '../shell/notices/toast-store';
import { basenameOf, buildBackupFilename, describeBackup } from './names';
import { getBackupPlatform, type BackupPlatform, type BackupResult } from './platform';
import { recordVerification, shouldAutoBackup } from './policy';
import { runIntegrityCheck, runManagedBackup, runRetentionSweep } from './runners';

export const AUTO_BACKUP_KEEP = 7;
export const SKIP_NEXT_AUTO_BACKUP_KEY = 'skip-next-auto-backup';
export const ESCALATION_MESSAGE = 'Your backups keep failing to verify — your database may need attention.';

export type AutoBackupRetention = 'always' | 'onlyWhenDue';

function sessionStore(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.sessionStorage;
  } catch {
    return null;
  }
}

export function markSkipNextAutoBackup(): void {
  sessionStore()?.setItem(SKIP_NEXT_AUTO_BACKUP_KEY, '1');
}

export function clearSkipNextAutoBackup(): void {
  sessionStore()?.removeItem(SKIP_NEXT_AUTO_BACKUP_KEY);
}

/** Whether the mark was set; it is gone afterwards. */
export function consumeSkipNextAutoBackup(): boolean {
  const store = sessionStore();
  if (!store || store.getItem(SKIP_NEXT_AUTO_BACKUP_KEY) === null) return false;
  store.removeItem(SKIP_NEXT_AUTO_BACKUP_KEY);
  return true;
}

export async function runFullIntegrityCheck(): Promise<void> {
  try {
    const report = await runIntegrityCheck(getBackupPlatform(), 'full');
    if (report.ok) {
      showSuccessToast('Integrity check passed. Your data looks healthy.');
    } else {
      showErrorToast('The database needs attention. You can restore from a backup in Settings.', {
        label: 'Open Settings',
        onClick: () => navigateTo('settings'),
      });
    }
  } catch {
    showErrorToast("Couldn't run the integrity check right now.");
  }
}

let inFlight: Promise<void> | null = null;

/**
 * Today's copy, when one is already in the folder, is kept: a database that was just started
 * fresh or emptied (its settings row, and so its last backup time, is new) must not replace the
 * copy of the data it had this morning.
 */
async function todaysCopyOrNew(platform: BackupPlatform, now: Date): Promise<BackupResult> {
  const name = buildBackupFilename(describeBackup('auto', {}, now));
  const existing = (await platform.listBackups()).find((entry) => basenameOf(entry.path) === name);
  if (existing) return { success: true, path: existing.path };
  return runManagedBackup(platform, 'auto');
}

async function makeAutoBackup(platform: BackupPlatform, now: Date, consecutiveFailures: number): Promise<void> {
  const result = await todaysCopyOrNew(platform, now);
  const outcome = recordVerification({ trigger: 'auto', verified: result.success, consecutiveFailures });
  const fields: PreferenceFields = { consecutive_backup_failures: outcome.consecutiveFailures };
  if (outcome.advanceLastBackupAt) fields.last_backup_at = now.toISOString();
  await updateUserPreferences(fields);
  if (outcome.escalate) {
    showErrorToast(ESCALATION_MESSAGE, { label: 'Run a check', onClick: () => void runFullIntegrityCheck() });
  }
}

/** One run; never raises. Runs that find a backup in progress wait for it instead of starting one. */
export async function runDailyAutoBackup(now: Date, { retention }: { retention: AutoBackupRetention }): Promise<void> {
  if (consumeSkipNextAutoBackup()) return;
  try {
    const platform = getBackupPlatform();
    const preferences = await loadUserPreferences();
    const due = shouldAutoBackup(preferences?.last_backup_at ?? null, now);
    if (due) {
      if (!inFlight) {
        inFlight = makeAutoBackup(platform, now, preferences?.consecutive_backup_failures ?? 0).finally(() => {
          inFlight = null;
        });
      }
      await inFlight;
    }
    if (retention === 'always' || due) await runRetentionSweep(platform, 'auto', AUTO_BACKUP_KEEP);
  } catch (error) {
    console.warn('auto-backup/cleanup skipped (non-fatal):', error);
  }
}

/** Runs the check whenever the user comes back to the window; not on mount. */
export function useDailyAutoBackup(): void {
  useOnAppFocus(() => void runDailyAutoBackup(getNow(), { retention: 'onlyWhenDue' }));
}
