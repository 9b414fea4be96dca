/**
 * Order keys: texts that sort by character code and between any two of which another can be
 * made, so moving one item rewrites one row. The format is stored in the database; it must not
 * change.
 */

export const ORDER_KEY_DIGITS = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz';
export const REBALANCE_LENGTH_LIMIT = 35;

const FIRST_KEY = 'a0';
const SMALLEST_INTEGER = `A${'0'.repeat(26)}`;
const FIRST_DIGIT = ORDER_KEY_DIGITS.charAt(0);
const LAST_DIGIT = ORDER_KEY_DIGITS.charAt(ORDER_KEY_DIGITS.length - 1);

function digitValue(digit: string): number {
  return ORDER_KEY_DIGITS.indexOf(digit);
}

function integerLength(head: string): number {
  if (head >= 'a' && head <= 'z' && head.length === 1) return head.charCodeAt(0) - 'a'.charCodeAt(0) + 2;
  if (head >= 'A' && head <= 'Z' && head.length === 1) return 'Z'.charCodeAt(0) - head.charCodeAt(0) + 2;
  throw new Error(`invalid order key head: ${head}`);
}

function integerPart(key: string): string {
  const length = integerLength(key.charAt(0));
  if (length > key.length) throw new Error(`invalid order key: ${key}`);
  return key.slice(0, length);
}

function validateKey(key: string): void {
  if (key === SMALLEST_INTEGER) throw new Error(`invalid order key: ${key}`);
  const integer = integerPart(key);
  if (key.slice(integer.length).endsWith(FIRST_DIGIT)) throw new Error(`invalid order key: ${key}`);
}

/**
 * Whether a stored key is one this module can build on. Keys written by another program or by
 * hand may not be; callers treat those as missing instead of failing the whole write.
 */
export function isOrderKey(key: string): boolean {
  for (const character of key) if (digitValue(character) === -1) return false;
  try {
    validateKey(key);
    return true;
  } catch {
    return false;
  }
}

/** The greatest of the keys that parse, or null when none does. */
export function lastOrderKey(keys: readonly (string | null | undefined)[]): string | null {
  let last: string | null = null;
  for (const key of keys) {
    if (key && isOrderKey(key) && (last === null || key > last)) last = key;
  }
  return last;
}

function validateInteger(integer: string): void {
  if (integer.length !== integerLength(integer.charAt(0))) {
    throw new Error(`invalid integer part of order key: ${integer}`);
  }
}

function nextLetter(letter: string, step: 1 | -1): string {
  return String.fromCharCode(letter.charCodeAt(0) + step);
}

function incrementInteger(integer: string): string | null {
  validateInteger(integer);
  const head = integer.charAt(0);
  const digits = integer.slice(1).split('');
  let carry = true;
  for (let i = digits.length - 1; carry && i >= 0; i -= 1) {
    const value = digitValue(digits[i] ?? FIRST_DIGIT) + 1;
    if (value === ORDER_KEY_DIGITS.length) {
      digits[i] = FIRST_DIGIT;
    } else {
      digits[i] = ORDER_KEY_DIGITS.charAt(value);
      carry = false;
    }
  }
  if (!carry) return head + digits.join('');
  if (head === 'Z') return `a${FIRST_DIGIT}`;
  if (head === 'z') return null;
  const next = nextLetter(head, 1);
  if (next > 'a') digits.push(FIRST_DIGIT);
  else digits.pop();
  return next + digits.join('');
}

function decrementInteger(integer: string): string | null {
  validateInteger(integer);
  const head = integer.charAt(0);
  const digits = integer.slice(1).split('');
  let borrow = true;
  for (let i = digits.length - 1; borrow && i >= 0; i -= 1) {
    const value = digitValue(digits[i] ?? FIRST_DIGIT) - 1;
    if (value === -1) {
      digits[i] = LAST_DIGIT;
    } else {
      digits[i] = ORDER_KEY_DIGITS.charAt(value);
      borrow = false;
    }
  }
  if (!borrow) return head + digits.join('');
  if (head === 'a') return `Z${LAST_DIGIT}`;
  if (head === 'A') return null;
  const previous = nextLetter(head, -1);
  if (previous < 'Z') digits.push(LAST_DIGIT);
  else digits.pop();
  return previous + digits.join('');
}

