// The runner on the real host through the headless command runner: the host's registry, gate, pool and
// SQLite (with FTS5), and its backup commands for the safety copy. Runs under `make test`, which
// passes KESTROW_COMMAND_RUNNER.
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTransport, invoke } from '../../bridge/invoke';
import { closeDatabaseIfOpen, getDbFileName, initDatabase } from '../database';
import { commandRunnerPath, startCommandRunner, type CommandRunner } from '../testing/command-runner';
import type { Database } from '../types';
import { preMigrationBackupName, PRE_MIGRATION_BACKUP_FAILED, type MigrationBackupPlatform } from './backup';
import { isFreshDatabase, runMigrations } from './runner';
import { buildFile, buildFixtureFile, checkExpectations, dumpSchema, expectedSchema, migrationsToolPath, recordingPlatform } from './testing';

/** The desktop platform's three methods that the runner uses, over the host's backup commands. */
function hostBackupPlatform(): MigrationBackupPlatform {
  const dbName = getDbFileName();
  return {
    async createBackup(_kind, { seq }) {
      try {
        const made = await invoke('create_backup', { filename: preMigrationBackupName(seq), dbName });
        return { success: true, path: made.path };
      } catch (error) {
        return { success: false, error };
      }
    },
    listBackups: () => invoke('list_backups', { dbName }).catch(() => []),
    cleanupOldBackups: (kind, keepCount) =>
      invoke('cleanup_old_backups', { backupType: kind, keepCount, dbName }).catch(() => ({ deleted: [] })),
  };
}

const ready = Boolean(commandRunnerPath() && migrationsToolPath());

