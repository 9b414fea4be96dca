import { isManagedBackupName } from '../backup/names';
import { versionOrder } from './versions';

export interface ParsedMarker {
  marker_version: number;
  backup_filename: string;
  update_version: string;
  created_at: string;
}

export type MarkerVerdict = 'update-succeeded' | 'update-failed' | 'stale-marker' | 'unparseable';

/** The pending-update marker as the native side stores it beside the database, key order fixed. */
export function buildMarker({
  backupFilename,
  updateVersion,
  createdAt,
}: {
  backupFilename: string;
  updateVersion: string;
  createdAt: Date;
}): string {
  return JSON.stringify({
    marker_version: 1,
    backup_filename: backupFilename,
    update_version: updateVersion,
    created_at: createdAt.toISOString(),
  });
}

export function parseMarker(text: string): ParsedMarker | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  const { backup_filename: backup, update_version: version } = record;
  if (typeof backup !== 'string' || typeof version !== 'string' || !isManagedBackupName(backup)) return null;
  return {
    marker_version: typeof record['marker_version'] === 'number' ? record['marker_version'] : 0,
    backup_filename: backup,
    update_version: version,
    created_at: typeof record['created_at'] === 'string' ? record['created_at'] : '',
  };
}

/** A marker naming a version above the running one means the update did not take. */
export function compareMarkerVersion(markerVersion: string, runningVersion: string): MarkerVerdict {
  const order = versionOrder(markerVersion, runningVersion);
  if (order === null) return 'unparseable';
  if (order === 0) return 'update-succeeded';
  return order > 0 ? 'update-failed' : 'stale-marker';
}
