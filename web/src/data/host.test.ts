/**
 * The data layer on the real host: the command runner is the desktop program's dispatcher and
 * SQLite without a window. Runs under `make test`, which passes KESTROW_COMMAND_RUNNER.
 */
import { existsSync } from 'node:fs';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { installTransport } from '../bridge/invoke';
import { batch, closeDatabaseIfOpen, initDatabase, mutate, query, systemMutate } from './database';
import { commandRunnerPath, startCommandRunner, type CommandRunner } from './testing/command-runner';
import { loadGateCases } from './testing/gate-cases';
import type { Operation, SelectOperationName } from './types';

// A test-only operation that the runner's seed adds beside the registry.
const SEED_BOUND_VALUE = '__contracts_and_tests_seed_bound_value__' as SelectOperationName;

const runnerPath = commandRunnerPath();

describe.runIf(runnerPath)('the data layer on the host', () => {
  let runner: CommandRunner;
  let restore: () => void;

  beforeAll(() => {
    runner = startCommandRunner();
    restore = installTransport(runner);
  });

  afterEach(async () => {
    await closeDatabaseIfOpen();
  });

  afterAll(async () => {
    restore();
    await runner.stop();
  });

  it('answers every gate case of the shared table with the host texts', async () => {
    // An unloaded target: a call that passes the gate stops at the pool lookup, so nothing runs.
    const target = 'sqlite:gate-cases.db';
    for (const c of loadGateCases()) {
      const command = c.kind === 'select' ? 'db_select' : 'db_execute';
      const args: Record<string, unknown> = {
        db: target,
        operation: c.operation,
        params: Array.from({ length: c.paramCount }, (_, i) => `p${i}`),
      };
      if (c.identifiers) args['identifiers'] = c.identifiers;
      const expected = 'error' in c.host ? c.host.error : `database not loaded: "${target}"`;
      await expect(runner.invoke(command, args), c.name).rejects.toBe(expected);
    }
    expect(existsSync(path.join(runner.dataFolder, 'gate-cases.db'))).toBe(false);
  });

  it('opens the channel database in the data folder and runs operations from page script to SQLite', async () => {
    await initDatabase();
    expect(existsSync(path.join(runner.dataFolder, 'kestrow-beta.db'))).toBe(true);
    const [row] = await query<{ now: string }>('dal.select_misc');
    expect(row?.now).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
    expect(await query(SEED_BOUND_VALUE, [7])).toEqual([{ echoed: 7 }]);
    expect(await query('sync.select_data_version')).toEqual([{ data_version: expect.any(Number) }]);
    await systemMutate('migrations._migrations_table.0');
  });

  it('runs the operations of mutate and batch on the host and returns replayable entries', async () => {
    const db = await initDatabase();
    await systemMutate('migrations._migrations_table.0');
    const record = (name: string): Operation => ({ operationId: 'migrations.record_applied', params: [name] });
    const names = async () => (await query<{ name: string }>('migrations._migrations_table.1')).map((r) => r.name);

    const { undoEntry } = await mutate({
      schema: { parse: (data: unknown) => String(data) },
      data: 'zz_marker',
      label: 'Recorded a marker',
      entityType: 'task',
      entityId: 'zz_marker',
      toastClass: 'add',
      perform: async (name, handle) => {
        const { rowsAffected } = await handle.execute('migrations.record_applied', [name]);
        return { result: rowsAffected, reverseOps: [], forwardOps: [record(name)] };
      },
    });
    expect(await names()).toContain('zz_marker');
    expect(undoEntry).toMatchObject({ type: 'single', label: 'Recorded a marker', forwardOps: [record('zz_marker')] });

    const { data, undoEntry: both } = await batch({
      label: 'Recorded two',
      entityType: 'daily',
      entityId: 'daily',
      toastClass: 'edit',
      perform: async (handle) => {
        let changed = 0;
        for (const name of ['zz_a', 'zz_b']) changed += (await handle.execute('migrations.record_applied', [name])).rowsAffected;
        return { result: changed, reverseOps: [], forwardOps: [record('zz_a'), record('zz_b')] };
      },
    });
    expect(data).toBe(2);
    for (const forward of both.forwardOps) {
      expect((await db.execute(forward.operationId, forward.params, forward.identifiers)).rowsAffected).toBe(0);
    }
    expect(await names()).toEqual(expect.arrayContaining(['zz_a', 'zz_b', 'zz_marker']));
  });

  it('binds as the host does: numbers as floats, booleans and lists as JSON text', async () => {
    await initDatabase();
    const echo = async (value: unknown) =>
      (await query<{ echoed: unknown }>(SEED_BOUND_VALUE, [value as string]))[0]?.echoed;
    expect(await echo(1)).toBe(1);
    expect(await echo(true)).toBe('true');
    expect(await echo([1, 2])).toBe('[1,2]');
    expect(await echo({ b: 1, a: 2 })).toBe('{"a":2,"b":1}');
  });

  it('rejects with the host text after the database is closed', async () => {
    const db = await initDatabase();
    await db.close();
    await expect(db.select('dal.select_misc')).rejects.toBe('database not loaded: "sqlite:kestrow-beta.db"');
  });
});
