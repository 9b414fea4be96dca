import { describe, expect, it } from 'vitest';
import { transactionGate } from './transaction-gate';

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
  return { gate, log, call: (name: string) => gate.call(() => send(name)), mostAtOnce: () => mostAtOnce };
}

const started = (log: readonly string[]) => log.filter((line) => line.startsWith('>')).map((line) => line.slice(2));

describe('transactionGate', () => {
  it('begins after the calls already sent and then sends every call alone, in the order made', async () => {
    const db = fakeConnection();
    const before = [db.call('read 1'), db.call('read 2')];
    const written = db.gate.transaction(async () => {
      const write = db.call('write 1');
      // Another part of the page reads meanwhile.
      const outside = db.call('read 3');
      await write;
      await db.call('write 2');
      await outside;
      return 'done';
    });
    await expect(written).resolves.toBe('done');
    await Promise.all(before);
    const during = db.log.slice(db.log.indexOf('> begin'));
    expect(db.log.indexOf('> begin')).toBeGreaterThan(Math.max(db.log.indexOf('< read 1'), db.log.indexOf('< read 2')));
    expect(during).toEqual(['> begin', '< begin', '> write 1', '< write 1', '> read 3', '< read 3', '> write 2', '< write 2', '> commit', '< commit']);
  });

  it('runs transactions asked for together one after the other', async () => {
    const db = fakeConnection();
    await Promise.all(['a', 'b'].map((name) => db.gate.transaction(() => db.call(name))));
    expect(started(db.log)).toEqual(['begin', 'a', 'commit', 'begin', 'b', 'commit']);
    expect(db.mostAtOnce()).toBe(1);
  });

  it.each([
    { failing: 'write', sent: ['begin', 'write', 'rollback'] },
    { failing: 'commit', sent: ['begin', 'write', 'commit', 'rollback'] },
    { failing: 'begin', sent: ['begin', 'rollback'] },
  ])('a failing $failing rolls back, reports its own failure, and the next transaction runs', async ({ failing, sent }) => {
    const db = fakeConnection([failing, 'rollback']);
    const first = db.gate.transaction(() => db.call('write'));
    const second = db.gate.transaction(() => db.call('after'));
    await expect(first).rejects.toThrow(`${failing} failed`);
    await expect(second).resolves.toBe('after');
    expect(started(db.log)).toEqual([...sent, 'begin', 'after', 'commit']);
  });
});
