/**
 * A parameter as domain code passes it. Flags are 0 and 1, never booleans: the host binds
 * JSON booleans as text and the browser-only database as numbers, so a boolean would match
 * differently on the two.
 */
export type SqlParam = string | number | null;

export type Identifiers = Readonly<Record<string, string>>;

export type Row = Record<string, unknown>;

/** The open database of the page. */
export interface Database {
  select<T extends Row = Row>(operation: string, params?: readonly SqlParam[], identifiers?: Identifiers): Promise<T[]>;
  execute(operation: string, params?: readonly SqlParam[], identifiers?: Identifiers): Promise<{ rowsAffected: number }>;
  close(): Promise<void>;
}

/** One replayable call of a registered execute operation. */
export interface Operation {
  operationId: string;
  params: SqlParam[];
  identifiers?: Record<string, string>;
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
