// The runner on the browser-only engine (sql.js with the interface's registry copy and gate). The
// desktop rules are exercised here too by installing a transport other than the browser-only one,
// which is what tells the runner it runs inside the desktop program.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Database as EngineDatabase, SqlJsStatic } from 'sql.js';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTransport } from '../../bridge/invoke';
import { createWebDatabase, useEngineLoader } from '../browser-db/web-database';
import { closeDatabaseIfOpen, initDatabase } from '../database';
import { nodeEngine } from '../testing/node-engine';
import type { Database } from '../types';
import { preMigrationBackupName, PRE_MIGRATION_BACKUP_FAILED } from './backup';
import { isFreshDatabase, MIGRATIONS, MigrationError, runMigrations } from './runner';
import { splitStatements } from './statements';
import {
  checkExpectations,
  dumpSchema,
  expectedSchema,
  fixturesDir,
  migrationsToolPath,
  recordingPlatform,
} from './testing';

let engine: EngineDatabase | null = null;
let restoreEngine: () => void = () => {};
let folder = '';
let warnings: string[] = [];

beforeEach(() => {
  folder = mkdtempSync(path.join(tmpdir(), 'kestrow-migrations-'));
  restoreEngine = useEngineLoader(async () => {
    const sql = await nodeEngine();
    const capture = (db: EngineDatabase) => {
      engine = db;
    };
    class Captured extends sql.Database {
      constructor(data?: ArrayLike<number> | null) {
        super(data);
        capture(this);
      }
    }
    return { ...sql, Database: Captured } as SqlJsStatic;
  });
  warnings = [];
  vi.spyOn(console, 'warn').mockImplementation((message: unknown) => {
    warnings.push(String(message));
  });
});

afterEach(async () => {
  await closeDatabaseIfOpen().catch(() => {});
  restoreEngine();
  engine = null;
  rmSync(folder, { recursive: true, force: true });
});

/**
 * The in-page database, optionally behind a wrapper that fails chosen operations with a message, or
 * answers "pretend" for them without running them.
 */
async function openInPage(intercept: (operation: string) => string | null = () => null): Promise<Database> {
  const real = await createWebDatabase();
  const handle: Database = {
    select: (operation, params, identifiers) => real.select(operation, params, identifiers),
    execute: (operation, params, identifiers) => {
      const answer = intercept(operation);
      if (answer === 'pretend') return Promise.resolve({ rowsAffected: 0 });
      return answer ? Promise.reject(answer) : real.execute(operation, params, identifiers);
    },
    close: () => real.close(),
  };
  return initDatabase(handle);
}

/**
 * Makes the runner apply the desktop rules while the statements still run in the page. The page's
 * engine has no full-text module, so those statements are answered as if they had run.
 */
const fullTextOperations = new Set(
  MIGRATIONS.flatMap((m) =>
    splitStatements(m.sql).flatMap((statement, i) => (statement.includes('search_') ? [`migrations.${m.name}.${i}`] : [])),
  ),
);

function desktopIntercept(intercept: (operation: string) => string | null = () => null) {
  return (operation: string) => intercept(operation) ?? (fullTextOperations.has(operation) ? 'pretend' : null);
}

function asDesktop(): void {
  let restore: () => void = () => {};
  beforeEach(() => {
    restore = installTransport({ invoke: () => Promise.reject('no host in this test') });
  });
  afterEach(() => restore());
}

function rawDb(): EngineDatabase {
  if (!engine) throw new Error('no engine database');
  return engine;
}

function exportTo(name: string): string {
  const file = path.join(folder, name);
  writeFileSync(file, rawDb().export());
  return file;
}

async function recordedNames(db: Database): Promise<string[]> {
  return (await db.select<{ name: string }>('migrations._migrations_table.1')).map((r) => r.name);
}

const tool = migrationsToolPath();

