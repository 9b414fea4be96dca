/**
 * The migration runner: brings the open database up to the schema of the built-in list, one
 * registered statement at a time and one transaction per migration (a new file's in a few), after a
 * safety copy of the file.
 */
import { hostErrorMessage } from '../../bridge/host-error';
import { currentTransport } from '../../bridge/invoke';
import { browserOnlyTransport } from '../browser-db/transport';
import { getDatabase } from '../database';
import type { Database, ExecuteOperationName } from '../types';
import { MIGRATIONS, type MigrationSource } from '../generated/migrations';
import { PRE_MIGRATION_BACKUP_FAILED, takePreMigrationBackup, type PreMigrationBackup } from './backup';
import { MigrationError } from './errors';
import { arrange, type Statement } from './statements';

export { MIGRATIONS, MigrationError, type MigrationSource };

const CREATE_VIEW = /^CREATE\s+VIEW\s+([A-Za-z0-9_]+)/i;
const MISSING_SEARCH_TABLE = /no such table:\s*search_/i;

/**
 * Whether a failed statement may be passed over. A missing full-text module is expected only in the
 * browser-only engine; on the desktop the same failure means the schema would come out wrong.
 */
function skippable(message: string, browserOnly: boolean): boolean {
  if (message.includes('duplicate column')) return true;
  if (!browserOnly) return false;
  return message.includes('fts5') || message.includes('no such module') || MISSING_SEARCH_TABLE.test(message);
}

function warnSkipped(name: string, message: string): void {
  console.warn(`Skipping statement in ${name}: ${message}`);
}

/** The browser-only database is in use exactly when commands would go to the browser-only transport. */
function runsBrowserOnly(): boolean {
  return currentTransport() === browserOnlyTransport;
}

/** Runs one statement of a migration, passing over the failures the rules allow. */
async function runStatement(db: Database, name: string, statement: Statement, browserOnly: boolean): Promise<void> {
  // The registry names every statement of every migration this way.
  const operation = `migrations.${name}.${statement.index}` as ExecuteOperationName;
  try {
    await db.execute(operation);
    return;
  } catch (error) {
    const message = hostErrorMessage(error);
    if (skippable(message, browserOnly)) {
      warnSkipped(name, message);
      return;
    }
    if (!message.includes('already exists')) {
      throw new MigrationError(
        `Migration ${name} failed on statement: "${statement.text.slice(0, 200)}" — ${message}`,
        error,
      );
    }
    const view = CREATE_VIEW.exec(statement.text);
    if (view) {
      try {
        await db.execute('migrations.drop_view', [], { view_name: view[1] ?? '' });
        await db.execute(operation);
        return;
      } catch {
        // Passed over below like any other object that already exists.
      }
    }
    warnSkipped(name, message);
  }
}

/**
 * One migration and its record in one transaction, so a failure or a kill part-way leaves nothing of
 * it. The host hands consecutive calls the same connection, and nothing else runs meanwhile.
 */
async function applyMigration(db: Database, migration: MigrationSource, browserOnly: boolean): Promise<void> {
  const { before, body, after } = arrange(migration.sql);
  for (const statement of before) await runStatement(db, migration.name, statement, browserOnly);
  try {
    await db.execute('migrations.begin');
    for (const statement of body) await runStatement(db, migration.name, statement, browserOnly);
    await db.execute('migrations.record_applied', [migration.name]);
    await db.execute('migrations.commit');
  } catch (error) {
    // The migration's own failure is the one reported; a failed rollback ends with the connection.
    await db.execute('migrations.rollback').catch(() => {});
    // Put the connection's switches back; the failure reported is the migration's own.
    for (const statement of after) {
      await runStatement(db, migration.name, statement, browserOnly).catch(() => {});
    }
    throw error;
  }
  for (const statement of after) await runStatement(db, migration.name, statement, browserOnly);
}

/**
 * Migrations without connection switches, applied in one transaction and recorded with one
 * statement: a new file holds nothing a kill could lose, so its run pays for a few commits, not one
 * for each migration. When one fails, the ones before it are applied again and kept, so the file
 * ends as a run of one transaction per migration would leave it.
 */
async function applyGroup(db: Database, group: readonly MigrationSource[], browserOnly: boolean): Promise<void> {
  let whole = 0;
  await db.execute('migrations.begin');
  try {
    for (const migration of group) {
      for (const statement of arrange(migration.sql).body) await runStatement(db, migration.name, statement, browserOnly);
      whole += 1;
    }
    await db.execute('migrations.record_applied_list', [JSON.stringify(group.map((migration) => migration.name))]);
    await db.execute('migrations.commit');
  } catch (error) {
    await db.execute('migrations.rollback').catch(() => {});
    if (whole > 0) await applyGroup(db, group.slice(0, whole), browserOnly).catch(() => {});
    throw error;
  }
}

/** Statements of one migration, named for the warnings about the ones passed over. */
interface NamedStatements {
  readonly name: string;
  readonly statements: readonly Statement[];
}

/**
 * Sends statements inside the open transaction without waiting on each answer in turn: the host
 * runs one file's writes in arrival order, on the connection that began the transaction, so they
 * land as a run in turn would land them and only the waiting goes. False, with the transaction
 * rolled back, when a failure needs the rules of the run in turn (anything but one passed over).
 */
