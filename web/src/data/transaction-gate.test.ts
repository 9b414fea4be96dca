import { describe, expect, it } from 'vitest';
import { TRANSACTION_ENDED, transactionGate, type Sender } from './transaction-gate';

/**
 * A connection whose every call takes a turn of the event loop, logging when calls start and end.
 * A name in `failing` fails the first time it is sent.
 */
function fakeConnection(failing: readonly string[] = []) {
  const toFail = new Set(failing);
  const log: string[] = [];
  let active = 0;
  let mostAtOnce = 0;
  const send = async (name: string) => {
    active += 1;
    mostAtOnce = Math.max(mostAtOnce, active);
    log.push(`> ${name}`);
    await new Promise((resolve) => setTimeout(resolve, 0));
    active -= 1;
    log.push(`< ${name}`);
    if (toFail.delete(name)) throw new Error(`${name} failed`);
    return name;
  };
  const gate = transactionGate({ begin: () => send('begin'), commit: () => send('commit'), rollback: () => send('rollback') });
  return {
    gate,
    log,
    read: (name: string) => gate.read(() => send(name)),
    write: (name: string) => gate.write(() => send(name)),
    through: (tx: Sender, name: string) => tx(() => send(name)),
    mostAtOnce: () => mostAtOnce,
  };
}

const started = (log: readonly string[]) => log.filter((line) => line.startsWith('>')).map((line) => line.slice(2));

describe('transactionGate', () => {
  it('begins after the calls already sent, sends its calls alone and holds the page writes until it ends', async () => {
    const db = fakeConnection();
    const before = [db.read('read 1'), db.write('write 1')];
    const outside: Promise<unknown>[] = [];
    const written = db.gate.transaction(async (tx) => {
      const own = db.through(tx, 'own 1');
      outside.push(db.read('read 2'), db.write('autosave'), db.read('read 3'));
      await own;
      await db.through(tx, 'own 2');
      return 'done';
    });
    await expect(written).resolves.toBe('done');
    await Promise.all([...before, ...outside]);
    expect(db.log.indexOf('> begin')).toBeGreaterThan(Math.max(db.log.indexOf('< read 1'), db.log.indexOf('< write 1')));
    // The read made before the held write goes in turn; the one after it keeps its place behind it.
    expect(started(db.log).slice(2)).toEqual(['begin', 'own 1', 'read 2', 'own 2', 'commit', 'autosave', 'read 3']);
    expect(db.log.indexOf('> autosave')).toBeGreaterThan(db.log.indexOf('< commit'));
  });

  it('sends a write held by a failing transaction after the rollback, so it stays', async () => {
    const db = fakeConnection(['own']);
    let autosave: Promise<unknown> = Promise.resolve();
    const failed = db.gate.transaction(async (tx) => {
      autosave = db.write('autosave');
      await db.through(tx, 'own');
    });
    await expect(failed).rejects.toThrow('own failed');
    await expect(autosave).resolves.toBe('autosave');
    expect(started(db.log)).toEqual(['begin', 'own', 'rollback', 'autosave']);
  });

  it('runs transactions asked for together one after the other, with the writes held by the first between them', async () => {
    const db = fakeConnection();
    let between: Promise<unknown> = Promise.resolve();
    await Promise.all([
      db.gate.transaction(async (tx) => {
        between = db.write('between');
        await db.through(tx, 'a');
      }),
      db.gate.transaction((tx) => db.through(tx, 'b')),
    ]);
    await between;
    expect(started(db.log)).toEqual(['begin', 'a', 'commit', 'between', 'begin', 'b', 'commit']);
    expect(db.mostAtOnce()).toBe(1);
  });

  it('refuses a call through the transaction once its work has returned', async () => {
    const db = fakeConnection();
    let late: Sender | null = null;
    await db.gate.transaction(async (tx) => {
      late = tx;
    });
    await expect(db.through(late as unknown as Sender, 'late')).rejects.toThrow(TRANSACTION_ENDED);
    expect(started(db.log)).toEqual(['begin', 'commit']);
  });

  it.each([
    { failing: 'write', sent: ['begin', 'write', 'rollback'] },
    { failing: 'commit', sent: ['begin', 'write', 'commit', 'rollback'] },
    { failing: 'begin', sent: ['begin', 'rollback'] },
  ])('a failing $failing rolls back, reports its own failure, and the next transaction runs', async ({ failing, sent }) => {
    const db = fakeConnection([failing, 'rollback']);
    const first = db.gate.transaction((tx) => db.through(tx, 'write'));
    const second = db.gate.transaction((tx) => db.through(tx, 'after'));
    await expect(first).rejects.toThrow(`${failing} failed`);
    await expect(second).resolves.toBe('after');
    expect(started(db.log)).toEqual([...sent, 'begin', 'after', 'commit']);
  });

  it('sends writes made in a row together when asked, and a read, a page call and the commit after all of them', async () => {
    const db = fakeConnection();
    let page: Promise<unknown> = Promise.resolve();
    await db.gate.transaction(
      async (read, write) => {
        const writes = [db.through(write, 'w1'), db.through(write, 'w2'), db.through(write, 'w3')];
        page = db.read('page read');
        const after = db.through(read, 'r1');
        await Promise.all([...writes, after, db.through(write, 'w4')]);
      },
      { writesTogether: true },
    );
    await page;
    expect(db.log.slice(0, 2)).toEqual(['> begin', '< begin']);
    // The three writes are all out before the first answers.
    expect(db.log.slice(2, 5)).toEqual(['> w1', '> w2', '> w3']);
    for (const later of ['page read', 'r1', 'w4', 'commit']) {
      expect(db.log.indexOf(`> ${later}`)).toBeGreaterThan(db.log.indexOf('< w3'));
    }
    expect(db.log.indexOf('> w4')).toBeGreaterThan(db.log.indexOf('< r1'));
    expect(db.log.indexOf('> commit')).toBeGreaterThan(db.log.indexOf('< w4'));
  });

  it('sends writes one after another without being asked', async () => {
    const db = fakeConnection();
    await db.gate.transaction((read, write) => Promise.all([db.through(write, 'w1'), db.through(write, 'w2')]));
    expect(db.mostAtOnce()).toBe(1);
  });
});