describe('browser-only mode', () => {
  it('builds a new database to the schema without full-text tables and skips only what it must', async () => {
    const db = await openInPage();
    await expect(runMigrations('none')).resolves.toBe(70);
    expect(isFreshDatabase()).toBe(true);

    const skipped = warnings.map((w) => w.slice('Skipping statement in '.length).split(':')[0]);
    expect(skipped).toEqual([
      '007_search_indexes', '007_search_indexes', '007_search_indexes', '007_search_indexes',
      '030_tags_updated_at', '031_routine_sessions_deleted_at',
      '041_tdm_fts_search_tasks_expansion', '041_tdm_fts_search_tasks_expansion',
      '068_0bf_search_index_descriptions', '068_0bf_search_index_descriptions',
      '068_0bf_search_index_descriptions', '068_0bf_search_index_descriptions',
    ]);
    expect(warnings).toContain('Skipping statement in 030_tags_updated_at: duplicate column name: updated_at');
    expect(await db.select('status_undo_fixtures.pragma_foreign_keys')).toEqual([{ foreign_keys: 1 }]);
    expect((await recordedNames(db)).length).toBe(70);

    await expect(runMigrations('none')).resolves.toBe(0);
    expect(isFreshDatabase()).toBe(false);
  });

  it.skipIf(!tool)('reaches the hand-written schema less its full-text tables', async () => {
    await openInPage();
    await runMigrations('none');
    expect(dumpSchema(exportTo('fresh.db'))).toBe(expectedSchema({ fullText: false }));
  });

  it.skipIf(!tool).each([10, 30, 44, 51, 63])('brings the level %i fixture forward with its rows intact', async (level) => {
    const db = await openInPage();
    await runMigrations('none', MIGRATIONS.slice(0, level));
    // The in-page engine has no full-text tables to fill.
    const rows = readFileSync(path.join(fixturesDir, `level-${level}.sql`), 'utf8')
      .split(';')
      .filter((statement) => !statement.includes('search_'));
    rawDb().exec(rows.join(';'));
    await expect(runMigrations('none')).resolves.toBe(70 - level);
    expect(isFreshDatabase()).toBe(false);
    expect(await db.select('status_undo_fixtures.pragma_foreign_keys')).toEqual([{ foreign_keys: 1 }]);
    const file = exportTo(`level-${level}.db`);
    expect(dumpSchema(file)).toBe(expectedSchema({ fullText: false }));
    expect(checkExpectations(file, `level-${level}.expected`, (query) => !query.includes('search_'))).toBe('');
  });

  it('runs with no safety copy', async () => {
    await openInPage();
    await expect(runMigrations('none', MIGRATIONS.slice(0, 3))).resolves.toBe(3);
  });
});

