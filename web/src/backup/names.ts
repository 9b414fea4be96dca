/** Managed backup file names as the interface builds and recognises them. */

export type BackupKind = 'auto' | 'manual' | 'pre-migrate' | 'pre-update' | 'pre-restore';

export interface BackupOptions {
  label?: string;
  seq?: string;
  version?: string;
}

export interface BackupDescriptor {
  type: BackupKind;
  date: string;
  time?: string;
  label?: string;
  seq?: string;
  version?: string;
  millis?: string;
}

const pad2 = (n: number) => String(n).padStart(2, '0');

function localDate(now: Date): string {
  return `${String(now.getFullYear()).padStart(4, '0')}-${pad2(now.getMonth() + 1)}-${pad2(now.getDate())}`;
}

function localTime(now: Date): string {
  return `${pad2(now.getHours())}${pad2(now.getMinutes())}${pad2(now.getSeconds())}`;
}

/** Runs of white space become one "-", anything but ASCII letters, digits, "-" and "_" goes. */
export function sanitizeLabel(text: string): string {
  return text
    .replace(/\s+/g, '-')
    .replace(/[^A-Za-z0-9_-]/g, '')
    .slice(0, 40);
}

export function describeBackup(kind: BackupKind, options: BackupOptions = {}, now: Date = new Date()): BackupDescriptor {
  const date = localDate(now);
  switch (kind) {
    case 'auto':
      return { type: kind, date };
    case 'manual':
      return options.label === undefined
        ? { type: kind, date, time: localTime(now) }
        : { type: kind, date, time: localTime(now), label: sanitizeLabel(options.label) };
    case 'pre-migrate':
      return { type: kind, date, seq: options.seq ?? '0000' };
    case 'pre-update':
      return { type: kind, date, version: options.version ?? '0000' };
    case 'pre-restore':
      return { type: kind, date, time: localTime(now) };
  }
}

export function buildBackupFilename(d: BackupDescriptor): string | null {
  switch (d.type) {
    case 'auto':
      return `kestrow-auto-${d.date}.db`;
    case 'manual':
      return `kestrow-manual-${d.date}-${d.time ?? ''}${d.label ? `-${d.label}` : ''}.db`;
    case 'pre-migrate':
      return `kestrow-pre-migrate-${d.seq ?? ''}-${d.date}.db`;
    case 'pre-update':
      return `kestrow-pre-update-v${d.version ?? ''}-${d.date}.db`;
    case 'pre-restore':
      return `kestrow-pre-restore-${d.date}-${d.time ?? ''}${d.millis ? `-${d.millis}` : ''}.db`;
    default:
      return null;
  }
}

const DATE = '\\d{4}-\\d{2}-\\d{2}';
const TIME = '\\d{6}';
const NAME_PATTERNS: readonly [BackupKind, RegExp][] = [
  ['auto', new RegExp(`^auto-${DATE}$`)],
  ['manual', new RegExp(`^manual-${DATE}-${TIME}(-[A-Za-z0-9_-]+)?$`)],
  ['pre-migrate', new RegExp(`^pre-migrate-\\d+-${DATE}$`)],
  ['pre-update', new RegExp(`^pre-update-v\\d+(\\.\\d+)*-${DATE}$`)],
  ['pre-restore', new RegExp(`^pre-restore-${DATE}-${TIME}(-\\d{3})?$`)],
];

export function parseBackupFilename(name: string): { type: BackupKind } | null {
  if (!name.startsWith('kestrow-') || !name.endsWith('.db')) return null;
  const middle = name.slice('kestrow-'.length, name.length - '.db'.length);
  for (const [type, pattern] of NAME_PATTERNS) {
    if (pattern.test(middle)) return { type };
  }
  return null;
}

export function isManagedBackupName(name: string): boolean {
  if (name.includes('/') || name.includes('\\') || name.includes('..')) return false;
  return parseBackupFilename(name) !== null;
}

export function basenameOf(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1] ?? path;
}
