/**
 * The interface's data access layer: the page's one open database and the four ways to reach it.
 * The interface never sends SQL; every call names a registered operation.
 */
import { currentTransport, installBrowserOnlyTransport, invoke } from '../bridge/invoke';
import { browserOnlyTransport } from './browser-db/transport';
import { RELEASE_CHANNEL } from './constants';
import { ROW_UNDELETES } from './generated/row-undeletes';
import { gatedDatabase } from './transaction-gate';
import type { CascadeProbe, Database, ExecuteOperationName, Identifiers, Operation, Row, SelectOperationName, SqlParam, ToastClass, UndoEntry } from './types';
import { uuidv7 } from './uuidv7';

// A page outside the desktop program reaches the in-page database through the same invoke.
installBrowserOnlyTransport(browserOnlyTransport);

export const NOT_INITIALIZED = 'Database not initialized. Call initDatabase() first.';

let openHandle: Database | null = null;
let opening: Promise<Database> | null = null;

export function getDbFileName(): string {
  return `kestrow-${RELEASE_CHANNEL}.db`;
}

export function getDbConnectionTarget(profileId?: string): string {
  return profileId ? `sqlite:profiles/${profileId}/${getDbFileName()}` : `sqlite:${getDbFileName()}`;
}

/** This system has no profiles. */
export function resolveConnectionProfile(): string | null {
  return null;
}

function currentConnectionTarget(): string {
  return getDbConnectionTarget(resolveConnectionProfile() ?? undefined);
}

/** The page uses the in-page database exactly when its commands would go to the browser-only transport. */
function runsOutsideTheShell(): boolean {
  return currentTransport() === browserOnlyTransport;
}

function forgetting(handle: Database): Database {
  const wrapped: Database = {
    select: (operation, params, identifiers) => handle.select(operation, params, identifiers),
    execute: (operation, params, identifiers) => handle.execute(operation, params, identifiers),
    ...(handle.transaction ? { transaction: handle.transaction.bind(handle) } : {}),
    async close() {
      try {
        await handle.close();
      } finally {
        if (openHandle === wrapped) openHandle = null;
      }
    },
  };
  return wrapped;
}

/** A handle that forwards to the host's database commands for one connection target. */
export function desktopDatabase(target: string): Database {
  const args = (operation: string, params: readonly SqlParam[], identifiers: Identifiers | undefined) =>
    identifiers === undefined ? { db: target, operation, params } : { db: target, operation, params, identifiers };
  const write = (operation: ExecuteOperationName, params: readonly SqlParam[] = [], identifiers?: Identifiers) =>
    invoke('db_execute', args(operation, params, identifiers));
  return gatedDatabase({
    // The rows are what the named operation selects; the caller reads them as its own row type.
    select: (operation, params, identifiers) => invoke('db_select', args(operation, params, identifiers)) as Promise<Row[]>,
    execute: write,
    close: async () => {
      await invoke('db_close', { db: target });
    },
  });
}

async function open(): Promise<Database> {
  if (runsOutsideTheShell()) {
    const { createWebDatabase } = await import('./browser-db/web-database');
    return forgetting(await createWebDatabase());
  }
  const target = currentConnectionTarget();
  await invoke('load_database', { connectionTarget: target });
  return forgetting(desktopDatabase(target));
}

export async function initDatabase(handle?: Database): Promise<Database> {
  if (handle) {
    openHandle = handle;
    return handle;
  }
  if (openHandle) return openHandle;
  // Calls that overlap the first one share its load.
  if (!opening) {
    opening = open()
      .then((db) => {
        openHandle = db;
        return db;
      })
      .finally(() => {
        opening = null;
      });
  }
  return opening;
}

export function getDatabase(): Database {
  if (!openHandle) throw new Error(NOT_INITIALIZED);
  return openHandle;
}

/** Closes the open handle; with none open it still closes a host pool that outlived a reload. */
export async function closeDatabaseIfOpen(): Promise<void> {
  if (openHandle) {
    const handle = openHandle;
    try {
      await handle.close();
    } finally {
      if (openHandle === handle) openHandle = null;
    }
    return;
  }
  await invoke('db_close', { db: currentConnectionTarget() });
}

export async function query<T extends Row = Row>(
  operation: SelectOperationName,
  params: readonly SqlParam[] = [],
  identifiers?: Identifiers,
): Promise<T[]> {
  return getDatabase().select<T>(operation, params, identifiers);
}

/** Sends `operations` one after another through `db`, in order. */
export async function executeEach(db: Database, operations: readonly Operation[]): Promise<void> {
  for (const op of operations) await db.execute(op.operationId, op.params, op.identifiers);
}

