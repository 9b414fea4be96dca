/**
 * Time-ordered row ids (UUID version 7) in this system's own layout: 48 bits of milliseconds,
 * then a 12-bit counter where the first random field would stand, so ids made by one page sort
 * in creation order even within one millisecond or when the clock steps back.
 */
let lastMs = 0;
let counter = 0;

function hex2(byte: number): string {
  return byte.toString(16).padStart(2, '0');
}

export function uuidv7(): string {
  let ms = Date.now();
  if (ms <= lastMs) {
    ms = lastMs;
    counter += 1;
    if (counter > 4095) {
      lastMs += 1;
      ms = lastMs;
      counter = 0;
    }
  } else {
    lastMs = ms;
    counter = 0;
  }
  const bytes = new Uint8Array(10);
  crypto.getRandomValues(bytes);
  bytes[0] = (counter >> 8) & 0x0f;
  bytes[1] = counter & 0xff;
  const time = ms.toString(16).padStart(12, '0');
  const b = (i: number) => bytes[i] ?? 0;
  const third = hex2(0x70 | (b(0) & 0x0f)) + hex2(b(1));
  const fourth = hex2(0x80 | (b(2) & 0x3f)) + hex2(b(3));
  let fifth = '';
  for (let i = 4; i < 10; i++) fifth += hex2(b(i));
  return `${time.slice(0, 8)}-${time.slice(8, 12)}-${third}-${fourth}-${fifth}`;
}

