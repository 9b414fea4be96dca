import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTransport } from '../bridge/invoke';
import {
  batch,
  captureNow,
  closeDatabaseIfOpen,
  getDatabase,
  getDbConnectionTarget,
  getDbFileName,
  initDatabase,
  mutate,
  query,
  systemMutate,
} from './database';
import type { Database, ExecuteOperationName, Operation } from './types';

interface Call {
  command: string;
  args: Record<string, unknown>;
}

let calls: Call[];
let restore: () => void;

beforeEach(() => {
  calls = [];
  restore = installTransport({
    invoke: (command, args) => {
      calls.push({ command, args });
      if (command === 'load_database') return Promise.resolve(args['connectionTarget']);
      if (command === 'db_select') return Promise.resolve([{ now: '2026-01-02 03:04:05' }]);
      if (command === 'db_execute') return Promise.resolve(3);
      return Promise.resolve(null);
    },
  });
});

afterEach(async () => {
  await closeDatabaseIfOpen();
  restore();
});

// The mechanism is tested with names of its own, which no registry holds.
const op = (operationId: string, ...params: (string | number | null)[]): Operation => ({ operationId: operationId as ExecuteOperationName, params });

describe('connection target', () => {
  it('names the channel database, with or without a profile', () => {
    expect(getDbFileName()).toBe('kestrow-beta.db');
    expect(getDbConnectionTarget()).toBe('sqlite:kestrow-beta.db');
    expect(getDbConnectionTarget('work')).toBe('sqlite:profiles/work/kestrow-beta.db');
  });
});

describe('the open handle', () => {
  it('refuses calls before initDatabase', async () => {
    expect(() => getDatabase()).toThrow('Database not initialized. Call initDatabase() first.');
    await expect(query('dal.select_misc')).rejects.toThrow('Database not initialized. Call initDatabase() first.');
    await expect(systemMutate('preferences.op_misc')).rejects.toThrow('Database not initialized');
    expect(calls).toEqual([]);
  });

  it('loads the database once and forwards calls to the host commands', async () => {
    const first = await initDatabase();
    const second = await initDatabase();
    expect(second).toBe(first);
    expect(calls).toEqual([{ command: 'load_database', args: { connectionTarget: 'sqlite:kestrow-beta.db' } }]);

    await query('dal.select_misc');
    await systemMutate('preferences.update_user_preferences', ['dark'], { key: 'theme' });
    expect(await first.execute('preferences.op_misc')).toEqual({ rowsAffected: 3 });
    expect(calls.slice(1)).toEqual([
      { command: 'db_select', args: { db: 'sqlite:kestrow-beta.db', operation: 'dal.select_misc', params: [] } },
      {
        command: 'db_execute',
        args: {
          db: 'sqlite:kestrow-beta.db',
          operation: 'preferences.update_user_preferences',
          params: ['dark'],
          identifiers: { key: 'theme' },
        },
      },
      { command: 'db_execute', args: { db: 'sqlite:kestrow-beta.db', operation: 'preferences.op_misc', params: [] } },
    ]);
  });

  it('forgets the handle on close so the next initDatabase loads afresh', async () => {
    const db = await initDatabase();
    await db.close();
    expect(calls.at(-1)).toEqual({ command: 'db_close', args: { db: 'sqlite:kestrow-beta.db' } });
    expect(() => getDatabase()).toThrow('Database not initialized');
    await initDatabase();
    expect(calls.filter((c) => c.command === 'load_database')).toHaveLength(2);
  });

  it('closes a pool that outlived a reload even with no handle open', async () => {
    await closeDatabaseIfOpen();
    expect(calls).toEqual([{ command: 'db_close', args: { db: 'sqlite:kestrow-beta.db' } }]);
  });

  it('passes host errors through unchanged', async () => {
    const back = installTransport({ invoke: () => Promise.reject('database is locked') });
    await expect(initDatabase()).rejects.toBe('database is locked');
    back();
    expect(() => getDatabase()).toThrow('Database not initialized');
  });

  it('takes a given handle as the open one', async () => {
    const handle: Database = { select: vi.fn(async () => []), execute: vi.fn(async () => ({ rowsAffected: 0 })), close: vi.fn(async () => {}) };
    expect(await initDatabase(handle)).toBe(handle);
    expect(getDatabase()).toBe(handle);
    expect(calls).toEqual([]);
  });

  it('reads the database time with dal.select_misc', async () => {
    const db = await initDatabase();
    expect(await captureNow(db)).toBe('2026-01-02 03:04:05');
    expect(calls.at(-1)?.args['operation']).toBe('dal.select_misc');
  });
});

