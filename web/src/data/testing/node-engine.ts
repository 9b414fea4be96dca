/** The browser-only database's engine for tests in Node, read from the package's own files. */
import { createRequire } from 'node:module';
import path from 'node:path';
import initSqlJs from 'sql.js';
import type { EngineLoader } from '../browser-db/web-database';

const require = createRequire(import.meta.url);
const wasmFile = path.join(path.dirname(require.resolve('sql.js')), 'sql-wasm.wasm');

export const nodeEngine: EngineLoader = () => initSqlJs({ locateFile: () => wasmFile });
