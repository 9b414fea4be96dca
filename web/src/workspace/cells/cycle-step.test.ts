import { describe, expect, it } from 'vitest';
import { cycleBackward, cycleForward, type CycleMode } from './cycle-step';

const energy: CycleMode<string> = {
  kind: 'enum',
  values: [
    { value: 'low', label: 'Low' },
    { value: 'medium', label: 'Medium' },
    { value: 'high', label: 'High' },
  ],
};
const duration: CycleMode<number> = { kind: 'increment', step: 10 };

describe('cycle steps', () => {
  it.each([
    ['forward', null, true, 'low', 'Low'],
    ['forward', 'low', true, 'medium', 'Medium'],
    ['forward', 'high', true, null, 'none'],
    ['forward', 'high', false, 'low', 'Low'],
    ['forward', 'unknown', true, 'low', 'Low'],
    ['backward', 'medium', true, 'low', 'Low'],
    ['backward', 'low', true, null, 'none'],
    ['backward', 'low', false, 'high', 'High'],
    ['backward', null, true, 'high', 'High'],
  ] as const)('enum %s from %j (nullable %j) goes to %j, spoken %j', (direction, from, nullable, value, spoken) => {
    const move = direction === 'forward' ? cycleForward : cycleBackward;
    expect(move(energy, from, nullable)).toEqual({ value, spoken });
  });

  it.each([
    ['forward', null, true, 10, '10 minutes'],
    ['forward', 30, true, 40, '40 minutes'],
    ['backward', 10, true, null, 'none'],
    ['backward', 25, true, 15, '15 minutes'],
    ['backward', null, true, null, 'none'],
    ['backward', 10, false, 0, '0 minutes'],
  ] as const)('increment %s from %j (nullable %j) goes to %j', (direction, from, nullable, value, spoken) => {
    const move = direction === 'forward' ? cycleForward : cycleBackward;
    expect(move(duration, from, nullable)).toEqual({ value, spoken });
  });

  it('caps at the maximum and keeps a minimum when not nullable', () => {
    expect(cycleForward({ kind: 'increment', step: 15, max: 60 }, 50)).toEqual({ value: 60, spoken: '60 minutes' });
    expect(cycleBackward({ kind: 'increment', step: 15, min: 5 }, 15, false)).toEqual({ value: 5, spoken: '5 minutes' });
  });

  it('toggles 1 to 0 and anything else to 1, both ways', () => {
    expect(cycleForward({ kind: 'toggle' }, 1)).toEqual({ value: 0, spoken: 'off' });
    expect(cycleBackward({ kind: 'toggle' }, 0)).toEqual({ value: 1, spoken: 'on' });
    expect(cycleForward({ kind: 'toggle' }, null)).toEqual({ value: 1, spoken: 'on' });
  });
});