/** A write that is never undone (preferences, index upkeep, consent rows, ...). */
export async function systemMutate(
  operation: ExecuteOperationName,
  params: readonly SqlParam[] = [],
  identifiers?: Identifiers,
): Promise<void> {
  await getDatabase().execute(operation, params, identifiers);
}

const MISSING_SEARCH_TABLE = /no such table:\s*search_/i;

/**
 * Runs an undo entry's operations in order, all of them or none: they go out together inside one
 * transaction, and any failure rolls the replay back. An undelete that finds no row means the row is
 * gone for good, so the replay fails instead of reporting a change it did not make.
 */
export async function replayOperations(operations: readonly Operation[]): Promise<void> {
  const db = getDatabase();
  if (!db.transaction) {
    for (const op of operations) checkReplayed(op, await replayed(db, op));
    return;
  }
  await db.transaction(
    async (inTransaction) => {
      const answers = await Promise.all(operations.map((op) => replayed(inTransaction, op)));
      operations.forEach((op, i) => checkReplayed(op, answers[i] as ReplayAnswer));
    },
    { writesTogether: true },
  );
}

type ReplayAnswer = { rowsAffected: number } | { error: unknown };

function replayed(db: Database, op: Operation): Promise<ReplayAnswer> {
  return db.execute(op.operationId, op.params, op.identifiers).catch((error: unknown) => ({ error }));
}

function checkReplayed(op: Operation, answer: ReplayAnswer): void {
  if ('error' in answer) {
    // The browser-only engine has no full-text tables: an entry's search writes are passed over
    // there, as the index rebuild passes over them.
    if (currentTransport() === browserOnlyTransport && MISSING_SEARCH_TABLE.test(String(answer.error))) return;
    throw answer.error;
  }
  if (answer.rowsAffected === 0 && ROW_UNDELETES.has(op.operationId)) throw new Error(`${op.operationId} found no row to bring back`);
}

/** The database's current UTC time, "YYYY-MM-DD HH:MM:SS", to stamp several rows with one time. */
export async function captureNow(db: Database): Promise<string> {
  const rows = await db.select<{ now: string }>('dal.select_misc');
  const now = rows[0]?.now;
  if (typeof now !== 'string') throw new Error('dal.select_misc returned no time');
  return now;
}

export interface Schema<T> {
  parse(data: unknown): T;
}

export interface PerformResult<R> {
  result: R;
  reverseOps: Operation[];
  forwardOps?: Operation[];
}

export interface MutateRequest<I, R> {
  schema: Schema<I>;
  data: unknown;
  label: string;
  entityType: string;
  entityId: string;
  toastClass: ToastClass;
  perform(input: I, db: Database): Promise<PerformResult<R> & { cascadeProbe?: CascadeProbe }>;
}

export interface BatchRequest<R> {
  label: string;
  entityType: string;
  entityId: string;
  toastClass: ToastClass;
  perform(db: Database): Promise<PerformResult<R>>;
}

export interface MutateResult<R> {
  data: R;
  undoEntry: UndoEntry;
}

function entryOf(
  type: UndoEntry['type'],
  request: { label: string; entityType: string; entityId: string; toastClass: ToastClass },
  performed: PerformResult<unknown> & { cascadeProbe?: CascadeProbe },
): UndoEntry {
  const entry: UndoEntry = {
    id: uuidv7(),
    type,
    label: request.label,
    reverseOps: performed.reverseOps,
    forwardOps: performed.forwardOps ?? [],
    timestamp: Date.now(),
    entityType: request.entityType,
    entityId: request.entityId,
    toastClass: request.toastClass,
  };
  if (type === 'single' && performed.cascadeProbe) entry.cascadeProbe = performed.cascadeProbe;
  return entry;
}

/**
 * A write that fails part-way must leave nothing behind, since it returns no entry to undo what it
 * did. A handle without transactions (one already inside one) runs the work as it is.
 */
function allOrNothing<T>(db: Database, work: (db: Database) => Promise<T>): Promise<T> {
  return db.transaction ? db.transaction(work) : work(db);
}

/** One undoable domain write, in one transaction. The entry is returned, not pushed. */
export async function mutate<I, R>(request: MutateRequest<I, R>): Promise<MutateResult<R>> {
  const input = request.schema.parse(request.data);
  const db = getDatabase();
  const performed = await allOrNothing(db, (inTransaction) => request.perform(input, inTransaction));
  return { data: performed.result, undoEntry: entryOf('single', request, performed) };
}

export async function batch<R>(request: BatchRequest<R>): Promise<MutateResult<R>> {
  const db = getDatabase();
  const performed = await allOrNothing(db, (inTransaction) => request.perform(inTransaction));
  return { data: performed.result, undoEntry: entryOf('batch', request, performed) };
}
