/** What remains of a recurring completion's successor, read before its undo takes it away. */
import { query } from '../data';

export interface SuccessorReference {
  successorExists: boolean;
  hasSubtask: boolean;
  hasBlocker: boolean;
}

export async function checkSuccessorReference(successorId: string): Promise<SuccessorReference> {
  const [row] = await query<{ successor_exists: number; has_subtask: number; has_blocker: number }>(
    'tasks.select_successor_reference',
    [successorId, successorId, successorId, successorId],
  );
  return {
    successorExists: Number(row?.successor_exists) === 1,
    hasSubtask: Number(row?.has_subtask) === 1,
    hasBlocker: Number(row?.has_blocker) === 1,
  };
}
