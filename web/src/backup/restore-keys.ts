/** Session storage keys that carry a restore's outcome across exactly one reload. */
export const RESTORE_ERROR_KEY = 'backup-restore-error';
export const RESTORE_SUCCESS_KEY = 'backup-restore-success';
export const RESTORE_WAS_UPDATE_RECOVERY_KEY = 'backup-restore-was-update-recovery';

function session(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

export function storeRestoreKey(key: string, value: string): void {
  session()?.setItem(key, value);
}

/** The value, removed as it is read; null when absent. */
export function takeRestoreKey(key: string): string | null {
  const store = session();
  const value = store?.getItem(key) ?? null;
  if (value !== null) store?.removeItem(key);
  return value;
}