describe('desktop rules', () => {
  asDesktop();

  it('asks for a pre-migration copy numbered by the recorded count, then keeps three', async () => {
    await openInPage(desktopIntercept());
    const platform = recordingPlatform();
    await runMigrations(platform, MIGRATIONS.slice(0, 63));
    expect(platform.calls).toEqual(['listBackups', 'createBackup pre-migrate 0000', 'cleanupOldBackups pre-migrate 3']);

    const later = recordingPlatform();
    await expect(runMigrations(later)).resolves.toBe(7);
    expect(later.calls).toEqual(['listBackups', 'createBackup pre-migrate 0063', 'cleanupOldBackups pre-migrate 3']);

    const none = recordingPlatform();
    await expect(runMigrations(none)).resolves.toBe(0);
    expect(none.calls).toEqual([]);
  });

  it('runs the migrations after 063 in list order', async () => {
    const ran: string[] = [];
    await openInPage(desktopIntercept((operation) => {
      const match = /^migrations\.(\d{3}_[a-z0-9_]+)\.0$/.exec(operation);
      if (match?.[1]) ran.push(match[1].slice(0, 3));
      return null;
    }));
    await runMigrations(recordingPlatform(), MIGRATIONS.slice(0, 63));
    ran.length = 0;
    await runMigrations(recordingPlatform());
    expect(ran).toEqual(['066', '064', '065', '067', '068', '069', '070']);
  });

  it('keeps an existing copy of the same name instead of replacing it', async () => {
    await openInPage(desktopIntercept());
    const platform = recordingPlatform({ existing: [preMigrationBackupName('0000')] });
    await expect(runMigrations(platform)).resolves.toBe(70);
    expect(platform.calls).toEqual(['listBackups', 'cleanupOldBackups pre-migrate 3']);
  });

  it.each([
    ['a failed copy', () => recordingPlatform({ fail: true })],
    ['a platform that throws', () => ({ ...recordingPlatform(), createBackup: () => Promise.reject('disk full') })],
    ['no platform at all', () => 'none' as const],
  ])('aborts before any migration statement on %s', async (_case, make) => {
    const executed: string[] = [];
    const db = await openInPage(desktopIntercept((operation) => {
      executed.push(operation);
      return null;
    }));
    const run = runMigrations(make());
    await expect(run).rejects.toBeInstanceOf(MigrationError);
    await expect(run).rejects.toThrow(PRE_MIGRATION_BACKUP_FAILED);
    expect(executed).toEqual(['migrations._migrations_table.0']);
    expect(await recordedNames(db)).toEqual([]);
  });

  it('stops on a failed statement with the recovery text, keeps nothing of that migration and runs it whole at the next start', async () => {
    let failing = true;
    const db = await openInPage(desktopIntercept((operation) =>
      failing && operation === 'migrations.069_042_beta_consent_gate.1' ? 'disk I/O error' : null,
    ));
    const run = runMigrations(recordingPlatform());
    await expect(run).rejects.toThrow(
      'Migration 069_042_beta_consent_gate failed on statement: "ALTER TABLE user_preferences ADD COLUMN analytics_agreed_at TEXT" — disk I/O error',
    );
    await expect(run).rejects.toHaveProperty('cause', 'disk I/O error');
    const recorded = await recordedNames(db);
    expect(recorded).toHaveLength(68);
    expect(recorded).not.toContain('069_042_beta_consent_gate');
    expect(recorded).not.toContain('070_026_1_tutorial_seeded');
    const columns = rawDb().exec("SELECT name FROM pragma_table_info('user_preferences') WHERE name LIKE 'analytics_%'");
    expect(columns).toEqual([]);

    failing = false;
    warnings.length = 0;
    await expect(runMigrations(recordingPlatform())).resolves.toBe(2);
    expect(warnings).toEqual([]);
    expect((await recordedNames(db)).length).toBe(70);
    if (tool) expect(dumpSchema(exportTo('resumed.db'))).toBe(expectedSchema({ fullText: false }));
  });

  it('sets a migration\'s switches outside the transaction that holds its statements and its record', async () => {
    const executed: string[] = [];
    await openInPage(desktopIntercept((operation) => {
      executed.push(operation);
      return null;
    }));
    await runMigrations(recordingPlatform(), MIGRATIONS.slice(0, 51));
    executed.length = 0;
    await runMigrations(recordingPlatform(), MIGRATIONS.slice(0, 52));
    const step = (i: number) => `migrations.052_grid_primitives_us3a_m4_lifecycle_separation.${i}`;
    const body = [0, 1, 2, 3, ...Array.from({ length: 26 }, (_, k) => k + 6)];
    expect(executed).toEqual([
      'migrations._migrations_table.0',
      step(4), step(5),
      'migrations.begin',
      ...body.map(step),
      'migrations.record_applied',
      'migrations.commit',
      step(32), step(33),
    ]);
  });

  it('leaves nothing of a rebuilding migration that fails half-way, and its switches as they were', async () => {
    const name = '053_repair_stale_fk_to_pre_lifecycle_backup';
    const executed: string[] = [];
    let failing = true;
    const db = await openInPage(desktopIntercept((operation) => {
      executed.push(operation);
      // Between renaming the blockers' table and creating the new one.
      return failing && operation === `migrations.${name}.8` ? 'disk I/O error' : null;
    }));
    await runMigrations(recordingPlatform(), MIGRATIONS.slice(0, 52));
    rawDb().exec(`INSERT INTO projects (id, user_id, name, position) VALUES ('p', 'local-user', 'P', 'a0');
                  INSERT INTO tasks (id, user_id, project_id, title, state, tree_position) VALUES ('a', 'local-user', 'p', 'A', 'active', 'a0'), ('b', 'local-user', 'p', 'B', 'active', 'a1');
                  INSERT INTO task_blockers (id, task_id, blocker_type, blocker_task_id) VALUES ('k', 'a', 'task', 'b');
                  INSERT INTO tags (id, user_id, name, position) VALUES ('g', 'local-user', 'G', 'a0');
                  INSERT INTO task_tags (task_id, tag_id) VALUES ('a', 'g');`);
    const schema = () => rawDb().exec('SELECT type, name, sql FROM sqlite_master ORDER BY name')[0]?.values;
    const rows = () => rawDb().exec('SELECT (SELECT count(*) FROM task_blockers), (SELECT count(*) FROM task_tags)')[0]?.values;
    const switches = () => rawDb().exec('PRAGMA foreign_keys; PRAGMA legacy_alter_table').map((r) => r.values[0]?.[0]);
    const before = schema();
    executed.length = 0;

    await expect(runMigrations(recordingPlatform())).rejects.toThrow(`Migration ${name} failed on statement: "CREATE TABLE task_blockers`);
    expect(executed.slice(executed.indexOf(`migrations.${name}.8`))).toEqual([
      `migrations.${name}.8`,
      'migrations.rollback',
      `migrations.${name}.15`,
      `migrations.${name}.16`,
    ]);
    expect(schema()).toEqual(before);
    expect(rows()).toEqual([[1, 1]]);
    expect(switches()).toEqual([1, 0]);
    expect(await recordedNames(db)).not.toContain(name);

    failing = false;
    await expect(runMigrations(recordingPlatform())).resolves.toBe(18);
    expect(rows()).toEqual([[1, 1]]);
    expect(switches()).toEqual([1, 0]);
  });

  it('keeps a new file\'s migrations before a rebuilding one that fails half-way, and nothing of that one', async () => {
    const name = '053_repair_stale_fk_to_pre_lifecycle_backup';
    let failing = true;
    const db = await openInPage(desktopIntercept((operation) => (failing && operation === `migrations.${name}.8` ? 'disk I/O error' : null)));
    await expect(runMigrations(recordingPlatform())).rejects.toThrow(`Migration ${name} failed on statement: "CREATE TABLE task_blockers`);
    const recorded = await recordedNames(db);
    expect(recorded).toEqual(MIGRATIONS.slice(0, 52).map((migration) => migration.name));
    expect(rawDb().exec('PRAGMA foreign_keys; PRAGMA legacy_alter_table').map((r) => r.values[0]?.[0])).toEqual([1, 0]);
    expect(rawDb().exec("SELECT count(*) FROM sqlite_master WHERE name = '_task_blockers_pre_fk_repair'")[0]?.values).toEqual([[0]]);

    failing = false;
    await expect(runMigrations(recordingPlatform())).resolves.toBe(18);
    expect((await recordedNames(db)).length).toBe(70);
  });

  it('quotes the statement as written, cut at 200 characters, when a safety check stops 052', async () => {
    const db = await openInPage(desktopIntercept());
    await runMigrations(recordingPlatform(), MIGRATIONS.slice(0, 51));
    rawDb().exec(`INSERT INTO projects (id, user_id, name, position, project_type) VALUES ('p', 'local-user', 'P', 'a0', 'routine');
                  INSERT INTO tasks (id, user_id, project_id, title, state, tree_position) VALUES ('t', 'local-user', 'p', 'T', 'cancelled', 'a0');`);
    const written = MIGRATIONS[51]!.sql.split(';')[2]!.trim();
    expect(written.length).toBeGreaterThan(200);
    await expect(runMigrations(recordingPlatform())).rejects.toThrow(
      `Migration 052_grid_primitives_us3a_m4_lifecycle_separation failed on statement: "${written.slice(0, 200)}" — CHECK constraint failed`,
    );
    expect((await recordedNames(db)).length).toBe(51);
  });

  it.each([
    ['no such module: fts5'],
    ['no such table: search_tasks'],
    ['fts5: syntax error near "x"'],
  ])('fails on "%s", which only the browser-only mode passes over', async (message) => {
    const db = await openInPage(desktopIntercept((operation) => (operation === 'migrations.007_search_indexes.0' ? message : null)));
    await expect(runMigrations(recordingPlatform())).rejects.toThrow(`Migration 007_search_indexes failed on statement: "CREATE VIRTUAL TABLE`);
    expect((await recordedNames(db)).length).toBe(6);
  });

  it('recreates a view that already exists and passes over other objects that do', async () => {
    const executed: string[] = [];
    // As if 034's drop had not taken effect and 056's first index were already there.
    const db = await openInPage(desktopIntercept((operation) => {
      executed.push(operation);
      if (operation === 'migrations.034_recreate_tasks_visible_after_stretch_drop.0') return 'pretend';
      if (operation === 'migrations.056_entity_images_join_model.2') return 'index idx_entity_images_hash_unique already exists';
      return null;
    }));
    await expect(runMigrations(recordingPlatform())).resolves.toBe(70);
    // The group's first pass, sent together, is rolled back at the failure; the run in turn follows.
    const at = executed.lastIndexOf('migrations.034_recreate_tasks_visible_after_stretch_drop.1') - 2;
    expect(executed.slice(at, at + 3)).toEqual([
      'migrations.034_recreate_tasks_visible_after_stretch_drop.1',
      'migrations.drop_view',
      'migrations.034_recreate_tasks_visible_after_stretch_drop.1',
    ]);
    expect(warnings).toContain('Skipping statement in 056_entity_images_join_model: index idx_entity_images_hash_unique already exists');
    expect((await recordedNames(db)).length).toBe(70);
  });

  it('shares one run between overlapping calls', async () => {
    await openInPage(desktopIntercept());
    const platform = recordingPlatform();
    const first = runMigrations(platform, MIGRATIONS.slice(0, 5));
    const second = runMigrations(platform, MIGRATIONS.slice(0, 5));
    expect(second).toBe(first);
    await expect(first).resolves.toBe(5);
    expect(platform.calls.filter((c) => c.startsWith('createBackup'))).toHaveLength(1);
    await expect(runMigrations(platform, MIGRATIONS.slice(0, 6))).resolves.toBe(1);
  });
});
