import { describe, expect, it } from 'vitest';
import { filterPlaceableTaskIds, isPlaceableToday, type PlacementEntry } from './placement';

const entry = (fields: Partial<PlacementEntry>): PlacementEntry => ({
  taskId: 't',
  day: '2024-03-10',
  startTime: null,
  alreadyPlaced: false,
  removedToday: false,
  ...fields,
});

describe('isPlaceableToday', () => {
  it.each<[string, Partial<PlacementEntry>, boolean]>([
    ['today without a start time', {}, true],
    ['already placed', { alreadyPlaced: true }, false],
    ['removed today', { removedToday: true }, false],
    ['a day after today', { day: '2024-03-11' }, false],
    ['a start time later than now', { startTime: '09:30:00' }, false],
    ['a start time reached to the second', { startTime: '09:15:00' }, true],
    ['an earlier day, whatever its start time', { day: '2024-03-09', startTime: '23:59:59' }, true],
  ])('%s', (_name, fields, expected) => {
    expect(isPlaceableToday(entry(fields), '2024-03-10', '09:15:00')).toBe(expected);
  });

  it('keeps the placeable ids in order', () => {
    const entries = [entry({ taskId: 'a' }), entry({ taskId: 'b', alreadyPlaced: true }), entry({ taskId: 'c', day: '2024-01-01' })];
    expect(filterPlaceableTaskIds(entries, '2024-03-10', '08:00:00')).toEqual(['a', 'c']);
  });
});
