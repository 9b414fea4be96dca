import { describe, expect, it } from 'vitest';
import { formatCellDate, formatDuration, formatDurationInput, formatStartTime, isCompleteDate, parseDuration, startTimeFromInput } from './cell-format';

describe('duration texts', () => {
  it.each([
    ['90', 90], ['1h', 60], ['1h30m', 90], ['1h 30', 90], ['2h90m', 210], ['45m', 45], [' 1H ', 60], ['0', 0], ['', null],
    ['1.5h', undefined], ['h', undefined], ['1d', undefined], ['-5', undefined], ['ten', undefined], ['1h30mm', undefined],
  ])('parses %j as %j', (text, minutes) => {
    expect(parseDuration(text)).toBe(minutes);
  });

  it.each([
    [null, '—', ''], [0, '—', ''], [45, '45m', '45'], [60, '1h', '1h'], [90, '1h 30m', '1h30m'], [125, '2h 5m', '2h5m'],
  ])('%j minutes show as %j and edit as %j', (minutes, shown, edited) => {
    expect(formatDuration(minutes)).toBe(shown);
    expect(formatDurationInput(minutes)).toBe(edited);
  });

  it('reads back what it writes into the editor', () => {
    for (const minutes of [5, 59, 60, 61, 150, 600]) expect(parseDuration(formatDurationInput(minutes))).toBe(minutes);
  });
});

describe('dates and times', () => {
  const today = new Date(2026, 5, 1);
  it.each([
    ['2026-03-07', '3.7'], ['2025-03-07', '3.7.25'], ['2026-12-31', '12.31'], ['2026-02-30', '—'], ['soon', '—'], [null, '—'],
  ])('%j shows as %j', (text, shown) => {
    expect(formatCellDate(text, today)).toBe(shown);
  });

  it.each([
    ['00:05:00', '12:05 AM'], ['12:30:00', '12:30 PM'], ['09:00', '9:00 AM'], ['23:59:00', '11:59 PM'], [null, '—'], ['25:00:00', '—'],
  ])('start time %j shows as %j', (stored, shown) => {
    expect(formatStartTime(stored)).toBe(shown);
  });

  it.each([
    ['07:30', '07:30:00'], ['07:30:15', '07:30:15'], ['07:30:15.250', '07:30:15'], ['', null], ['7:30', undefined],
  ])('the time input %j is stored as %j', (value, stored) => {
    expect(startTimeFromInput(value)).toBe(stored);
  });
});

it.each([
  ['2024-03-09', true],
  ['1999-12-31', false],
  ['2024-3-9', false],
  ['2024-03', false],
  ['', false],
])('%s is a complete date: %s', (text, complete) => {
  expect(isCompleteDate(text)).toBe(complete);
});