describe.skipIf(!ready)('on the desktop host', () => {
  let runner: CommandRunner;
  let restoreTransport: () => void = () => {};
  let warnings: string[] = [];
  let dbFile = '';
  let backupsDir = '';

  beforeEach(() => {
    runner = startCommandRunner();
    restoreTransport = installTransport(runner);
    mkdirSync(runner.dataFolder, { recursive: true });
    dbFile = path.join(runner.dataFolder, getDbFileName());
    backupsDir = path.join(runner.dataFolder, 'backups');
    warnings = [];
    vi.spyOn(console, 'warn').mockImplementation((message: unknown) => {
      warnings.push(String(message));
    });
  });

  afterEach(async () => {
    await closeDatabaseIfOpen().catch(() => {});
    restoreTransport();
    await runner.stop();
  });

  /** Opens the live file and gets the pool to hold several connections before the run. */
  async function openWithSeveralConnections(): Promise<Database> {
    const db = await initDatabase();
    await Promise.all(Array.from({ length: 16 }, () => db.select('status_undo_fixtures.pragma_foreign_keys')));
    return db;
  }

  async function recordedCount(db: Database): Promise<number> {
    return (await db.select('migrations._migrations_table.1')).length;
  }

  it('brings a new file to the whole schema after a pre-migration copy', async () => {
    await openWithSeveralConnections();
    await expect(runMigrations(hostBackupPlatform())).resolves.toBe(70);
    expect(isFreshDatabase()).toBe(true);
    expect(warnings).toHaveLength(2);
    expect(warnings[0]).toMatch(/^Skipping statement in 030_tags_updated_at: .*duplicate column name: updated_at$/);
    expect(warnings[1]).toMatch(/^Skipping statement in 031_routine_sessions_deleted_at: .*duplicate column name: deleted_at$/);
    expect(readdirSync(backupsDir)).toEqual([preMigrationBackupName('0000')]);

    await expect(runMigrations(hostBackupPlatform())).resolves.toBe(0);
    expect(isFreshDatabase()).toBe(false);
    await closeDatabaseIfOpen();
    expect(dumpSchema(dbFile)).toBe(expectedSchema({ fullText: true }));
  });

  it.each([10, 30, 44, 51, 63])('brings the level %i fixture forward with every row as promised', async (level) => {
    buildFixtureFile(dbFile, level);
    await openWithSeveralConnections();
    await expect(runMigrations(hostBackupPlatform())).resolves.toBe(70 - level);
    expect(isFreshDatabase()).toBe(false);
    expect(existsSync(path.join(backupsDir, preMigrationBackupName(String(level).padStart(4, '0'))))).toBe(true);
    await closeDatabaseIfOpen();
    expect(dumpSchema(dbFile)).toBe(expectedSchema({ fullText: true }));
    expect(checkExpectations(dbFile, `level-${level}.expected`)).toBe('');
  });

  it('applies a connection switch to the statements that follow it in one sequential run', async () => {
    const db = await openWithSeveralConnections();
    await runMigrations(hostBackupPlatform());
    const switchOff = 'migrations.052_grid_primitives_us3a_m4_lifecycle_separation.4';
    const switchOn = 'migrations.052_grid_primitives_us3a_m4_lifecycle_separation.33';
    for (let round = 0; round < 5; round += 1) {
      await db.execute(switchOff);
      expect(await db.select('status_undo_fixtures.pragma_foreign_keys'), `round ${round}, off`).toEqual([{ foreign_keys: 0 }]);
      await db.execute(switchOn);
      expect(await db.select('status_undo_fixtures.pragma_foreign_keys'), `round ${round}, on`).toEqual([{ foreign_keys: 1 }]);
    }
    // Whether an overlapping call lands on another connection depends on timing, so that half is
    // proven by the pool's own tests (most recently returned connection first, pragmas per connection).
  });

  it('keeps the three newest pre-migration copies', async () => {
    buildFixtureFile(dbFile, 63);
    mkdirSync(backupsDir, { recursive: true });
    const older = ['0010', '0020', '0030', '0040'].map((seq) => `kestrow-pre-migrate-${seq}-2020-01-01.db`);
    for (const name of older) writeFileSync(path.join(backupsDir, name), '');
    await initDatabase();
    await runMigrations(hostBackupPlatform());
    expect(readdirSync(backupsDir).sort()).toEqual([older[2], older[3], preMigrationBackupName('0063')]);
  });

  it('keeps the first copy when a start after a half-finished migration would make one of the same name', async () => {
    buildFixtureFile(dbFile, 63);
    mkdirSync(backupsDir, { recursive: true });
    const name = preMigrationBackupName('0063');
    copyFileSync(dbFile, path.join(backupsDir, name));
    const firstCopy = readFileSync(path.join(backupsDir, name));
    await initDatabase();
    await expect(runMigrations(hostBackupPlatform())).resolves.toBe(7);
    expect(readFileSync(path.join(backupsDir, name)).equals(firstCopy)).toBe(true);
  });

  it.each([
    ['the copy fails', recordingPlatform({ fail: true })],
    ['the caller asks for no copy', 'none' as const],
  ])('migrates nothing when %s', async (_case, backup) => {
    buildFixtureFile(dbFile, 30);
    const db = await initDatabase();
    await expect(runMigrations(backup)).rejects.toThrow(PRE_MIGRATION_BACKUP_FAILED);
    expect(await recordedCount(db)).toBe(30);
    await closeDatabaseIfOpen();
    expect(checkExpectations(dbFile, 'level-30.expected', (query) => query.includes('FROM tags'))).toBe('');
  });

  it('undoes the statements of a migration that fails part-way, over a pool of several connections, and applies it whole at the next start', async () => {
    buildFixtureFile(dbFile, 63);
    const host = await openWithSeveralConnections();
    let failing = true;
    await initDatabase({
      select: (operation, params, identifiers) => host.select(operation, params, identifiers),
      execute: (operation, params, identifiers) =>
        failing && operation === 'migrations.069_042_beta_consent_gate.2'
          ? Promise.reject('error returned from database: (code: 10) disk I/O error')
          : host.execute(operation, params, identifiers),
      close: () => host.close(),
    });
    await expect(runMigrations(hostBackupPlatform())).rejects.toThrow(
      'Migration 069_042_beta_consent_gate failed on statement: "ALTER TABLE user_preferences ADD COLUMN analytics_install_id TEXT" — error returned from database: (code: 10) disk I/O error',
    );
    expect(await recordedCount(host)).toBe(68);
    const [preferences] = await host.select('preferences.select_user_preferences');
    expect(Object.keys(preferences ?? {}).filter((column) => column.startsWith('analytics_'))).toEqual([]);

    failing = false;
    warnings.length = 0;
    await expect(runMigrations(hostBackupPlatform())).resolves.toBe(2);
    expect(warnings).toEqual([]);
    await closeDatabaseIfOpen();
    expect(dumpSchema(dbFile)).toBe(expectedSchema({ fullText: true }));
    expect(checkExpectations(dbFile, 'level-63.expected')).toBe('');
  });

  it('leaves a table rebuild that fails half-way as it found it, with the switches back on', async () => {
    buildFixtureFile(dbFile, 51);
    const host = await openWithSeveralConnections();
    const halfWay = 'migrations.053_repair_stale_fk_to_pre_lifecycle_backup.8';
    let failing = true;
    await initDatabase({
      select: (operation, params, identifiers) => host.select(operation, params, identifiers),
      execute: (operation, params, identifiers) =>
        failing && operation === halfWay ? Promise.reject('disk I/O error') : host.execute(operation, params, identifiers),
      close: () => host.close(),
    });
    await expect(runMigrations(hostBackupPlatform())).rejects.toThrow('Migration 053_repair_stale_fk_to_pre_lifecycle_backup failed');
    expect(await recordedCount(host)).toBe(52);
    expect(await host.select('status_undo_fixtures.pragma_foreign_keys')).toEqual([{ foreign_keys: 1 }]);

    failing = false;
    await expect(runMigrations(hostBackupPlatform())).resolves.toBe(18);
    await closeDatabaseIfOpen();
    expect(dumpSchema(dbFile)).toBe(expectedSchema({ fullText: true }));
    expect(checkExpectations(dbFile, 'level-51.expected')).toBe('');
  });

  it('stops at 052 when a live routine item has no routine state, and runs nothing after it', async () => {
    buildFile(
      dbFile,
      51,
      `INSERT INTO projects (id, user_id, name, position, project_type) VALUES ('p', 'local-user', 'P', 'a0', 'routine');
       INSERT INTO tasks (id, user_id, project_id, title, state, tree_position) VALUES ('t', 'local-user', 'p', 'T', 'cancelled', 'a0');`,
    );
    const db = await initDatabase();
    const run = runMigrations(hostBackupPlatform());
    await expect(run).rejects.toThrow(
      /^Migration 052_grid_primitives_us3a_m4_lifecycle_separation failed on statement: "INSERT INTO _lifecycle_xor_safety_check [^"]*" — .*CHECK constraint failed/,
    );
    expect(await recordedCount(db)).toBe(51);
  });
});
