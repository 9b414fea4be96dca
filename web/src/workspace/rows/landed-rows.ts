/**
 * Row changes that have landed in the file, told to the lists that show them, so a list draws the
 * change at once instead of waiting for its reload to answer.
 */
import type { VisibleTask } from '../../domain/task-record';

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
