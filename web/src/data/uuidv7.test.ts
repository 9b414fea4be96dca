import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

let uuidv7: () => string;

beforeEach(async () => {
  // A fresh module is a freshly loaded page: last millisecond 0, counter 0.
  vi.resetModules();
  ({ uuidv7 } = await import('./uuidv7'));
});

afterEach(() => {
  vi.restoreAllMocks();
});

const LAYOUT = /^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

function parts(id: string) {
  const hex = id.replaceAll('-', '');
  return { ms: parseInt(hex.slice(0, 12), 16), counter: parseInt(hex.slice(13, 16), 16) };
}

describe('uuidv7', () => {
  it('writes the time, version 7, the counter and the variant in their places', () => {
    vi.spyOn(Date, 'now').mockReturnValue(0x0190_1234_5678);
    const id = uuidv7();
    expect(id).toMatch(LAYOUT);
    expect(id.slice(0, 13)).toBe('01901234-5678');
    expect(id.split('-')[2]).toBe('7000');
    expect(parts(uuidv7())).toEqual({ ms: 0x0190_1234_5678, counter: 1 });
  });

  it('moves to the next millisecond after 4096 ids in one millisecond and stays sorted', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_700_000_000_000);
    const ids = Array.from({ length: 5000 }, () => uuidv7());
    expect(parts(ids[0]!)).toEqual({ ms: 1_700_000_000_000, counter: 0 });
    expect(parts(ids[4095]!)).toEqual({ ms: 1_700_000_000_000, counter: 4095 });
    expect(parts(ids[4096]!)).toEqual({ ms: 1_700_000_000_001, counter: 0 });
    expect(parts(ids[4999]!)).toEqual({ ms: 1_700_000_000_001, counter: 903 });
    for (let i = 1; i < ids.length; i++) expect(ids[i]! > ids[i - 1]!).toBe(true);
    expect(ids.every((id) => LAYOUT.test(id))).toBe(true);
  });

  it('keeps sorting after the clock steps back', () => {
    const now = vi.spyOn(Date, 'now').mockReturnValue(1_700_000_005_000);
    const before = uuidv7();
    now.mockReturnValue(1_700_000_004_000);
    const after = [uuidv7(), uuidv7()];
    expect(parts(after[0]!)).toEqual({ ms: 1_700_000_005_000, counter: 1 });
    expect(after[0]! > before && after[1]! > after[0]!).toBe(true);
    now.mockReturnValue(1_700_000_006_000);
    expect(parts(uuidv7())).toEqual({ ms: 1_700_000_006_000, counter: 0 });
  });

  it('fills the rest from the random source', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1);
    vi.spyOn(crypto, 'getRandomValues').mockImplementation((array) => {
      (array as Uint8Array).fill(0xff);
      return array;
    });
    expect(uuidv7()).toBe('00000000-0001-7000-bfff-ffffffffffff');
  });
});
