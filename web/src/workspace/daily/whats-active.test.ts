import { describe, expect, it } from 'vitest';
import type { UndoEntry } from '../../data';
import { cardToReturn, swipeAction, type HandledCard } from './whats-active';

describe('a released swipe', () => {
  it.each([
    ['slow', [0.2, 0.1], [-120, 0], true, null],
    ['quick up', [0.1, 0.9], [5, -80], true, 'keep'],
    ['quick down', [0.1, 0.9], [5, 80], true, null],
    ['quick left', [1.2, 0], [-90, 4], false, 'shelve'],
    ['quick right with complete', [1.2, 0], [90, 4], true, 'complete'],
    ['quick right without complete', [1.2, 0], [90, 4], false, null],
  ] as const)('%s', (_name, velocity, movement, showComplete, expected) => {
    expect(swipeAction({ velocity: [...velocity], movement: [...movement] }, showComplete)).toBe(expected);
  });
});

describe('the card an undo brings back', () => {
  const stack = (...ids: string[]) => ids.map((id) => ({ id }) as UndoEntry);
  const shelvedA: HandledCard = { id: 'a', direction: 'left', entryId: 'e-a' };
  const shelvedB: HandledCard = { id: 'b', direction: 'left', entryId: 'e-b' };
  const keptC: HandledCard = { id: 'c', direction: 'up', entryId: null };

  it('is the card whose own change was undone, not simply the last one handled', () => {
    expect(cardToReturn([shelvedA, shelvedB], stack('e-b'))).toBe(shelvedA);
    expect(cardToReturn([shelvedA, shelvedB], stack('e-b', 'e-a'))).toBeNull();
  });

  it('is a kept card on top when no card lost its change', () => {
    expect(cardToReturn([shelvedA, keptC], stack('other', 'e-a'))).toBe(keptC);
    expect(cardToReturn([shelvedA, keptC], stack('other'))).toBe(shelvedA);
  });
});
