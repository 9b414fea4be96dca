export interface DebounceTiming {
  wait: number;
  maxWait: number;
}

export interface Debouncer<T> {
  /** Replaces the pending value and restarts the wait. */
  call(value: T): void;
  /** Hands a pending value on at once. */
  flush(): void;
  /** Drops the pending value and returns it. */
  cancel(): T | undefined;
  isPending(): boolean;
}

/**
 * Calls `fn` with the latest value `wait` ms after the last call, or `maxWait` ms after the first
 * call of an unbroken run, whichever comes first.
 */
export function createDebouncer<T>(fn: (value: T) => void, { wait, maxWait }: DebounceTiming): Debouncer<T> {
  let waitTimer: ReturnType<typeof setTimeout> | null = null;
  let maxTimer: ReturnType<typeof setTimeout> | null = null;
  let pending: { value: T } | null = null;

  const clearTimers = (): void => {
    if (waitTimer !== null) clearTimeout(waitTimer);
    if (maxTimer !== null) clearTimeout(maxTimer);
    waitTimer = null;
    maxTimer = null;
  };

  const fire = (): void => {
    clearTimers();
    const held = pending;
    pending = null;
    if (held) fn(held.value);
  };

  return {
    call(value) {
      pending = { value };
      if (waitTimer !== null) clearTimeout(waitTimer);
      waitTimer = setTimeout(fire, wait);
      if (maxTimer === null) maxTimer = setTimeout(fire, maxWait);
    },
    flush() {
      if (pending) fire();
    },
    cancel() {
      clearTimers();
      const held = pending;
      pending = null;
      return held?.value;
    },
    isPending: () => waitTimer !== null || maxTimer !== null,
  };
}
