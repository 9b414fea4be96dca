import { describe, expect, it } from 'vitest';
import { evenKeys, isOrderKey, keyAfter, keyBetween, keysBetween, lastOrderKey, needsRebalance, placeBetween } from './order-keys';

describe('keyBetween', () => {
  it.each([
    [null, null, 'a0'],
    ['a0', null, 'a1'],
    ['a9', null, 'aA'],
    ['aZ', null, 'aa'],
    ['az', null, 'b00'],
    ['Zz', null, 'a0'],
    ['a0', 'a1', 'a0V'],
    ['a0', 'a0V', 'a0G'],
    [null, 'a0', 'Zz'],
    [null, 'a0V', 'a0'],
    ['a1', 'a3', 'a2'],
    ['a0V', 'a1', 'a0l'],
    ['b00', null, 'b01'],
    ['zzzzzzzzzzzzzzzzzzzzzzzzzzz', null, 'zzzzzzzzzzzzzzzzzzzzzzzzzzzV'],
  ])('between %s and %s is %s', (a, b, expected) => {
    expect(keyBetween(a, b)).toBe(expected);
    if (a !== null) expect(keyBetween(a, b) > a).toBe(true);
    if (b !== null) expect(keyBetween(a, b) < b).toBe(true);
  });

  it.each([
    ['a1', 'a0', 'a1 >= a0'],
    ['a0', 'a0', 'a0 >= a0'],
    ['a00', null, 'invalid order key: a00'],
    ['a', null, 'invalid order key: a'],
    ['A00000000000000000000000000', null, 'invalid order key: A00000000000000000000000000'],
    ['0001', null, 'invalid order key head: 0'],
    ['', null, 'invalid order key head: '],
    [null, 'é0', 'invalid order key head: é'],
  ])('refuses %s and %s with "%s"', (a, b, message) => {
    expect(() => keyBetween(a, b)).toThrow(message);
  });

  it('goes on in fractions at both ends of the integer space', () => {
    expect(keyBetween(null, `A${'0'.repeat(26)}1`)).toBe(`A${'0'.repeat(26)}0V`);
    expect(keyAfter(`z${'z'.repeat(26)}`)).toBe(`z${'z'.repeat(26)}V`);
  });

  it('keeps strictly increasing keys through many appends and inserts at the front', () => {
    let last: string | null = null;
    let first: string | null = null;
    for (let i = 0; i < 1000; i += 1) {
      const next = keyAfter(last);
      if (last !== null) expect(next > last).toBe(true);
      last = next;
      const before = keyBetween(null, first);
      if (first !== null) expect(before < first).toBe(true);
      first = before;
    }
  });
});

describe('keysBetween and evenKeys', () => {
  it.each([
    [0, null, null, []],
    [1, null, null, ['a0']],
    [3, null, null, ['a0', 'a1', 'a2']],
    [2, 'a0', 'a1', ['a0G', 'a0V']],
    [2, null, 'a0', ['Zy', 'Zz']],
    [3, 'a0', null, ['a1', 'a2', 'a3']],
  ])('%i keys between %s and %s', (n, a, b, expected) => {
    expect(keysBetween(n, a, b)).toEqual(expected);
  });

  it('mints many keys between two neighbours in ascending order, all inside the bounds', () => {
    const keys = keysBetween(50, 'a0', 'a1');
    expect(keys).toHaveLength(50);
    expect(new Set(keys).size).toBe(50);
    expect([...keys].sort()).toEqual(keys);
    expect(keys.every((key) => key > 'a0' && key < 'a1')).toBe(true);
  });

  it('gives a list as many keys as it has items', () => {
    expect(evenKeys([])).toEqual([]);
    expect(evenKeys(['x', 'y', 'z', 'w'])).toEqual(['a0', 'a1', 'a2', 'a3']);
  });
});

describe('needsRebalance', () => {
  it('is true only above the limit', () => {
    expect(needsRebalance(['a0', `a0${'V'.repeat(34)}`])).toBe(true);
    expect(needsRebalance(['a0', `a0${'V'.repeat(33)}`])).toBe(false);
    expect(needsRebalance(['a0', 'a1'], 1)).toBe(true);
    expect(needsRebalance([null, 'a0'])).toBe(false);
  });
});

describe('placeBetween', () => {
  const list = (...positions: (string | null)[]) => positions.map((position, i) => ({ id: `i${i}`, position }));
  const order = (items: { id: string; position: string | null }[], writes: { id: string; position: string | null }[]) => {
    const moved = new Map(writes.map((w) => [w.id, w.position]));
    return items
      .map((item) => ({ id: item.id, position: moved.has(item.id) ? moved.get(item.id)! : item.position }))
      .sort((a, b) => ((a.position ?? '') < (b.position ?? '') ? -1 : 1))
      .map((item) => item.id);
  };

  it('writes one key when the neighbours leave room, and refuses neighbours out of order', () => {
    const items = list('a0', 'a1', 'a2');
    const writes = placeBetween(items, 'i2', 'i0', 'i1');
    expect(writes).toHaveLength(1);
    expect(order(items, writes)).toEqual(['i0', 'i2', 'i1']);
    expect(() => placeBetween(items, 'i0', 'i2', 'i1')).toThrow('a2 >= a1');
  });

  it.each([
    ['two equal neighbours', list('a0', 'a3', 'a3', 'a4'), 'i0', 'i1', 'i2', ['i1', 'i0', 'i2', 'i3']],
    ['a neighbour without a key', list('a0', null, 'a2'), 'i2', 'i0', 'i1', ['i0', 'i2', 'i1']],
    ['equal keys at the front', list('a3', 'a3', 'a4'), 'i2', 'i0', 'i1', ['i0', 'i2', 'i1']],
    ['a neighbour whose key does not parse', list('a0', 'a1', 'zw0-000001'), 'i0', 'i1', 'i2', ['i1', 'i0', 'i2']],
  ])('keys the whole list afresh with %s, every key distinct and the move made', (_case, items, moved, before, after, expected) => {
    const writes = placeBetween(items, moved, before, after);
    expect(order(items, writes)).toEqual(expected);
    const keys = items.map((item) => writes.find((w) => w.id === item.id)?.position ?? item.position);
    expect(new Set(keys).size).toBe(items.length);
  });
});

describe('keys written elsewhere', () => {
  it.each([
    ['a0', true],
    ['a1V', true],
    ['Zz', true],
    ['zw0-000001', false],
    ['a~', false],
    ['b0', false],
    ['a10', false],
    [`A${'0'.repeat(26)}`, false],
    ['', false],
  ])('%j parses: %s', (key, parses) => {
    expect(isOrderKey(key)).toBe(parses);
  });

  it('takes the greatest key that parses, or none', () => {
    expect(lastOrderKey(['a1', 'zw0-000001', null, 'a3', '', 'b0'])).toBe('a3');
    expect(lastOrderKey(['zw0-000001', undefined])).toBeNull();
  });
});