/** A fraction strictly between a and b (b null = the open end). */
function midpoint(a: string, b: string | null): string {
  if (b !== null && a >= b) throw new Error(`${a} >= ${b}`);
  if (a.endsWith(FIRST_DIGIT) || (b !== null && b.endsWith(FIRST_DIGIT))) throw new Error('trailing zero');
  if (b !== null) {
    let common = 0;
    while ((a.charAt(common) || FIRST_DIGIT) === b.charAt(common)) common += 1;
    if (common > 0) return b.slice(0, common) + midpoint(a.slice(common), b.slice(common));
  }
  const lower = a ? digitValue(a.charAt(0)) : 0;
  const upper = b !== null ? digitValue(b.charAt(0)) : ORDER_KEY_DIGITS.length;
  if (upper - lower > 1) return ORDER_KEY_DIGITS.charAt(Math.round(0.5 * (lower + upper)));
  if (b !== null && b.length > 1) return b.slice(0, 1);
  return ORDER_KEY_DIGITS.charAt(lower) + midpoint(a.slice(1), null);
}

/** A key strictly between the two (null = open end). */
export function keyBetween(a: string | null, b: string | null): string {
  if (a !== null) validateKey(a);
  if (b !== null) validateKey(b);
  if (a !== null && b !== null && a >= b) throw new Error(`${a} >= ${b}`);
  if (a === null) {
    if (b === null) return FIRST_KEY;
    const integer = integerPart(b);
    const fraction = b.slice(integer.length);
    if (integer === SMALLEST_INTEGER) return integer + midpoint('', fraction);
    if (integer < b) return integer;
    const decremented = decrementInteger(integer);
    if (decremented === null) throw new Error('cannot decrement any more');
    return decremented;
  }
  const integerA = integerPart(a);
  const fractionA = a.slice(integerA.length);
  if (b === null) {
    const incremented = incrementInteger(integerA);
    return incremented === null ? integerA + midpoint(fractionA, null) : incremented;
  }
  const integerB = integerPart(b);
  const fractionB = b.slice(integerB.length);
  if (integerA === integerB) return integerA + midpoint(fractionA, fractionB);
  const incremented = incrementInteger(integerA);
  if (incremented === null) throw new Error('cannot increment any more');
  if (incremented < b) return incremented;
  return integerA + midpoint(fractionA, null);
}

export function keyAfter(key: string | null): string {
  return keyBetween(key, null);
}

/** n keys in ascending order, all strictly between the bounds. */
export function keysBetween(n: number, a: string | null, b: string | null): string[] {
  if (n <= 0) return [];
  if (n === 1) return [keyBetween(a, b)];
  if (b === null) {
    let current = keyBetween(a, b);
    const keys = [current];
    for (let i = 0; i < n - 1; i += 1) {
      current = keyBetween(current, b);
      keys.push(current);
    }
    return keys;
  }
  if (a === null) {
    let current = keyBetween(a, b);
    const keys = [current];
    for (let i = 0; i < n - 1; i += 1) {
      current = keyBetween(a, current);
      keys.push(current);
    }
    return keys.reverse();
  }
  const lowerCount = Math.floor(n / 2);
  const middle = keyBetween(a, b);
  return [...keysBetween(lowerCount, a, middle), middle, ...keysBetween(n - lowerCount - 1, middle, b)];
}

/** As many keys as the list has items, from "a0" upwards. */
export function evenKeys(list: readonly unknown[]): string[] {
  return keysBetween(list.length, null, null);
}

export function needsRebalance(keys: readonly (string | null)[], limit: number = REBALANCE_LENGTH_LIMIT): boolean {
  return keys.some((key) => key !== null && key.length > limit);
}

export interface KeyedItem {
  id: string;
  position: string | null;
}

/**
 * The key writes that put `movedId` between `beforeId` and `afterId` (null = that end) of a list in
 * its order: one key between the neighbours' keys; when they share one key, or one has none (or
 * one that does not parse), the whole list gets fresh keys in its new order. Neighbours given out of order still fail.
 */
export function placeBetween(
  list: readonly KeyedItem[],
  movedId: string,
  beforeId: string | null,
  afterId: string | null,
): KeyedItem[] {
  // A key that does not parse counts as none.
  const positionOf = (id: string | null) => {
    if (id === null) return null;
    const position = list.find((item) => item.id === id)?.position ?? '';
    return isOrderKey(position) ? position : '';
  };
  const lower = positionOf(beforeId);
  const upper = positionOf(afterId);
  if (lower !== '' && upper !== '' && lower !== upper) return [{ id: movedId, position: keyBetween(lower, upper) }];
  const rest = list.filter((item) => item.id !== movedId);
  const index = (id: string) => rest.findIndex((item) => item.id === id);
  const at = beforeId !== null ? index(beforeId) + 1 : afterId !== null ? Math.max(0, index(afterId)) : rest.length;
  const order = [...rest.slice(0, at), { id: movedId, position: null }, ...rest.slice(at)];
  const keys = evenKeys(order);
  const was = new Map(list.map((item) => [item.id, item.position]));
  return order.flatMap((item, i) => (was.get(item.id) === keys[i] ? [] : [{ id: item.id, position: keys[i] as string }]));
}
