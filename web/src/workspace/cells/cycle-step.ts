/** The value a cycle cell moves to, and the word spoken for it. */

export interface CycleOption<V> {
  value: V;
  label: string;
}

export type CycleMode<V> =
  | { kind: 'enum'; values: readonly CycleOption<V>[] }
  | { kind: 'toggle' }
  | { kind: 'increment'; step: number; min?: number; max?: number };

export interface CycleStep<V> {
  value: V | null;
  spoken: string;
}

const NONE = 'none';

function indexOf<V>(values: readonly CycleOption<V>[], value: V | null): number {
  return value === null ? -1 : values.findIndex((option) => option.value === value);
}

function optionStep<V>(option: CycleOption<V> | undefined): CycleStep<V> {
  return option ? { value: option.value, spoken: option.label } : { value: null, spoken: NONE };
}

function toggled(value: unknown): CycleStep<number> {
  const next = value === 1 ? 0 : 1;
  return { value: next, spoken: next === 1 ? 'on' : 'off' };
}

export function cycleForward<V>(mode: CycleMode<V>, value: V | null, nullable = true): CycleStep<V> {
  if (mode.kind === 'toggle') return toggled(value) as CycleStep<V>;
  if (mode.kind === 'increment') {
    const raw = (typeof value === 'number' ? value : 0) + mode.step;
    const next = mode.max === undefined ? raw : Math.min(raw, mode.max);
    return { value: next as V, spoken: `${next} minutes` };
  }
  const { values } = mode;
  const index = indexOf(values, value);
  if (index < 0) return optionStep(values[0]);
  if (index === values.length - 1) return nullable ? { value: null, spoken: NONE } : optionStep(values[0]);
  return optionStep(values[index + 1]);
}

export function cycleBackward<V>(mode: CycleMode<V>, value: V | null, nullable = true): CycleStep<V> {
  if (mode.kind === 'toggle') return toggled(value) as CycleStep<V>;
  if (mode.kind === 'increment') {
    const min = mode.min ?? 0;
    const next = (typeof value === 'number' ? value : 0) - mode.step;
    if (next < min || next <= 0) return nullable ? { value: null, spoken: NONE } : { value: min as V, spoken: `${min} minutes` };
    return { value: next as V, spoken: `${next} minutes` };
  }
  const { values } = mode;
  const index = indexOf(values, value);
  if (index < 0) return optionStep(values[values.length - 1]);
  if (index === 0) return nullable ? { value: null, spoken: NONE } : optionStep(values[values.length - 1]);
  return optionStep(values[index - 1]);
}
