/**
 * Tasks whose completion, cancellation or removal has landed in the file. A list that shows only
 * open tasks drops the row at once instead of waiting for its reload to answer.
 */
export interface ClosedTask {
  taskId: string;
  /** Deleted rather than resolved: it leaves every count of the list too. */
  deleted: boolean;
}

type Listener = (closed: ClosedTask) => void;

const listeners = new Set<Listener>();

export function subscribeTaskClosed(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function notifyTaskClosed(closed: ClosedTask): void {
  for (const listener of [...listeners]) listener(closed);
}
