import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { nodeEngine } from '../testing/node-engine';
import type { Database, SelectOperationName } from '../types';
import { browserOnlyTransport } from './transport';
import { createWebDatabase, openWebDatabase, useEngineLoader } from './web-database';

beforeAll(() => {
  useEngineLoader(nodeEngine);
});

let db: Database | null = null;
afterEach(async () => {
  await db?.close();
  db = null;
});

async function fresh(): Promise<Database> {
  db = await createWebDatabase();
  await db.execute('migrations._migrations_table.0');
  return db;
}

describe('the browser-only database', () => {
  it('runs registered operations on an in-memory database', async () => {
    const web = await fresh();
    const [row] = await web.select<{ now: string }>('dal.select_misc');
    expect(row?.now).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
    expect(await web.execute('migrations.record_applied', ['001_user_preferences'])).toEqual({ rowsAffected: 1 });
    expect(await web.execute('migrations.record_applied', ['001_user_preferences'])).toEqual({ rowsAffected: 0 });
    expect(await web.select('migrations._migrations_table.1')).toEqual([{ name: '001_user_preferences' }]);
    expect(await web.select('status_undo_fixtures.pragma_foreign_keys')).toEqual([{ foreign_keys: 0 }]);
  });

  it('keeps integers as integers and turns flags into numbers', async () => {
    const web = await fresh();
    await web.execute('migrations.record_applied', [42]);
    await web.execute('migrations.record_applied', [true as unknown as number]);
    const names = (await web.select<{ name: unknown }>('migrations._migrations_table.1')).map((r) => r.name);
    expect(names.sort()).toEqual(['1', '42']);
  });

  it('refuses before the engine runs and reports engine errors with their message', async () => {
    const web = await fresh();
    await expect(web.select('consent.insert_into_ai_consent' as SelectOperationName, ['a', 'b', 1])).rejects.toBe(
      'operation "consent.insert_into_ai_consent" is registered as execute, not invocable as select',
    );
    await expect(web.execute('migrations.record_applied', [[1] as unknown as number])).rejects.toBe(
      'Unsupported param type: object',
    );
    await expect(web.select('sync.select_data_version')).rejects.toBe('unknown operation: "sync.select_data_version"');
    await expect(web.select('consent.select_ai_consent', ['x'])).rejects.toBe('no such table: ai_consent');
    await expect(web.execute('migrations.999_test_migration.0')).resolves.toEqual({ rowsAffected: 0 });
    await expect(web.execute('migrations.999_test_migration.0')).rejects.toBe('table test_table already exists');
    expect(await web.select('migrations._migrations_table.1')).toEqual([]);
  });

  it('answers the database commands through its transport and refuses all others', async () => {
    expect(await browserOnlyTransport.invoke('load_database', { connectionTarget: 'sqlite:kestrow-beta.db' })).toBe(
      'sqlite:kestrow-beta.db',
    );
    db = openWebDatabase();
    expect(
      await browserOnlyTransport.invoke('db_execute', {
        db: 'sqlite:kestrow-beta.db',
        operation: 'migrations._migrations_table.0',
        params: [],
      }),
    ).toBe(0);
    expect(
      await browserOnlyTransport.invoke('db_select', {
        db: 'sqlite:kestrow-beta.db',
        operation: 'migrations._migrations_table.1',
        params: [],
      }),
    ).toEqual([]);
    await expect(browserOnlyTransport.invoke('create_backup', {})).rejects.toBe(
      'create_backup is not available in the browser-only mode',
    );
    expect(await browserOnlyTransport.invoke('db_close', { db: 'sqlite:kestrow-beta.db' })).toBeNull();
    expect(openWebDatabase()).toBeNull();
    db = null;
    await expect(
      browserOnlyTransport.invoke('db_select', { db: 'sqlite:kestrow-beta.db', operation: 'dal.select_misc', params: [] }),
    ).rejects.toBe('database not loaded: "sqlite:kestrow-beta.db"');
  });

  it('runs a transaction whole or not at all, and keeps a write sent beside it', async () => {
    const web = await fresh();
    const names = async () => (await web.select<{ name: string }>('migrations._migrations_table.1')).map((r) => r.name);
    let beside: Promise<unknown> = Promise.resolve();
    const failed = web.transaction?.(async (tx) => {
      await tx.execute('migrations.record_applied', ['kept back']);
      beside = web.execute('migrations.record_applied', ['beside']);
      throw new Error('stopped');
    });
    await expect(failed).rejects.toThrow('stopped');
    await expect(beside).resolves.toEqual({ rowsAffected: 1 });
    expect(await names()).toEqual(['beside']);
    await web.transaction?.((tx) => tx.execute('migrations.record_applied', ['landed']));
    expect((await names()).sort()).toEqual(['beside', 'landed']);
  });
});
