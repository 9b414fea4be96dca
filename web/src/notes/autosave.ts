import { createDebouncer } from './debouncer';

export type AutosaveState = 'idle' | 'dirty' | 'saving' | 'saved' | 'retrying' | 'failed';

/** A failed save attempt; `reason` is "CONFLICT" when the stored version had moved on. */
export class SaveFailure extends Error {
  constructor(readonly reason: string) {
    super(reason);
    this.name = 'SaveFailure';
  }
}

export interface AutosaveOptions {
  save(value: string): Promise<void>;
  wait?: number;
  maxWait?: number;
  retries?: number;
  /** Runs once per edit when its last attempt failed. */
  onFailed?(reason: string): void;
}

export interface AutosaveController {
  state(): AutosaveState;
  subscribe(listener: () => void): () => void;
  dirty(value: string): void;
  /** Starts the pending save now; resolves when every save begun so far has settled. */
  flush(): Promise<void>;
  cancel(): void;
}

export const SAVED_TO_IDLE_MS = 2000;
export const RETRY_BASE_MS = 250;

function reasonOf(error: unknown): string {
  if (error instanceof SaveFailure) return error.reason;
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : 'unknown';
}

/**
 * Saves the latest text of one note. Saves never overlap: each waits for the one before it, so each
 * starts from what the previous one left (its version included). Only the newest edit moves the
 * state or retries; an older one still queued when a newer edit exists is skipped.
 */
export function createAutosaveController({
  save,
  wait = 500,
  maxWait = 5000,
  retries = 2,
  onFailed,
}: AutosaveOptions): AutosaveController {
  let current: AutosaveState = 'idle';
  let generation = 0;
  let failureReported = false;
  let chain: Promise<void> = Promise.resolve();
  let idleTimer: ReturnType<typeof setTimeout> | null = null;
  let wakeRetry: (() => void) | null = null;
  const listeners = new Set<() => void>();

  const setState = (next: AutosaveState): void => {
    if (idleTimer !== null) clearTimeout(idleTimer);
    idleTimer = null;
    if (next === 'saved') idleTimer = setTimeout(() => setState('idle'), SAVED_TO_IDLE_MS);
    if (next === current) return;
    current = next;
    for (const listener of [...listeners]) listener();
  };

  const pause = (ms: number): Promise<void> =>
    new Promise((resolve) => {
      const timer = setTimeout(done, ms);
      function done(): void {
        clearTimeout(timer);
        wakeRetry = null;
        resolve();
      }
      wakeRetry = done;
    });

  const attempts = async (gen: number, value: string): Promise<void> => {
    for (let attempt = 0; ; attempt += 1) {
      if (gen !== generation) return;
      setState('saving');
      let reason: string;
      try {
        await save(value);
        if (gen === generation) setState('saved');
        return;
      } catch (error) {
        reason = reasonOf(error);
      }
      if (gen !== generation) return;
      if (attempt >= retries) {
        setState('failed');
        if (!failureReported) {
          failureReported = true;
          onFailed?.(reason);
        }
        return;
      }
      setState('retrying');
      await pause(RETRY_BASE_MS * 2 ** attempt);
    }
  };

  const reports = createDebouncer<string>(
    (value) => {
      const gen = generation;
      chain = chain.then(() => attempts(gen, value));
    },
    { wait, maxWait },
  );

  return {
    state: () => current,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    dirty(value) {
      generation += 1;
      failureReported = false;
      setState('dirty');
      wakeRetry?.();
      reports.call(value);
    },
    flush() {
      reports.flush();
      return chain;
    },
    cancel() {
      reports.cancel();
      generation += 1;
      wakeRetry?.();
      if (current === 'dirty' || current === 'retrying') setState('idle');
    },
  };
}
