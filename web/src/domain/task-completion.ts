/**
 * Completing and reopening any task. A recurring task and a routine item go through their own
 * lifecycle, which builds on the ordinary one, so the choice is made here, above both.
 */
import type { UndoEntry } from '../data';
import { captureAnalyticsEvent } from '../services/analytics';
import { completeRecurringTask } from './recurrence/complete';
import { reopenRoutineItem } from './routines/resolve';
import { captureTaskRows } from './task-capture';
import { completeOrdinaryTask, readCompletionInputs, reopenOrdinaryTask, type CompletionSource, type ReopenResult } from './task-lifecycle';
import { TASK_NOT_FOUND } from './task-record';

export type { CompletionSource, ReopenResult } from './task-lifecycle';

const NOTHING_REOPENED: ReopenResult = { resolved: false, relationTypes: [], generationsResolved: 0 };

/** `onWritten` runs once a plain completion's own write has answered, before the rest of its transaction. */
export async function completeTask(
  id: string,
  source: CompletionSource,
  onWritten?: () => void,
): Promise<{ data: unknown; undoEntry: UndoEntry | null }> {
  // What a plain completion needs is read beside the row that tells which completion this is.
  const [rows, reads] = await Promise.all([captureTaskRows([id]), readCompletionInputs(id)]);
  const row = rows.get(id);
  if (!row) throw new Error(TASK_NOT_FOUND);
  if (row.task_type === 'recurring' || row.routine_task_state !== null) {
    const result = await completeRecurringTask(id, 'completed', { task: row, reads });
    void captureAnalyticsEvent('task_completed', { source: 'routine' });
    return result;
  }
  return completeOrdinaryTask(row, source, reads, onWritten);
}

export async function uncompleteTask(id: string): Promise<{ data: ReopenResult; undoEntry: UndoEntry | null }> {
  const row = (await captureTaskRows([id])).get(id);
  if (!row) return { data: NOTHING_REOPENED, undoEntry: null };
  if (row.routine_task_state !== null) {
    const reopened = await reopenRoutineItem(id);
    return { data: NOTHING_REOPENED, undoEntry: reopened.undoEntry };
  }
  return reopenOrdinaryTask(row);
}
