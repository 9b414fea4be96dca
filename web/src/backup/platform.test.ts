import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installTransport } from '../bridge/invoke';
import { onBackupEvent, type BackupEvent } from './events';
import { createNativeBackupPlatform, getBackupPlatform, initBackupPlatform, resetBackupPlatform } from './platform';
import { detectCorruption, runManagedBackup } from './runners';

type Answer = (args: Record<string, unknown>) => unknown;

function scriptedHost(answers: Record<string, Answer>) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const restore = installTransport({
    invoke(command, args) {
      calls.push({ command, args: args as Record<string, unknown> });
      const answer = answers[command];
      if (!answer) return Promise.reject(`no answer for ${command}`);
      try {
        return Promise.resolve(answer(args as Record<string, unknown>));
      } catch (error) {
        return Promise.reject(error);
      }
    },
  });
  return { calls, restore };
}

let host: ReturnType<typeof scriptedHost> | null = null;
const events: BackupEvent[] = [];
let stopListening = () => {};

beforeEach(() => {
  events.length = 0;
  stopListening = onBackupEvent((event) => events.push(event));
});

afterEach(() => {
  host?.restore();
  host = null;
  stopListening();
  resetBackupPlatform();
});

describe('the desktop backup platform', () => {
  it('throws before it is installed', () => {
    expect(() => getBackupPlatform()).toThrow('Backup platform not initialized');
    initBackupPlatform();
    expect(getBackupPlatform()).toBeDefined();
  });

  it('names the file, sends the live database name, and reports a failed copy as a value', async () => {
    host = scriptedHost({
      create_backup: (args) => {
        if (String(args['filename']).includes('manual')) throw { kind: 'disk_space_low', required_bytes: 9, available_bytes: 1 };
        return { success: true, path: `/data/backups/${String(args['filename'])}` };
      },
    });
    const platform = createNativeBackupPlatform();
    const made = await runManagedBackup(platform, 'pre-migrate', { seq: '0007' });
    expect(made).toEqual({ success: true, path: expect.stringMatching(/\/kestrow-pre-migrate-0007-\d{4}-\d{2}-\d{2}\.db$/) });
    expect(host.calls[0]?.args).toEqual({ filename: expect.any(String), dbName: 'kestrow-beta.db' });
    const failed = await runManagedBackup(platform, 'manual', { label: 'weekly review' });
    expect(failed).toEqual({ success: false, error: { kind: 'disk_space_low', required_bytes: 9, available_bytes: 1 } });
    expect(events.map((e) => e.kind)).toEqual([
      'backup.pre_migrate.started',
      'backup.pre_migrate.completed',
      'backup.manual.started',
      'backup.manual.failed',
    ]);
    // Events carry the file name only, never the folder.
    expect(events[1]).toEqual({ kind: 'backup.pre_migrate.completed', path: expect.stringMatching(/^kestrow-pre-migrate-/) });
  });

  it('unwraps a failed restore to its first error and keeps the roll-back failure', async () => {
    host = scriptedHost({
      restore_backup: () => {
        throw { kind: 'restore_attempt_failed', original: { kind: 'verification_failed', backup_path: 'x', reason: 'r' }, rollback_failed: true };
      },
    });
    expect(await createNativeBackupPlatform().restoreBackup('/b.db')).toEqual({
      success: false,
      error: { kind: 'verification_failed', backup_path: 'x', reason: 'r' },
      rollbackFailed: true,
    });
    expect(host.calls[0]?.args).toEqual({
      sourcePath: '/b.db',
      dbName: 'kestrow-beta.db',
      safetyBackup: '',
      allowExternal: false,
      confirmationToken: '',
    });
  });

  it('turns failures of the read-only commands into their neutral values', async () => {
    host = scriptedHost({});
    const platform = createNativeBackupPlatform();
    expect(await platform.listBackups()).toEqual([]);
    expect(await platform.getDatabaseInfo()).toEqual({ path: 'kestrow-beta.db', sizeBytes: 0 });
    expect(await platform.cleanupOldBackups('auto', 7)).toEqual({ deleted: [] });
    expect(await platform.getPendingMarker()).toBeNull();
    expect(await platform.getRestoringMarker()).toBeNull();
    expect(await platform.inspectBackup('/x.db')).toEqual({ sqliteValid: false, migrations: [] });
    await expect(platform.deleteMarker()).rejects.toBe('no answer for delete_pending_marker');
    await expect(platform.purgeAllBackups('0123456789abcdef')).rejects.toBe('no answer for purge_all_backups');
  });
});

describe('the corruption probe', () => {
  it.each([
    ['a clean report', { ok: true, errors: [] }, { corrupt: false, errors: [] }, 0],
    ['reported problems', { ok: false, errors: ['row 3 missing'] }, { corrupt: true, errors: ['row 3 missing'] }, 1],
  ])('%s', async (_name, report, probe, detected) => {
    host = scriptedHost({ check_database_integrity: () => report });
    expect(await detectCorruption(createNativeBackupPlatform())).toEqual(probe);
    expect(events.filter((e) => e.kind === 'backup.corruption_detected')).toHaveLength(detected);
  });

  it('counts a file that is not a database as corruption, and a check that could not run as unknown', async () => {
    host = scriptedHost({
      check_database_integrity: () => {
        throw { kind: 'unknown', underlying: 'file is not a database' };
      },
    });
    expect(await detectCorruption(createNativeBackupPlatform())).toEqual({
      corrupt: true,
      errors: ['unknown: file is not a database'],
    });
    host.restore();
    host = scriptedHost({
      check_database_integrity: () => {
        throw { kind: 'unknown', underlying: 'database is locked' };
      },
    });
    expect(await detectCorruption(createNativeBackupPlatform())).toEqual({
      corrupt: false,
      errors: ['unknown: database is locked'],
      unknown: true,
    });
  });
});
