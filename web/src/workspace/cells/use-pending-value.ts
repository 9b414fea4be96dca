import { useState } from 'react';

/**
 * A value cell shows the value it just wrote at once instead of after its row's reload: a reload
 * of a long list takes far longer than the click. The stored value takes over as soon as it
 * changes, and again when the write fails.
 */
export function usePendingValue<V>(stored: V): [V, (value: V, write: void | Promise<void>) => void | Promise<void>] {
  const [pending, setPending] = useState<{ value: V; over: V } | null>(null);
  if (pending !== null && !Object.is(pending.over, stored)) setPending(null);
  const shown = pending !== null && Object.is(pending.over, stored) ? pending.value : stored;
  const hold = (value: V, write: void | Promise<void>) => {
    setPending({ value, over: stored });
    if (!write) return write;
    return write.catch((error: unknown) => {
      setPending(null);
      throw error;
    });
  };
  return [shown, hold];
}
