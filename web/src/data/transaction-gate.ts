/**
 * Transactions over a database reached one call at a time. The host hands out its pooled
 * connections most recently returned first, so a transaction's statements reach the connection that
 * began it only when nothing else is in flight. A transaction therefore waits for the calls already
 * sent and then sends its own calls one after another. A write that is not the transaction's is held
 * until the transaction has ended, so a rollback never takes back a write that already answered
 * success. A read of the page takes its turn among the transaction's calls, since it loses nothing
 * on a rollback and the writes read through the page's handle while they run; once a write is held,
 * the reads after it are held too, so the page's calls keep their order.
 */
import type { Database, ExecuteOperationName, Identifiers, Row, SelectOperationName, SqlParam } from './types';

export interface TransactionBracket {
  begin(): Promise<unknown>;
  commit(): Promise<unknown>;
  rollback(): Promise<unknown>;
}

/** Sends one call; how and when depends on who holds the sender. */
export type Sender = <T>(send: () => Promise<T>) => Promise<T>;

export const TRANSACTION_ENDED = 'the transaction has already ended';

export interface TransactionGate {
  /** Sends a read that is no transaction's: at once, or in turn while a transaction runs. */
  read: Sender;
  /** Sends a write that is no transaction's: at once, or after the transaction that runs. */
  write: Sender;
  /**
   * Runs `work` in one transaction after those asked for before it; a failure rolls it all back.
   * Only the calls sent through the senders given to `work` are part of it: the first for reads,
   * the second for writes. With `writesTogether`, writes made in a row go out without waiting on
   * each other's answers (the host runs one file's writes in arrival order, on the connection that
   * began the transaction); a read, the commit and the rollback still wait for every call before.
   */
  transaction<T>(work: (inTransaction: Sender, writes: Sender) => Promise<T>, options?: TransactionOptions): Promise<T>;
}

export interface TransactionOptions {
  writesTogether?: boolean;
}

interface Running {
  inTurn: Sender;
  ended: Promise<void>;
  holding: boolean;
}

export function transactionGate(bracket: TransactionBracket): TransactionGate {
  let inFlight = 0;
  let idleWaiters: (() => void)[] = [];
  let running: Running | null = null;
  let transactions: Promise<unknown> = Promise.resolve();

  const idle = () => (inFlight === 0 ? Promise.resolve() : new Promise<void>((resolve) => idleWaiters.push(resolve)));

  const direct = async <T>(send: () => Promise<T>): Promise<T> => {
    inFlight += 1;
    try {
      return await send();
    } finally {
      inFlight -= 1;
      if (inFlight === 0) {
        const waiters = idleWaiters;
        idleWaiters = [];
        for (const wake of waiters) wake();
      }
    }
  };

  // Held calls are released in the order they were made, before any later transaction begins.
  const held = <T>(now: Running, send: () => Promise<T>): Promise<T> => {
    now.holding = true;
    return now.ended.then(() => write(send));
  };

  const write: Sender = (send) => (running ? held(running, send) : direct(send));
  const read: Sender = (send) => {
    if (!running) return direct(send);
    // Counted as in flight, so that a later transaction also waits for it.
    return running.holding ? held(running, send) : running.inTurn(() => direct(send));
  };

  const run = async <T>(work: (inTransaction: Sender, writes: Sender) => Promise<T>, writesTogether: boolean): Promise<T> => {
    let release = () => {};
    const ended = new Promise<void>((resolve) => (release = resolve));
    let tail: Promise<unknown> = Promise.resolve();
    // Writes sent together since the last call in turn; the next call in turn waits for them all.
    let together: Promise<unknown>[] = [];
    const inTurn: Sender = (send) => {
      const before = together.length > 0 ? Promise.all([tail, ...together]) : tail;
      together = [];
      const next = before.then(send, send);
      tail = next.catch(() => {});
      return next;
    };
    const alongside: Sender = (send) => {
      const next = tail.then(send, send);
      together.push(next.catch(() => {}));
      return next;
    };
    const now: Running = { inTurn, ended, holding: false };
    running = now;
    tail = idle();
    let open = true;
    // A call the work makes after it has returned would land after the commit, outside it.
    const own: Sender = (send) => (open ? inTurn(send) : Promise.reject(new Error(TRANSACTION_ENDED)));
    const ownWrites: Sender = writesTogether ? (send) => (open ? alongside(send) : Promise.reject(new Error(TRANSACTION_ENDED))) : own;
    try {
      await inTurn(() => bracket.begin());
      const result = await work(own, ownWrites);
      open = false;
      await inTurn(() => bracket.commit());
      return result;
    } catch (error) {
      open = false;
      // The write's own failure is the one reported.
      await inTurn(() => bracket.rollback()).catch(() => {});
      throw error;
    } finally {
      running = null;
      release();
    }
  };

  return {
    read,
    write,
    transaction<T>(work: (inTransaction: Sender, writes: Sender) => Promise<T>, options: TransactionOptions = {}): Promise<T> {
      const together = options.writesTogether === true;
      const done = transactions.then(
        () => run(work, together),
        () => run(work, together),
      );
      transactions = done.catch(() => {});
      return done;
    },
  };
}

/** A database's calls as they reach it, before any gate. */
export interface RawDatabase {
  select(operation: SelectOperationName, params: readonly SqlParam[], identifiers: Identifiers | undefined): Promise<Row[]>;
  execute(operation: ExecuteOperationName, params: readonly SqlParam[], identifiers: Identifiers | undefined): Promise<number>;
  close(): Promise<void>;
}

export const CLOSE_IN_TRANSACTION = 'the database cannot be closed from inside a transaction';

function through(reads: Sender, writes: Sender, raw: RawDatabase): Pick<Database, 'select' | 'execute'> {
  return {
    select: <T extends Row = Row>(operation: SelectOperationName, params: readonly SqlParam[] = [], identifiers?: Identifiers) =>
      reads(() => raw.select(operation, params, identifiers) as Promise<T[]>),
    execute: async (operation, params = [], identifiers) => ({
      rowsAffected: await writes(() => raw.execute(operation, params, identifiers)),
    }),
  };
}

/**
 * The page's handle over `raw`. A transaction's work gets a handle of its own, without transactions
 * (work inside one runs as it is), that alone reaches the transaction.
 */
export function gatedDatabase(raw: RawDatabase): Database {
  const gate = transactionGate({
    begin: () => raw.execute('dal.begin', [], undefined),
    commit: () => raw.execute('dal.commit', [], undefined),
    rollback: () => raw.execute('dal.rollback', [], undefined),
  });
  return {
    ...through(gate.read, gate.write, raw),
    close: () => raw.close(),
    transaction: (work, options) =>
      gate.transaction(
        (inTransaction, writes) =>
          work({
            ...through(inTransaction, writes, raw),
            close: () => Promise.reject(new Error(CLOSE_IN_TRANSACTION)),
          }),
        options,
      ),
  };
}
