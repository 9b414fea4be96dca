/**
 * Transactions over a database reached one call at a time. The host hands out its pooled
 * connections most recently returned first, so a transaction's statements reach the connection that
 * began it only when nothing else is in flight: a transaction waits for the calls already sent, and
 * while it runs every call of the page goes alone, in the order made.
 */

export interface TransactionBracket {
  begin(): Promise<unknown>;
  commit(): Promise<unknown>;
  rollback(): Promise<unknown>;
}

export interface TransactionGate {
  /** Sends one call: at once, or in its turn while a transaction runs. */
  call<T>(send: () => Promise<T>): Promise<T>;
  /** Runs `work` in one transaction after those asked for before it; a failure rolls it all back. */
  transaction<T>(work: () => Promise<T>): Promise<T>;
}

export function transactionGate(bracket: TransactionBracket): TransactionGate {
  let inFlight = 0;
  let idleWaiters: (() => void)[] = [];
  let serial = false;
  // The last call sent in turn; a later transaction starts after it too.
  let tail: Promise<unknown> = Promise.resolve();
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

  const inTurn = <T>(send: () => Promise<T>): Promise<T> => {
    const next = tail.then(send, send);
    tail = next.catch(() => {});
    return next;
  };

  const run = async <T>(work: () => Promise<T>): Promise<T> => {
    serial = true;
    tail = Promise.all([tail, idle()]);
    try {
      await inTurn(() => bracket.begin());
      const result = await work();
      await inTurn(() => bracket.commit());
      return result;
    } catch (error) {
      // The write's own failure is the one reported.
      await inTurn(() => bracket.rollback()).catch(() => {});
      throw error;
    } finally {
      serial = false;
    }
  };

  return {
    call: (send) => (serial ? inTurn(send) : direct(send)),
    transaction<T>(work: () => Promise<T>): Promise<T> {
      const done = transactions.then(
        () => run(work),
        () => run(work),
      );
      transactions = done.catch(() => {});
      return done;
    },
  };
}
