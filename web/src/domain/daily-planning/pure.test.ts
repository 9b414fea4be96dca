import { describe, expect, it } from 'vitest';
import { formatEstimate } from './estimate';
import { computeStretchCutoff, type StretchRow } from './stretch';

describe('computeStretchCutoff', () => {
  const active = (time_estimate: number | null, extra: Partial<StretchRow> = {}): StretchRow => ({
    state: 'active',
    is_routine: 0,
    time_estimate,
    ...extra,
  });
  const limits = { stretch_count_threshold: 3, stretch_time_threshold: 240 };

  it.each<[string, StretchRow[], number]>([
    ['the count limit', [60, 60, 60, 60, 60].map((m) => active(m)), 3],
    ['the time limit', [100, 100, 100, 100, 100].map((m) => active(m)), 2],
    ['an estimate of exactly the remaining time fits', [active(120), active(120), active(1)], 2],
    ['missing estimates count 0', [active(null), active(null), active(null), active(null)], 3],
    [
      'completed and routine rows before the cut-off do not count',
      [active(200, { state: 'completed' }), active(200, { is_routine: 1, state: null }), active(100), active(100), active(100)],
      4,
    ],
    ['a routine row after the cut-off is not what cuts', [active(100), active(100), active(10, { is_routine: 1 }), active(100)], 3],
    ['nothing over the limits', [active(10), active(10)], 2],
    ['an empty list', [], 0],
  ])('%s', (_name, rows, expected) => {
    expect(computeStretchCutoff(rows, limits)).toBe(expected);
  });
});

describe('formatEstimate', () => {
  it.each<[number | null, string]>([
    [null, ''],
    [0, ''],
    [45, '45m'],
    [60, '1h'],
    [63, '1.1h'],
    [90, '1.5h'],
    [100, '1.7h'],
    [479, '8.0h'],
    [480, '1d'],
    [1200, '3d'],
    [2399, '5d'],
    [2400, '1w'],
    [3600, '2w'],
  ])('%s gives %j', (minutes, text) => {
    expect(formatEstimate(minutes)).toBe(text);
  });
});
