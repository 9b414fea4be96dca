import { describe, expect, it } from 'vitest';
import { sidebarModeOf, sidebarWidthOf } from './preferences';

describe('shell preference readers', () => {
  it.each([
    [undefined, 256],
    [null, 256],
    [179, 256],
    [180, 180],
    [320, 320],
    [400, 400],
    [500, 256],
    ['300', 256],
  ])('sidebar width %j reads as %s', (stored, width) => {
    expect(sidebarWidthOf(stored)).toBe(width);
  });

  it.each([
    [undefined, false, 'expanded'],
    [undefined, true, 'rail'],
    ['expanded', true, 'rail'],
    ['hidden', true, 'hidden'],
    ['rail', false, 'rail'],
    ['', false, 'expanded'],
  ])('sidebar mode %j in compact %s reads as %s', (stored, compact, mode) => {
    expect(sidebarModeOf(stored, compact)).toBe(mode);
  });
});
