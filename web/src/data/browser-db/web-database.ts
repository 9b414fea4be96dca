/**
 * The browser-only database: an in-memory SQLite build inside the page, with its own copy of the
 * registry and gate. Loaded (with the engine) only when the page runs outside the desktop program.
 */
import initSqlJs, { type Database as EngineDatabase, type SqlJsStatic } from 'sql.js';
import wasmUrl from 'sql.js/dist/sql-wasm.wasm?url';
import { REGISTRY } from '../generated/registry';
import { hostErrorMessage } from '../../bridge/host-error';
import type { Database, Identifiers, Row, SqlParam } from '../types';
import { gatedDatabase } from '../transaction-gate';
import { convertParams, gateOperation, renderOperationSql } from './gate';

export type EngineLoader = () => Promise<SqlJsStatic>;

const browserEngine: EngineLoader = () => initSqlJs({ locateFile: () => wasmUrl });
let loadEngine: EngineLoader = browserEngine;

/** Tests in Node load the engine from the package's files; returns the restore function. */
export function useEngineLoader(loader: EngineLoader): () => void {
  const previous = loadEngine;
  loadEngine = loader;
  return () => {
    loadEngine = previous;
  };
}

let engineDb: EngineDatabase | null = null;

/** The open in-memory database, or null before createWebDatabase and after close. */
export function openWebDatabase(): Database | null {
  return engineDb ? handleFor(engineDb) : null;
}

// One handle per engine database, so that every caller goes through its one gate.
const handles = new WeakMap<EngineDatabase, Database>();

function handleFor(db: EngineDatabase): Database {
  const known = handles.get(db);
  if (known) return known;
  const prepare = (kind: 'select' | 'execute', operation: string, params: readonly unknown[], identifiers: Identifiers) => {
    if (engineDb !== db) throw 'browser-only database is closed';
    const entry = gateOperation(REGISTRY, operation, kind, identifiers, params.length);
    const sql = renderOperationSql(entry, identifiers, params.length);
    return { sql, values: convertParams(params) };
  };
  const execute = (operation: string, params: readonly SqlParam[], identifiers: Identifiers) => {
    const { sql, values } = prepare('execute', operation, params, identifiers);
    try {
      db.run(sql, values);
    } catch (error) {
      throw hostErrorMessage(error);
    }
    return db.getRowsModified();
  };
  const selectRows = <T extends Row>(operation: string, params: readonly SqlParam[], identifiers: Identifiers): T[] => {
    const { sql, values } = prepare('select', operation, params, identifiers);
    let statement;
    try {
      statement = db.prepare(sql);
    } catch (error) {
      throw hostErrorMessage(error);
    }
    try {
      statement.bind(values);
      const rows: T[] = [];
      while (statement.step()) rows.push(statement.getAsObject() as T);
      return rows;
    } catch (error) {
      throw hostErrorMessage(error);
    } finally {
      statement.free();
    }
  };
  const handle = gatedDatabase({
    select: async (operation, params, identifiers) => selectRows(operation, params, identifiers ?? {}),
    execute: async (operation, params, identifiers) => execute(operation, params, identifiers ?? {}),
    async close() {
      if (engineDb === db) engineDb = null;
      db.close();
    },
  });
  handles.set(db, handle);
  return handle;
}

export async function createWebDatabase(): Promise<Database> {
  const engine = await loadEngine();
  const db = new engine.Database();
  // In memory the journal stays "memory"; run once, as on the desktop's first load.
  db.run('PRAGMA journal_mode = WAL');
  if (engineDb) engineDb.close();
  engineDb = db;
  return handleFor(db);
}
