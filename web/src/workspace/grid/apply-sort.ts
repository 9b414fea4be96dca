/** Writes a column sort of the displayed rows as new position keys; never undone. */
import { batch, type Operation } from '../../data';
import { evenKeys } from '../../domain/order-keys';
import type { PositionColumn } from '../../domain/task-positions';
import { reuseKeysInSortedOrder } from './task-sort';

function positionOp(column: PositionColumn, key: string, id: string): Operation {
  return { operationId: 'task_grid.update_tasks_position', params: [key, id], identifiers: { position_column: column } };
}

export async function writeSortedPositions<T extends { id: string } & Partial<Record<PositionColumn, string | null>>>(
  displayed: readonly T[],
  sorted: readonly T[],
  column: PositionColumn,
  label: string,
): Promise<void> {
  let moves = reuseKeysInSortedOrder(displayed, sorted, (row) => row[column] ?? null);
  const keys = moves.map((move) => move.newKey);
  // Rows without a key, or sharing one, cannot lend it out: they get fresh keys across the space.
  if (keys.includes(null) || new Set(keys).size !== keys.length) {
    const fresh = evenKeys(sorted);
    moves = moves.map((move, index) => ({ ...move, newKey: fresh[index] ?? null }));
  }
  const changed = moves.filter((move) => move.newKey !== null && move.newKey !== move.oldKey);
  if (changed.length === 0) return;
  await batch({
    label: `Sorted by ${label}`,
    entityType: 'task',
    entityId: 'batch-sort',
    toastClass: 'edit',
    async perform(db) {
      const forwardOps = changed.map((move) => positionOp(column, move.newKey as string, move.id));
      const reverseOps = changed.flatMap((move) => (move.oldKey === null ? [] : [positionOp(column, move.oldKey, move.id)]));
      for (const op of forwardOps) await db.execute(op.operationId, op.params, op.identifiers);
      return { result: undefined, reverseOps, forwardOps };
    },
  });
}
