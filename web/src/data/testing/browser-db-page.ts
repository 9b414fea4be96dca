/**
 * The page of the browser-only database test (testing/browser-db.html): it lets a browser test run
 * named operations through the real data layer from page script.
 */
import { closeDatabaseIfOpen, getDatabase, initDatabase, query, systemMutate } from '../database';
import { runMigrations } from '../migrations';
import type { ExecuteOperationName, Identifiers, Row, SelectOperationName, SqlParam } from '../types';

export interface KestrowDataHooks {
  initDatabase(): Promise<void>;
  query(operation: SelectOperationName, params?: SqlParam[], identifiers?: Identifiers): Promise<Row[]>;
  systemMutate(operation: ExecuteOperationName, params?: SqlParam[], identifiers?: Identifiers): Promise<void>;
  execute(operation: ExecuteOperationName, params?: SqlParam[], identifiers?: Identifiers): Promise<number>;
  migrate(): Promise<number>;
  close(): Promise<void>;
}

declare global {
  interface Window {
    __kestrowData?: KestrowDataHooks;
  }
}

window.__kestrowData = {
  initDatabase: async () => {
    await initDatabase();
  },
  query: (operation, params, identifiers) => query(operation, params, identifiers),
  systemMutate: (operation, params, identifiers) => systemMutate(operation, params, identifiers),
  execute: async (operation, params, identifiers) => (await getDatabase().execute(operation, params, identifiers)).rowsAffected,
  migrate: () => runMigrations('none'),
  close: closeDatabaseIfOpen,
};