describe('undoable writes', () => {
  const schema = {
    parse(data: unknown) {
      if (typeof data !== 'object' || data === null || typeof (data as { name?: unknown }).name !== 'string') {
        throw new Error('name must be a text');
      }
      return data as { name: string };
    },
  };

  it('mutate validates, performs and returns a single entry with an empty forward list by default', async () => {
    await initDatabase();
    vi.spyOn(Date, 'now').mockReturnValue(1_750_000_000_000);
    const result = await mutate({
      schema,
      data: { name: 'errands' },
      label: 'Created tag errands',
      entityType: 'tag',
      entityId: 'tag-1',
      toastClass: 'add',
      perform: async (input, db) => {
        await db.execute('tags.insert_into_tags', ['tag-1', input.name]);
        return { result: `made ${input.name}`, reverseOps: [op('tags.update_tags', 'tag-1')] };
      },
    });
    expect(result.data).toBe('made errands');
    expect(result.undoEntry).toEqual({
      id: expect.stringMatching(/^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/),
      type: 'single',
      label: 'Created tag errands',
      reverseOps: [op('tags.update_tags', 'tag-1')],
      forwardOps: [],
      timestamp: 1_750_000_000_000,
      entityType: 'tag',
      entityId: 'tag-1',
      toastClass: 'add',
    });
    expect(result.undoEntry).not.toHaveProperty('cascadeProbe');
  });

  it('mutate keeps forward operations and a returned cascade probe', async () => {
    await initDatabase();
    const { undoEntry } = await mutate({
      schema,
      data: { name: 'x' },
      label: 'Completed x',
      entityType: 'task',
      entityId: 't',
      toastClass: 'edit',
      perform: async () => ({
        result: null,
        reverseOps: [op('a.b')],
        forwardOps: [op('c.d', 1)],
        cascadeProbe: { successorId: 's-1' },
      }),
    });
    expect(undoEntry.forwardOps).toEqual([op('c.d', 1)]);
    expect(undoEntry.cascadeProbe).toEqual({ successorId: 's-1' });
  });

  it('mutate with input that fails the schema writes nothing', async () => {
    await initDatabase();
    const before = calls.length;
    const perform = vi.fn();
    await expect(
      mutate({ schema, data: { name: 3 }, label: 'x', entityType: 'tag', entityId: 'x', toastClass: 'add', perform }),
    ).rejects.toThrow('name must be a text');
    expect(perform).not.toHaveBeenCalled();
    expect(calls.length).toBe(before);
  });

  it('a failing perform ends the write without an entry', async () => {
    await initDatabase();
    await expect(
      batch({
        label: 'x',
        entityType: 'daily',
        entityId: 'daily',
        toastClass: 'edit',
        perform: async () => {
          throw 'UNIQUE constraint failed';
        },
      }),
    ).rejects.toBe('UNIQUE constraint failed');
  });

  it('batch returns a batch entry and never a cascade probe', async () => {
    await initDatabase();
    const { data, undoEntry } = await batch({
      label: 'Planned daily tasks',
      entityType: 'daily',
      entityId: 'daily',
      toastClass: 'edit',
      perform: async (db) => {
        const { rowsAffected } = await db.execute('tasks.update_tasks', [1]);
        return { result: rowsAffected, reverseOps: [op('r.one'), op('r.two')], forwardOps: [op('f.one')] };
      },
    });
    expect(data).toBe(3);
    expect(undoEntry.type).toBe('batch');
    expect(undoEntry.reverseOps).toEqual([op('r.one'), op('r.two')]);
    expect(undoEntry.forwardOps).toEqual([op('f.one')]);
    expect(undoEntry).not.toHaveProperty('cascadeProbe');
  });
});
