import { describe, expect, it } from 'vitest';
import { formatBackupCreatedAt, parseBackupCreatedAt } from '../backup/backup-time';
import type { BackupInfo } from '../backup/platform';
import type { RecoveryMode } from './recovery-mode';
import { buildRecoveryReportContext, damagedExportMessage, NOT_DAMAGED_REFUSAL, orderRecoveryBackups, recoveryErrorClass } from './recovery-policy';

const row = (type: string, createdAt: string): BackupInfo => ({ path: `/b/${type}-${createdAt}.db`, type, createdAt, sizeBytes: 1 });
const backups = [row('auto', '2026-03-05'), row('pre-migrate', '2026-03-01'), row('pre-update', '2026-03-03'), row('manual', '2026-03-04T10:00:00')];

describe('orderRecoveryBackups', () => {
  it.each([
    [{ kind: 'corruption' } as const, ['auto', 'manual', 'pre-update', 'pre-migrate']],
    [{ kind: 'migration-failure', cause: 'migration-crash' } as const, ['pre-migrate', 'auto', 'manual', 'pre-update']],
    [{ kind: 'migration-failure', cause: 'update-failure' } as const, ['pre-update', 'auto', 'manual', 'pre-migrate']],
  ])('%o', (mode, kinds) => {
    expect(orderRecoveryBackups(backups, mode).map((b) => b.type)).toEqual(kinds);
  });
});

describe('recoveryErrorClass', () => {
  it.each([
    ['database disk image is malformed', 'db_malformed'],
    ['Access is denied. (os error 5)', 'permission_denied'],
    ['', 'unknown_error'],
    [null, 'unknown_error'],
    ['migration 0012 failed: database disk image is malformed', 'db_malformed'],
    ['disk I/O error', 'disk_io_error'],
    ['No space left on device', 'insufficient_space'],
    ['not enough disk space', 'insufficient_space'],
    ['unable to open database file', 'cannot_open_db'],
    ['migration 0012 failed', 'migration_error'],
    ['the request was denied', 'permission_denied'],
    ['undeniable', 'unknown_error'],
  ])('%s', (text, errorClass) => {
    expect(recoveryErrorClass(text)).toBe(errorClass);
  });
});

describe('damagedExportMessage', () => {
  it('tells a healthy database apart from other failures', () => {
    expect(damagedExportMessage({ kind: 'permission_denied', path: NOT_DAMAGED_REFUSAL })).toBe(
      "This database looks healthy right now, so there's nothing damaged to export.",
    );
    for (const error of [{ kind: 'permission_denied', path: '/home' }, 'boom', null]) {
      expect(damagedExportMessage(error)).toBe("Couldn't export the damaged file. Try a different location.");
    }
  });
});

describe('backup creation times', () => {
  it('reads bare dates and date-times as local wall-clock time', () => {
    const day = parseBackupCreatedAt('2026-03-04');
    expect([day?.getFullYear(), day?.getMonth(), day?.getDate(), day?.getHours()]).toEqual([2026, 2, 4, 0]);
    const moment = parseBackupCreatedAt('2026-03-04T09:05:07');
    expect([moment?.getDate(), moment?.getHours(), moment?.getMinutes(), moment?.getSeconds()]).toEqual([4, 9, 5, 7]);
    expect(parseBackupCreatedAt('2026-02-30')).toBeNull();
    expect(parseBackupCreatedAt('v1.2.3')).toBeNull();
    expect(formatBackupCreatedAt('v1.2.3')).toBe('v1.2.3');
    expect(formatBackupCreatedAt('2026-03-04', 'en-GB')).toBe('4 Mar 2026');
  });
});

describe('the recovery screen report', () => {
  it.each<[RecoveryMode, string, string, Record<string, unknown>]>([
    [{ kind: 'corruption' }, 'database', 'Recovery screen shown after a database corruption was detected.', {}],
    [{ kind: 'backup-failure' }, 'backup', 'Recovery screen shown after a pre-update safety backup could not be created.', {}],
    [
      { kind: 'migration-failure', cause: 'migration-crash' },
      'database',
      'Recovery screen shown after a database migration crashed mid-run.',
      { cause: 'migration-crash' },
    ],
  ])('for %o carries its class, mode and the entry it captured', (mode, type, message, cause) => {
    const context = buildRecoveryReportContext(mode, 'Error: database disk image is malformed during migration 0007');
    expect(context.view_snapshot).toEqual({ view: 'backup_recovery', kind: mode.kind, error_class: 'db_malformed', ...cause });
    expect(context.diagnostic_log).toHaveLength(1);
    expect(context.diagnostic_log?.[0]).toMatchObject({ error_type: type, feature_context: 'backup_recovery', message });
    expect(context).toMatchObject({ category: 'bug', action_trail: [], log_truncated: false, log_entries_omitted: 0 });
  });
});
