import { basenameOf } from '../backup/names';
import { getBackupPlatform, type BackupPlatform } from '../backup/platform';
import { toBackupError, type BackupError } from '../backup/policy';
import { runManagedBackup, runRetentionSweep } from '../backup/runners';
import { recordUpdateEvent } from '../diagnostics/update-telemetry';
import { invoke } from '../bridge/invoke';
import { buildMarker } from './markers';
import { classifyCheckError, classifyInstallError } from './update-errors';
import type { UpdateCheckResult, UpdateRecord } from './update-results';
import { applyUpdateResult, useUpdateStore } from './update-store';
import { isVersionGreater } from './versions';

export const UPDATE_CYCLE_INTERVAL_MS = 21_600_000;
const PRE_UPDATE_KEEP = 3;

interface ManifestFields {
  minimumSupportedVersion: string | null;
  websiteUrl?: string;
  urgent: boolean;
}

function readManifest(rawJson: unknown): ManifestFields {
  const manifest = typeof rawJson === 'object' && rawJson !== null && !Array.isArray(rawJson) ? (rawJson as Record<string, unknown>) : {};
  const { minimum_supported_version: floor, website_url: website, severity } = manifest;
  if (severity !== 'normal' && severity !== 'urgent') recordUpdateEvent('update_manifest_field_missing');
  return {
    minimumSupportedVersion: typeof floor === 'string' ? floor : null,
    ...(typeof website === 'string' ? { websiteUrl: website } : {}),
    urgent: severity === 'urgent',
  };
}

function checkForUpdate(): Promise<UpdateRecord | null> {
  return invoke<UpdateRecord | null>('plugin:updater|check', {});
}

/**
 * The pre-update backup, then the marker naming it, before anything is installed: a stop at any
 * later point leaves the next start a way back. A marker that cannot be written is raised to the
 * caller. The sweep runs at once, so downloads that keep failing do not pile up copies.
 */
export async function prepareForUpdate(
  version: string,
  { platform }: { platform: BackupPlatform },
): Promise<{ success: true; backupPath: string } | { success: false; error: BackupError }> {
  const backup = await runManagedBackup(platform, 'pre-update', { version });
  if (!backup.success) return { success: false, error: toBackupError(backup.error) };
  await platform.writePendingMarker(buildMarker({ backupFilename: basenameOf(backup.path), updateVersion: version, createdAt: new Date() }));
  await runRetentionSweep(platform, 'pre-update', PRE_UPDATE_KEEP).catch((error: unknown) => {
    console.warn('pre-update retention sweep failed:', error);
  });
  return { success: true, backupPath: backup.path };
}

export async function confirmUpdateSuccess({ platform }: { platform: BackupPlatform }): Promise<{ success: true }> {
  try {
    await platform.deleteMarker();
  } catch {
    recordUpdateEvent('update_marker_cleanup_failed');
  }
  return { success: true };
}

export interface UpdateCheckOptions {
  skipMarker?: boolean;
}

async function checkOnce(options: UpdateCheckOptions): Promise<UpdateCheckResult> {
  const finish = (result: UpdateCheckResult): UpdateCheckResult => {
    applyUpdateResult(result);
    return result;
  };
  useUpdateStore.setState({ status: 'checking' });
  recordUpdateEvent('update_check_started');
  let offered: UpdateRecord | null;
  try {
    offered = await checkForUpdate();
  } catch (error) {
    return finish(classifyCheckError(error));
  }
  recordUpdateEvent('update_check_succeeded');
  if (!offered) return finish({ kind: 'no-update' });
  const { version, currentVersion } = offered;
  if (isVersionGreater(version, currentVersion) !== true) {
    return finish({ kind: 'downgrade-attempt', attemptedVersion: version, currentVersion });
  }
  const { urgent } = readManifest(offered.rawJson);
  if (!options.skipMarker) {
    let prepared: Awaited<ReturnType<typeof prepareForUpdate>>;
    try {
      prepared = await prepareForUpdate(version, { platform: getBackupPlatform() });
    } catch (error) {
      // The check must not look as if it were still running.
      useUpdateStore.setState({ status: 'idle', pendingVersion: null, urgent: false, hasResolvedOnce: true });
      throw error;
    }
    if (!prepared.success) return finish({ kind: 'install-aborted', reason: 'backup-failed' });
  }
  try {
    await invoke('plugin:updater|download_and_install', { onEvent: null, rid: offered.rid });
  } catch (error) {
    return finish(classifyInstallError(error, { attemptedVersion: version, currentVersion }));
  }
  return finish({ kind: 'pending-apply', version, urgent });
}

let running: Promise<UpdateCheckResult> | null = null;

/** One check at a time: callers that ask while one runs share its result. */
export function runUpdateCheck(options: UpdateCheckOptions = {}): Promise<UpdateCheckResult> {
  if (running) return running;
  const check = checkOnce(options);
  running = check;
  const clear = () => {
    if (running === check) running = null;
  };
  check.then(clear, clear);
  return check;
}

/** The floor and the download page the feed names; none when it cannot be read. */
export async function readUpdateFloor(): Promise<{ minimumSupportedVersion: string | null; websiteUrl?: string }> {
  let offered: UpdateRecord | null;
  try {
    offered = await checkForUpdate();
  } catch {
    return { minimumSupportedVersion: null };
  }
  if (!offered) return { minimumSupportedVersion: null };
  const { minimumSupportedVersion, websiteUrl } = readManifest(offered.rawJson);
  return { minimumSupportedVersion, ...(websiteUrl !== undefined ? { websiteUrl } : {}) };
}
