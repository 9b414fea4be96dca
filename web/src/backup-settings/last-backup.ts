import { parseBackupCreatedAt } from '../backup/backup-time';
import type { BackupInfo } from '../backup/platform';

export const COUNTED_KINDS = ['auto', 'manual', 'pre-migrate', 'pre-update'] as const;
export const LARGE_DATABASE_BYTES = 100_000_000;

function startOfLocalDay(at: Date): number {
  return new Date(at.getFullYear(), at.getMonth(), at.getDate()).getTime();
}

/** Calendar days between two local moments; rounding absorbs the 23- and 25-hour days. */
function localDaysBetween(earlier: Date, later: Date): number {
  return Math.round((startOfLocalDay(later) - startOfLocalDay(earlier)) / 86_400_000);
}

export function kindCounts(backups: readonly BackupInfo[]): string {
  return COUNTED_KINDS.map((kind) => `${backups.filter((b) => b.type === kind).length} ${kind}`).join(', ');
}

/** The text after "Last backup: ". */
export function lastBackupLabel(backups: readonly BackupInfo[], now: Date, locale?: string): string {
  const moments = backups.map((b) => parseBackupCreatedAt(b.createdAt)).filter((at): at is Date => at !== null);
  if (moments.length === 0) return 'No backups yet';
  const latest = moments.reduce((a, b) => (b.getTime() > a.getTime() ? b : a));
  const days = localDaysBetween(latest, now);
  if (days <= 0) return 'Today';
  if (days === 1) return 'Yesterday';
  if (days <= 6) return `${days} days ago`;
  return latest.toLocaleDateString(locale);
}
