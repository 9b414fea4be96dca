/**
 * Row changes that have landed in the file, told to the lists that show them, so a list draws the
 * change at once instead of waiting for its reload to answer.
 */
import type { VisibleTask } from '../../domain/task-record';
import { subscribeUndoApplied } from '../../domain/undo-store';
import { afterPaint } from '../grid/after-paint';

/** A task whose completion, cancellation or removal has landed: a list of open tasks drops it. */
export interface ClosedTask {
  taskId: string;
  /** Deleted rather than resolved: it leaves every count of the list too. */
  deleted: boolean;
  /** The entry that takes the change back, so a list can put the row back when it is undone. */
  undoEntryId?: string;
}

function channel<T>() {
  const listeners = new Set<(value: T) => void>();
  return {
    subscribe(listener: (value: T) => void): () => void {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    notify(value: T): void {
      for (const listener of [...listeners]) listener(value);
    },
  };
}

const closed = channel<ClosedTask>();
const created = channel<VisibleTask>();

export const subscribeTaskClosed = closed.subscribe;
export const notifyTaskClosed = closed.notify;
/** Tasks just created onto today's list, as the creation read them back. */
export const subscribeDailyTaskCreated = created.subscribe;
export const notifyDailyTaskCreated = created.notify;

// Set from when a list draws an undone change from what it kept until that frame is painted.
let keptChangePainted: Promise<void> | null = null;

/**
 * A list drew an undone change from what it kept: the reloads that follow the undo wait for the
 * frame that shows it, so their answers do not hold that frame back.
 */
export function notifyUndoDrawnFromKept(): void {
  keptChangePainted ??= new Promise<void>((resolve) =>
    afterPaint(() => {
      keptChangePainted = null;
      resolve();
    }),
  );
}

/**
 * Runs `reload` once an undo's notices have been told: after the frame that shows what a list put
 * back from what it kept, or at once when none did.
 */
export function reloadAfterUndoDrawn(reload: () => void): void {
  queueMicrotask(() => {
    if (keptChangePainted) void keptChangePainted.then(reload);
    else reload();
  });
}

/** Runs `reload` after every undo and redo, as `reloadAfterUndoDrawn` does. */
export function subscribeUndoReload(reload: () => void): () => void {
  return subscribeUndoApplied(() => reloadAfterUndoDrawn(reload));
}
