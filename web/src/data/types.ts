/**
 * A parameter as domain code passes it. Flags are 0 and 1, never booleans: the host binds
 * JSON booleans as text and the browser-only database as numbers, so a boolean would match
 * differently on the two.
 */
export type SqlParam = string | number | null;

export type { ExecuteOperationName, OperationName, SelectOperationName } from './generated/names';
import type { ExecuteOperationName, SelectOperationName } from './generated/names';

export type Identifiers = Readonly<Record<string, string>>;

export type Row = Record<string, unknown>;

/** The open database of the page. */
export interface Database {
  select<T extends Row = Row>(operation: SelectOperationName, params?: readonly SqlParam[], identifiers?: Identifiers): Promise<T[]>;
  execute(operation: ExecuteOperationName, params?: readonly SqlParam[], identifiers?: Identifiers): Promise<{ rowsAffected: number }>;
  close(): Promise<void>;
  /**
   * Runs `work` so that the calls it makes through the handle it is given land together or not at
   * all; calls through this handle wait until it has ended. Absent where that cannot be had. With
   * `writesTogether`, writes made in a row inside it go out without waiting on each other's answers.
   */
  transaction?<T>(work: (db: Database) => Promise<T>, options?: { writesTogether?: boolean }): Promise<T>;
}

/** One replayable call of a registered execute operation. */
export interface Operation {
  operationId: ExecuteOperationName;
  params: SqlParam[];
  identifiers?: Record<string, string>;
}

/** Writes and the writes that take them back, as one step of a larger change. */
export interface OperationPair {
  forwardOps: Operation[];
  reverseOps: Operation[];
}

export type ToastClass = 'add' | 'edit' | 'remove';

export interface CascadeProbe {
  successorId: string;
}

export interface UndoEntry {
  id: string;
  type: 'single' | 'batch';
  label: string;
  reverseOps: Operation[];
  forwardOps: Operation[];
  timestamp: number;
  entityType: string;
  entityId: string;
  toastClass: ToastClass;
  cascadeProbe?: CascadeProbe;
}