async function sentTogether(db: Database, migrations: readonly NamedStatements[], browserOnly: boolean): Promise<boolean> {
  const sent = migrations.flatMap(({ name, statements }) =>
    statements.map((statement) => ({
      name,
      failure: db.execute(`migrations.${name}.${statement.index}` as ExecuteOperationName).then(
        () => null,
        (error: unknown) => hostErrorMessage(error),
      ),
    })),
  );
  const answers = await Promise.all(sent.map(async ({ name, failure }) => ({ name, message: await failure })));
  if (answers.some(({ message }) => message !== null && !skippable(message, browserOnly))) {
    await db.execute('migrations.rollback').catch(() => {});
    return false;
  }
  for (const { name, message } of answers) if (message !== null) warnSkipped(name, message);
  return true;
}

/** As applyGroup, with the statements sent together; 'run in turn' leaves the group to applyGroup. */
async function applyGroupSentTogether(
  db: Database,
  group: readonly MigrationSource[],
  browserOnly: boolean,
): Promise<'applied' | 'run in turn'> {
  await db.execute('migrations.begin');
  const bodies = group.map((migration) => ({ name: migration.name, statements: arrange(migration.sql).body }));
  if (!(await sentTogether(db, bodies, browserOnly))) return 'run in turn';
  try {
    await db.execute('migrations.record_applied_list', [JSON.stringify(group.map((migration) => migration.name))]);
    await db.execute('migrations.commit');
  } catch (error) {
    await db.execute('migrations.rollback').catch(() => {});
    await applyGroup(db, group, browserOnly).catch(() => {});
    throw error;
  }
  return 'applied';
}

/** As applyMigration, with the body sent together; 'run in turn' leaves the migration to applyMigration. */
async function applyMigrationSentTogether(
  db: Database,
  migration: MigrationSource,
  browserOnly: boolean,
): Promise<'applied' | 'run in turn'> {
  const { before, body, after } = arrange(migration.sql);
  for (const statement of before) await runStatement(db, migration.name, statement, browserOnly);
  await db.execute('migrations.begin');
  if (!(await sentTogether(db, [{ name: migration.name, statements: body }], browserOnly))) return 'run in turn';
  try {
    await db.execute('migrations.record_applied', [migration.name]);
    await db.execute('migrations.commit');
  } catch (error) {
    await db.execute('migrations.rollback').catch(() => {});
    for (const statement of after) await runStatement(db, migration.name, statement, browserOnly).catch(() => {});
    throw error;
  }
  for (const statement of after) await runStatement(db, migration.name, statement, browserOnly);
  return 'applied';
}

function hasSwitches(migration: MigrationSource): boolean {
  const { before, after } = arrange(migration.sql);
  return before.length > 0 || after.length > 0;
}

/** A new file's migrations, grouped between the ones that set connection switches. */
async function applyToNewFile(db: Database, pending: readonly MigrationSource[], browserOnly: boolean): Promise<void> {
  let group: MigrationSource[] = [];
  const flush = async () => {
    if (group.length > 0 && (browserOnly || (await applyGroupSentTogether(db, group, browserOnly)) === 'run in turn')) {
      await applyGroup(db, group, browserOnly);
    }
    group = [];
  };
  for (const migration of pending) {
    if (!hasSwitches(migration)) {
      group.push(migration);
      continue;
    }
    await flush();
    if (browserOnly || (await applyMigrationSentTogether(db, migration, browserOnly)) === 'run in turn') {
      await applyMigration(db, migration, browserOnly);
    }
  }
  await flush();
}

let freshDatabase = false;
let inFlight: Promise<number> | null = null;

/** True when the most recent run found no migration recorded when it began; false before any run. */
export function isFreshDatabase(): boolean {
  return freshDatabase;
}

/** One run over the open database; resolves to the number of migrations it applied. */
export async function applyMigrations(backup: PreMigrationBackup, list: readonly MigrationSource[]): Promise<number> {
  const db = getDatabase();
  const browserOnly = runsBrowserOnly();

  await db.execute('migrations._migrations_table.0');
  const rows = await db.select<{ name: string }>('migrations._migrations_table.1');
  const recorded = new Set(rows.map((row) => row.name));
  freshDatabase = recorded.size === 0;

  const pending = list.filter((migration) => !recorded.has(migration.name));
  if (pending.length === 0) return 0;

  if (backup !== 'none') {
    await takePreMigrationBackup(backup, recorded.size);
  } else if (!browserOnly) {
    // A file on disk is never migrated without its copy, whatever the caller chose.
    throw new MigrationError(PRE_MIGRATION_BACKUP_FAILED, 'no backup platform for a file on disk');
  }

  if (freshDatabase) {
    await applyToNewFile(db, pending, browserOnly);
    return pending.length;
  }
  let applied = 0;
  for (const migration of pending) {
    await applyMigration(db, migration, browserOnly);
    applied += 1;
  }
  return applied;
}

/**
 * Single flight: while a run is in progress every call shares it; once it settles the next call
 * starts a new one.
 */
export function runMigrations(backup: PreMigrationBackup, list: readonly MigrationSource[] = MIGRATIONS): Promise<number> {
  if (!inFlight) {
    inFlight = applyMigrations(backup, list).finally(() => {
      inFlight = null;
    });
  }
  return inFlight;
}
