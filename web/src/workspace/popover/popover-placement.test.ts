import { expect, it } from 'vitest';
import { placePopover } from './popover-placement';

const viewport = { width: 800, height: 600 };
it.each([
  ['under the trigger', { top: 100, bottom: 120, left: 50 }, { width: 280, height: 200 }, { top: 124, left: 50 }],
  ['kept inside the right edge', { top: 100, bottom: 120, left: 700 }, { width: 280, height: 200 }, { top: 124, left: 512 }],
  ['kept inside the left edge', { top: 100, bottom: 120, left: -20 }, { width: 280, height: 200 }, { top: 124, left: 8 }],
  ['flipped above near the bottom', { top: 500, bottom: 520, left: 50 }, { width: 280, height: 200 }, { top: 296, left: 50 }],
  ['pushed up when neither side fits', { top: 150, bottom: 170, left: 50 }, { width: 280, height: 500 }, { top: 92, left: 50 }],
  ['never above the top edge', { top: 10, bottom: 30, left: 50 }, { width: 280, height: 700 }, { top: 8, left: 50 }],
])('%s', (_name, trigger, size, expected) => {
  expect(placePopover(trigger, size, viewport)).toEqual(expected);
});
